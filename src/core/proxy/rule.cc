#include "core/proxy/rule.h"

#include <array>

namespace lv::proxy {
namespace {

struct RuleText {
  std::string_view name, meaning, program, key, versions, condition;
};

constexpr std::string_view kNodeEnv = "NODE_USE_ENV_PROXY=1";

// clang-format off
constexpr std::array<RuleText, 18> kRules{{
    {"no_proxy_curl", "the NO_PROXY environment variable, as curl reads it", "curl and git", "curl", "8.23.0", ""},
    {"no_proxy_dotnet", "the NO_PROXY environment variable, as .NET reads it", ".NET", "dotnet", "10 and earlier", ""},
    {"no_proxy_dotnet_11", "the NO_PROXY environment variable, as .NET 11 reads it", ".NET", "dotnet", "11 and later", ""},
    {"no_proxy_go", "the NO_PROXY environment variable, as Go's net/http reads it", "Go", "go", "1.27", ""},
    {"no_proxy_python", "the NO_PROXY environment variable, as Python's urllib reads it", "Python urllib", "python", "3.10 and later", ""},
    {"no_proxy_requests", "the NO_PROXY environment variable, as requests up to 2.33 reads it", "requests and pip", "requests", "requests 2.33 and earlier, pip 26.1 and earlier", ""},
    {"no_proxy_requests_2_34", "the NO_PROXY environment variable, as requests from 2.34 reads it", "requests and pip", "requests", "requests 2.34 and later, pip 26.2 and later", ""},
    {"no_proxy_node_http", "the NO_PROXY environment variable, as Node.js http reads it", "Node.js http and https", "node_http", "22.21 and later 22, 24.5 to 24.15, 26.0", kNodeEnv},
    {"no_proxy_node_http_24_16", "the NO_PROXY environment variable, as Node.js http from 24.16 reads it", "Node.js http and https", "node_http", "24.16 and later 24, 26.1 and later", kNodeEnv},
    {"no_proxy_node_fetch", "the NO_PROXY environment variable, as Node.js fetch reads it", "Node.js fetch", "node_fetch", "22.21 and later 22, 24.0 to 24.14.0", kNodeEnv},
    {"no_proxy_node_fetch_24_14_1", "the NO_PROXY environment variable, as Node.js fetch from 24.14.1 reads it", "Node.js fetch", "node_fetch", "24.14.1 and later 24, 26.0 to 26.7", kNodeEnv},
    {"no_proxy_node_fetch_26_8", "the NO_PROXY environment variable, as Node.js fetch from 26.8 reads it", "Node.js fetch", "node_fetch", "26.8.0 to 26.8.1", kNodeEnv},
    {"no_proxy_node_fetch_26_8_2", "the NO_PROXY environment variable, as Node.js fetch from 26.8.2 reads it", "Node.js fetch", "node_fetch", "26.8.2 to 26.10", kNodeEnv},
    {"no_proxy_node_fetch_26_11", "the NO_PROXY environment variable, as Node.js fetch from 26.11 reads it", "Node.js fetch", "node_fetch", "26.11 and later", kNodeEnv},
    {"wininet", "the Windows ProxyOverride list, as Internet Explorer settings hold it", "", "", "", ""},
    {"winhttp", "the bypass list in this machine's default WinHTTP configuration", "", "", "", ""},
    {"non_proxy_hosts", "the JVM's http.nonProxyHosts property", "", "", "", ""},
    {"exceptions_list", "the macOS ExceptionsList, as the system configuration holds it", "", "", "", ""},
}};
// clang-format on

constexpr std::size_t kNoProxyCount = 14;

const RuleText* Find(std::string_view name) {
  for (const auto& r : kRules) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::string_view Field(const std::string& name, std::string_view RuleText::*field) {
  const RuleText* r = Find(name);
  return r ? r->*field : std::string_view();
}

std::vector<Rule> Slice(std::size_t count) {
  std::vector<Rule> out;
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(std::string(kRules[i].name));
  return out;
}

}  // namespace

bool Rule::Valid() const {
  return Find(name_) != nullptr;
}
std::string_view Rule::Meaning() const {
  return Field(name_, &RuleText::meaning);
}
std::string_view Rule::Program() const {
  return Field(name_, &RuleText::program);
}
std::string_view Rule::ProgramKey() const {
  return Field(name_, &RuleText::key);
}
std::string_view Rule::Versions() const {
  return Field(name_, &RuleText::versions);
}
std::string_view Rule::Condition() const {
  return Field(name_, &RuleText::condition);
}

const std::vector<Rule>& AllRules() {
  static const std::vector<Rule> kAll = Slice(kRules.size());
  return kAll;
}

const std::vector<Rule>& NoProxyRules() {
  static const std::vector<Rule> kRules = Slice(kNoProxyCount);
  return kRules;
}

const std::vector<Rule>& EnvironmentRules() {
  static const std::vector<Rule> kRules{Rule("no_proxy_curl"), Rule("no_proxy_dotnet"),
                                        Rule("no_proxy_dotnet_11")};
  return kRules;
}

}  // namespace lv::proxy
