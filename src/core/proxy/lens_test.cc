#include "core/proxy/lens.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lv::proxy {
namespace {

const std::vector<std::string_view> kNames = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                                              "ALL_PROXY",  "all_proxy",  "NO_PROXY",    "no_proxy"};

EnvironmentLookup Env(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(EnvironmentLens, Pairs) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::vector<Server> servers;
    std::string detail;
    std::string bypass;
    bool bypass_set;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://b:2"}}, {{"http", "http", "a:1", false}},
       "http_proxy and HTTP_PROXY are both set and name different proxies, and the lower case one is the one Go and .NET use", "", false},
      {{{"HTTP_PROXY", "b:2"}}, {{"http", "", "b:2", false}},
       "HTTP_PROXY is the spelling in use and curl honours this one in lower case only, so curl sends http requests direct where Go and .NET go through the proxy", "", false},
      {{{"HTTPS_PROXY", "b:2"}}, {{"https", "", "b:2", false}}, "", "", false},
      {{{"http_proxy", ""}, {"HTTP_PROXY", "b:2"}}, {{"http", "", "b:2", false}},
       "HTTP_PROXY is the spelling in use and curl honours this one in lower case only, so curl sends http requests direct where Go and .NET go through the proxy", "", false},
      {{{"no_proxy", ""}}, {}, "", "", true},
      {{{"NO_PROXY", ".corp"}, {"no_proxy", "x"}}, {},
       "no_proxy and NO_PROXY are both set and name different proxies, and the lower case one is the one Go and .NET use", "x", true},
      {{{"ALL_PROXY", "socks5://gw:1080"}}, {{"", "socks5", "gw:1080", false}}, "", "", false},
      {{{"https_proxy", "http://user:pw@p.example:3128/x"}}, {{"https", "http", "p.example:3128", true}}, "", "", false},
      {{{"https_proxy", "http:///"}}, {}, "", "", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto lens = EnvironmentLens(Env(c.vars), kNames);
    EXPECT_TRUE(lens.read);
    EXPECT_EQ(lens.stack, "environment");
    EXPECT_EQ(lens.servers, c.servers) << c.detail;
    EXPECT_EQ(lens.detail, c.detail);
    EXPECT_EQ(lens.bypass, c.bypass);
    EXPECT_EQ(lens.bypass_set, c.bypass_set);
    EXPECT_TRUE(lens.rule.Empty());
  }
}

TEST(EnvironmentLens, NoLookup) {
  auto lens = EnvironmentLens(nullptr, kNames);
  EXPECT_FALSE(lens.read);
  EXPECT_EQ(lens.source, "the proxy environment variables this process was started with");
  EXPECT_EQ(
      lens.detail,
      "no way to read the environment was supplied, so nothing this process was started with could be established");
}

TEST(ParseServerList, Entries) {
  // clang-format off
  const std::vector<Server> want = {
      {"https", "", "p.example:8443", true},
      {"", "", "bare:80", false},
      {"", "socks5", "s:1080", false},
      {"ftp", "http", "f:21", false},
      {"", "", "h:1", false},
  };
  // clang-format on
  EXPECT_EQ(ParseServerList("HTTPS=user:pw@p.example:8443;  bare:80/path\tSOCKS5://s:1080\n"
                            "ftp=http://f:21?q ;; @h:1 http=user@/ x://"),
            want);
}

// A password may hold "/", "?" and "#" unencoded: the host is what follows the last "@", so no
// part of the password is ever taken for the address.
TEST(ParseServer, UnencodedSeparatorsInPassword) {
  for (auto entry : {"http://user:ab/cdef@127.0.0.1:3128", "http://user:ab#cdef@127.0.0.1:3128/",
                     "http://user:ab?cdef@127.0.0.1:3128", "user:a/b?c#d@127.0.0.1:3128/x?y#z",
                     "https=user:ab/c@d/e@127.0.0.1:3128"}) {
    auto s = ParseServer(entry);
    ASSERT_TRUE(s.has_value()) << entry;
    EXPECT_EQ(s->address, "127.0.0.1:3128") << entry;
    EXPECT_TRUE(s->carried_credentials) << entry;
  }
}

TEST(ServerFor, Choice) {
  auto servers = ParseServerList("http=a:1;b:2;https=c:3");
  EXPECT_EQ(ServerFor(servers, "HTTP")->address, "a:1");
  EXPECT_EQ(ServerFor(servers, "https")->address, "c:3");
  EXPECT_EQ(ServerFor(servers, "ftp")->address, "b:2");
  EXPECT_FALSE(ServerFor(ParseServerList("http=a:1"), "https").has_value());
}

TEST(WindowsLenses, InternetSettings) {
  auto absent = LensFromIEProxyConfig({});
  EXPECT_TRUE(absent.read);
  EXPECT_TRUE(absent.servers.empty());
  EXPECT_TRUE(absent.rule.Empty());
  EXPECT_EQ(
      absent.detail,
      "this user has no Internet Explorer proxy settings, which is what this call reports rather than a reading that failed");

  auto lens =
      LensFromIEProxyConfig({true, true, "http://wpad/proxy.pac", "http=a:1;https=b:2", "<local>", true});
  EXPECT_EQ(lens.source, "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser");
  EXPECT_EQ(lens.servers.size(), 2u);
  EXPECT_EQ(lens.rule.String(), "wininet");
  EXPECT_EQ(lens.pacurl, "http://wpad/proxy.pac");
  EXPECT_EQ(lens.auto_detect, Tristate::kOn);
  EXPECT_EQ(lens.bypass, "<local>");
  EXPECT_TRUE(lens.bypass_set);
  EXPECT_EQ(
      lens.detail,
      "an automatic configuration script is configured here, and this call returns its address whether or not the setting that enables it is on");
  EXPECT_EQ(LensFromIEProxyConfig({true, false, "", "a:1", "", false}).auto_detect, Tristate::kOff);
}

TEST(WindowsLenses, WinHTTP) {
  auto direct = LensFromWinHTTPProxyInfo({1, "ignored:1", "<local>", true});
  EXPECT_TRUE(direct.read);
  EXPECT_TRUE(direct.servers.empty());
  EXPECT_EQ(direct.rule.String(), "winhttp");
  EXPECT_TRUE(direct.bypass_set);
  EXPECT_EQ(
      direct.detail,
      "this machine's default WinHTTP configuration names no proxy, so a service reading it connects direct");

  auto named = LensFromWinHTTPProxyInfo({3, "p:8080", "", false});
  EXPECT_EQ(named.servers, (std::vector<Server>{{"", "", "p:8080", false}}));
  EXPECT_EQ(named.auto_detect, Tristate::kUndetermined);

  auto odd = LensFromWinHTTPProxyInfo({4, "p:8080", "", false});
  EXPECT_FALSE(odd.read);
  EXPECT_TRUE(odd.servers.empty());
  EXPECT_EQ(odd.source, "winhttp.dll!WinHttpGetDefaultProxyConfiguration");
  EXPECT_EQ(
      odd.detail,
      "this call reported an access type this program does not know how to read, so what a service on WinHTTP would do here is undetermined");
}

}  // namespace
}  // namespace lv::proxy
