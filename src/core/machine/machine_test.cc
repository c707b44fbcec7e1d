#include "core/machine/machine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/machine/variables.h"
#include "core/report/vocabulary.h"

namespace lv::machine {
namespace {

using Env = std::map<std::string, std::string, std::less<>>;

Lookup Exact(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// Stands in for a platform whose environment ignores the case of names.
Lookup CaseBlind(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    for (const auto& [k, v] : env) {
      if (text::EqualFoldASCII(k, name)) return v;
    }
    return std::nullopt;
  };
}

const std::vector<std::string> kTableOrder{
    "HTTP_PROXY",
    "http_proxy",
    "HTTPS_PROXY",
    "https_proxy",
    "ALL_PROXY",
    "all_proxy",
    "NO_PROXY",
    "no_proxy",
    "SSL_CERT_FILE",
    "SSL_CERT_DIR",
    "CURL_CA_BUNDLE",
    "CURL_SSL_BACKEND",
    "REQUESTS_CA_BUNDLE",
    "NODE_EXTRA_CA_CERTS",
    "NODE_TLS_REJECT_UNAUTHORIZED",
    "NODE_USE_ENV_PROXY",
    "NODE_USE_SYSTEM_CA",
    "NODE_OPTIONS",
    "JAVA_TOOL_OPTIONS",
    "GIT_SSL_CAINFO",
    "GIT_SSL_CAPATH",
    "PIP_CERT",
    "AWS_CA_BUNDLE",
    "KUBERNETES_SERVICE_HOST",
    "container",
};

struct Seen {
  std::string summary, source, value;
  bool set;
};

struct ReadCase {
  std::string name;
  Lookup lookup;
  std::map<std::string, Seen> seen;  // variables not listed must read as not set
};

std::vector<ReadCase> ReadCases() {
  return {
      {"nothing set", Exact({{"PATH", "/bin"}}), {}},
      {"proxies and trust set",
       Exact({{"HTTP_PROXY", "http://alice:s3cret@proxy.corp:8080"},
              {"http_proxy", "http://other:3128"},
              {"NO_PROXY", ".corp, localhost"},
              {"SSL_CERT_FILE", " /etc/ssl/Corp CA.pem "},
              {"NODE_TLS_REJECT_UNAUTHORIZED", "0"},
              {"container", "podman"},
              {"Http_Proxy", "ignored: not a name of the table"}}),
       {{"HTTP_PROXY", {"HTTP_PROXY is set", "detected", "http://alice:s3cret@proxy.corp:8080", true}},
        {"http_proxy", {"http_proxy is set", "detected", "http://other:3128", true}},
        {"NO_PROXY", {"NO_PROXY is set", "detected", ".corp, localhost", true}},
        {"SSL_CERT_FILE", {"SSL_CERT_FILE is set", "detected", " /etc/ssl/Corp CA.pem ", true}},
        {"NODE_TLS_REJECT_UNAUTHORIZED", {"NODE_TLS_REJECT_UNAUTHORIZED is set", "detected", "0", true}},
        {"container", {"container is set", "detected", "podman", true}}}},
      {"empty values",
       Exact({{"NO_PROXY", ""}, {"KUBERNETES_SERVICE_HOST", ""}}),
       {{"NO_PROXY", {"NO_PROXY is set to nothing", "detected", "", true}},
        {"KUBERNETES_SERVICE_HOST", {"KUBERNETES_SERVICE_HOST is set to nothing", "detected", "", true}}}},
      {"case-blind platform",
       CaseBlind({{"Https_Proxy", "http://p:1"}}),
       {{"HTTPS_PROXY", {"HTTPS_PROXY is set", "detected", "http://p:1", true}},
        {"https_proxy", {"https_proxy is set", "detected", "http://p:1", true}}}},
  };
}

TEST(Read, ReportsEveryVariableAsTheLookupSawIt) {
  for (const auto& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    Result r = Read(c.lookup);
    EXPECT_EQ(r.status, status::kPass);
    EXPECT_TRUE(r.reason.empty());
    EXPECT_EQ(r.detail, "read 25 environment variables that decide trust and proxying");
    ASSERT_EQ(r.findings.size(), kTableOrder.size());
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
      const report::Finding& f = r.findings[i];
      SCOPED_TRACE(kTableOrder[i]);
      EXPECT_EQ(f.kind, report::kKindEnvironmentVariable);
      for (const auto& kind : report::AllFindingKinds()) {
        EXPECT_EQ(report::HasBody(f, kind), kind == report::kKindEnvironmentVariable) << kind.String();
      }
      ASSERT_TRUE(f.environment_variable);
      const auto& body = *f.environment_variable;
      EXPECT_EQ(body.name, kTableOrder[i]);
      EXPECT_FALSE(body.carried_credentials);
      auto it = c.seen.find(body.name);
      Seen want = it != c.seen.end() ? it->second : Seen{body.name + " is not set", "default", "", false};
      EXPECT_EQ(f.summary, want.summary);
      EXPECT_EQ(f.source.String(), want.source);
      EXPECT_EQ(body.value, want.value);
      EXPECT_EQ(body.set, want.set);
    }
  }
}

TEST(Read, AsksEachNameOnceInTableOrder) {
  std::vector<std::string> asked;
  Result r = Read([&](std::string_view name) -> std::optional<std::string> {
    asked.emplace_back(name);
    return std::nullopt;
  });
  EXPECT_EQ(asked, kTableOrder);
  std::vector<std::string> reported;
  for (const auto& f : r.findings) reported.push_back(f.environment_variable->name);
  EXPECT_EQ(reported, kTableOrder);
}

TEST(Read, NoLookupEstablishesNothing) {
  Result r = Read(Lookup{});
  EXPECT_EQ(r.status, status::kUnknown);
  EXPECT_EQ(r.reason, status::kProbeError);
  EXPECT_EQ(
      r.detail,
      "no way to read the environment was supplied, so nothing about this machine's context was established");
  EXPECT_TRUE(r.findings.empty());
}

TEST(ProxyVariables, TheEightProxySpellingsInTableOrder) {
  std::vector<std::string_view> want{"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                                     "ALL_PROXY",  "all_proxy",  "NO_PROXY",    "no_proxy"};
  EXPECT_EQ(ProxyVariables(), want);
}

TEST(ProxyVariables, ShapeOfAProxyName) {
  const struct {
    std::string_view name;
    bool carries;
  } cases[] = {
      {"all_proxy", true},  {"Ftp_Proxy", true},    {"NODE_USE_ENV_PROXY", false}, {"PROXY", false},
      {"HTTPPROXY", false}, {"HTTP_PROXY_", false}, {"HTTP_PROXYS", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CarriesProxyAddress(c.name), c.carries) << c.name;
}

}  // namespace
}  // namespace lv::machine
