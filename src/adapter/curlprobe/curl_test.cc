/*
 * Unit tests for the pure helpers: BackendOf over version lines, the search order ConfigCandidates
 * gives on windows and linux, and how EnvironmentFrom treats variables set to nothing.
 */
#include "adapter/curlprobe/curl.h"

#include <gtest/gtest.h>

#include <map>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::curlprobe {
namespace {

using namespace probe::mint;

TEST(CurlBackend, FirstNameOutsideParentheses) {
  struct Case {
    std::string_view line;
    std::optional<std::string> want;
  };
  // Names inside parentheses are skipped, nested ones included, so the Schannel line yields
  // schannel and not the bracketed OpenSSL. A stray closing parenthesis hides nothing after it,
  // and a line whose only known name sits in parentheses gives nullopt.
  for (const auto& c : std::vector<Case>{
           {"curl 8.5.0 (x86_64-pc-win32) libcurl/8.5.0 Schannel (OpenSSL/3.0.12) zlib/1.3", "schannel"},
           {"curl 7.88.1 (x86_64-pc-linux-gnu) libcurl/7.88.1 OpenSSL/3.0.11 zlib/1.2.13", "openssl"},
           {"curl 8.1 (x (OpenSSL) y) libcurl/8.1 GnuTLS/3.7", "gnutls"},
           {"curl 8.1 (x) libcurl/8.1 NSS/3.9", "nss"},
           {"curl 8.1 x) OpenSSL/3", "openssl"},
           {"curl 8.1 (OpenSSL/3) unknown-tls/1", std::nullopt}}) {
    EXPECT_EQ(BackendOf(c.line), c.want) << c.line;
  }
}

TEST(CurlConfigCandidates, WindowsAndLinuxOrders) {
  Environment win;
  win.platform = "windows";
  // Homes are tried in the given order: CURL_HOME gives .curlrc then _curlrc, XDG_CONFIG_HOME only
  // curlrc, HOME only .curlrc, and the executable's directory comes last with both names.
  win.homes = {{"CURL_HOME", "C:\\c"}, {"XDG_CONFIG_HOME", "C:\\x"}, {"HOME", "C:\\h"}};
  EXPECT_EQ(ConfigCandidates(win, "C:\\bin\\curl.exe"),
            (std::vector<std::string>{"C:\\c\\.curlrc", "C:\\c\\_curlrc", "C:\\x\\curlrc", "C:\\h\\.curlrc",
                                      "C:\\bin\\.curlrc", "C:\\bin\\_curlrc"}));
  Environment lin;
  lin.platform = "linux";
  lin.homes = {{"HOME", "/h"}};
  // On linux HOME gives .curlrc then .config/curlrc, the account database's home comes last, and
  // the executable's directory adds nothing.
  lin.account = "/root";
  EXPECT_EQ(ConfigCandidates(lin, "/usr/bin/curl"),
            (std::vector<std::string>{"/h/.curlrc", "/h/.config/curlrc", "/root/.curlrc"}));
}

// A variable set to nothing, like one that is unset, names no file and no home; so does an empty
// account home.
TEST(CurlEnvironment, SetToNothingCountsAsUnset) {
  const std::map<std::string, std::string> set{
      {"CURL_CA_BUNDLE", ""}, {"SSL_CERT_FILE", "/f.pem"}, {"CURL_HOME", ""}, {"HOME", "/h"}};
  auto lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto it = set.find(name);
    if (it == set.end()) return std::nullopt;
    return it->second;
  };
  // CURL_CA_BUNDLE and CURL_HOME are set to empty and SSL_CERT_DIR not at all; all three come out
  // absent, and homes keeps HOME alone.
  auto env = EnvironmentFrom(lookup, "linux", "/root");
  EXPECT_EQ(env.ca_bundle, "");
  EXPECT_EQ(env.cert_file, "/f.pem");
  EXPECT_EQ(env.cert_dir, "");
  EXPECT_EQ(env.homes, (std::vector<std::pair<std::string, std::string>>{{"HOME", "/h"}}));
  EXPECT_EQ(env.account, "/root");
  EXPECT_EQ(EnvironmentFrom(lookup, "linux", "").account, std::nullopt);
  EXPECT_EQ(EnvironmentFrom(lookup, "linux", std::nullopt).account, std::nullopt);
}

}  // namespace
}  // namespace lv::curlprobe
