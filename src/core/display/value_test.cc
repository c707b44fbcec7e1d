#include "core/display/value.h"

#include <gtest/gtest.h>

#include "core/display/certificate.h"

namespace lv::display {
namespace {

using namespace report;

Finding with(auto set) {
  Finding f{.Summary = "s", .Source = SourceDetected};
  set(f);
  return f;
}

TEST(Value, OneTextPerBody) {
  const struct {
    const char* name;
    Finding f;
    std::string want;
  } cases[] = {
      {"set variable, even empty",
       with([](Finding& f) { f.EnvironmentVariable = {.Name = "X", .Set = true}; }), ""},
      {"set variable",
       with([](Finding& f) { f.EnvironmentVariable = {.Name = "X", .Value = "v w", .Set = true}; }), "v w"},
      {"unset variable hides a stale value",
       with([](Finding& f) { f.EnvironmentVariable = {.Name = "X", .Value = "v", .Set = false}; }), ""},
      {"addresses and time", with([](Finding& f) {
         f.NameResolution = {.Addresses = {"192.0.2.1", "2001:db8::1"}, .DurationMS = 12};
       }),
       "192.0.2.1, 2001:db8::1  12 ms"},
      {"time alone", with([](Finding& f) { f.NameResolution = {.DurationMS = 7}; }), "7 ms"},
      {"addresses alone", with([](Finding& f) { f.NameResolution = {.Addresses = {"192.0.2.1"}}; }),
       "192.0.2.1"},
      {"connected",
       with([](Finding& f) { f.TCPConnect = {.Port = 443, .Outcome = OutcomeConnected, .DurationMS = 3}; }),
       "port 443, 3 ms"},
      {"refused by rule has no time", with([](Finding& f) {
         f.TCPConnect = {.Port = 443, .Outcome = OutcomeRefusedByRule, .DurationMS = 3};
       }),
       "port 443"},
      {"not attempted has no time",
       with([](Finding& f) { f.TCPConnect = {.Port = 80, .Outcome = OutcomeNotAttempted}; }), "port 80"},
      {"handshake skips empty parts",
       with([](Finding& f) { f.TLSHandshake = {.Completed = true, .Version = "TLS 1.3", .ALPN = "h2"}; }),
       "TLS 1.3, h2"},
      {"unfinished handshake",
       with([](Finding& f) { f.TLSHandshake = {.Completed = false, .Version = "TLS 1.3"}; }), ""},
      {"proxy stack with rules", with([](Finding& f) {
         f.ProxyStack =
             ProxyStack{.Selected = ProxyServer{.Address = "proxy:8080"},
                        .BypassRules = std::vector<ProxyBypassRule>{{"*.corp", true}, {"<local>", false}}};
       }),
       "proxy:8080, *.corp: direct, <local>: via proxy"},
      {"proxy stack without a server", with([](Finding& f) {
         f.ProxyStack = ProxyStack{.BypassRules = std::vector<ProxyBypassRule>{{"a", true}}};
       }),
       "a: direct"},
      {"pac directive", with([](Finding& f) {
         f.PACScript = PACScript{.Selected = PACDirective{.Kind = "PROXY", .Endpoint = "p:3128"}};
       }),
       "PROXY p:3128"},
      {"pac direct",
       with([](Finding& f) { f.PACScript = PACScript{.Selected = PACDirective{.Kind = "DIRECT"}}; }),
       "DIRECT"},
      {"pac without a choice", with([](Finding& f) { f.PACScript = PACScript{.URL = "u"}; }), ""},
      {"challenge not asked", with([](Finding& f) {
         f.ProxyChallenge = ProxyChallenge{.Endpoint = "p:3128", .Asked = false, .Schemes = {{"Basic", "r"}}};
       }),
       "p:3128"},
      {"challenge asked", with([](Finding& f) {
         f.ProxyChallenge = ProxyChallenge{
             .Endpoint = "p:3128", .Asked = true, .Schemes = {{"Negotiate", ""}, {"NTLM", ""}}};
       }),
       "p:3128, Negotiate, NTLM"},
      {"trust store has none", with([](Finding& f) { f.TrustStore = TrustStore{.Runtime = "curl"}; }), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindingValue(c.f), c.want) << c.name;
}

TEST(Value, UnsetVariableNeedsAllFourSigns) {
  auto unset = [](std::string name, std::string summary, const Source& source, bool set) {
    Finding f{.Kind = KindEnvironmentVariable, .Summary = std::move(summary), .Source = source};
    f.EnvironmentVariable = EnvironmentVariable{.Name = std::move(name), .Set = set};
    return f;
  };
  EXPECT_TRUE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is not set", SourceDefault, false)));
  EXPECT_FALSE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is not set", SourceDetected, false)));
  EXPECT_FALSE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is unset", SourceDefault, false)));
  EXPECT_FALSE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is not set", SourceDefault, true)));
  EXPECT_FALSE(IsUnsetVariable(Finding{.Summary = " is not set", .Source = SourceDefault}));
}

TEST(Certificate, SubjectAndNames) {
  const struct {
    Certificate c;
    std::string subject, names;
  } cases[] = {
      {{.Subject = "CN=a\nb", .DNSNames = {"a.example", "b\x1b"}}, "CN=a\\u000ab", "a.example, b\\u001b"},
      {{.DNSNames = {"a.example"}},
       "(no subject - identified by the names below, which RFC 5280 requires)",
       "a.example"},
      {{.IsCA = false},
       "(no subject and no names - this certificate does not say what it is for)",
       "none presented"},
      {{.Subject = "CN=Root", .IsCA = true}, "CN=Root", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubjectText(c.c), c.subject);
    EXPECT_EQ(NamesLine(c.c), c.names);
  }
}

}  // namespace
}  // namespace lv::display
