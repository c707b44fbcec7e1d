/*
 * Table-driven checks of the display helpers. FindingValue must turn each kind of finding body
 * into one line of text or into no text. IsUnsetVariable must recognise a default "is not set"
 * report about an environment variable. SubjectText and NamesLine must render a certificate's
 * subject and its DNS names. Each case builds its input, calls the helper and compares the result
 * with the wanted text.
 */
#include "core/display/value.h"

#include <gtest/gtest.h>

#include "core/display/certificate.h"

namespace lv::display {
namespace {

using namespace report;

// Builds a Finding with a placeholder summary and the detected source, then lets the callable fill
// in the one body the case is about. This keeps cases apart only by that body. The `auto`
// parameter makes this a template that accepts any callable taking Finding&.
Finding With(auto set) {
  Finding f{.summary = "s", .source = kSourceDetected};
  set(f);
  return f;
}

TEST(Value, OneTextPerBody) {
  // Each case pairs a finding with the text FindingValue should give; std::nullopt means the
  // finding shows no value at all.
  const struct {
    const char* name;
    Finding f;
    std::optional<std::string> want;
  } cases[] = {
      {"a variable set to nothing shows none",
       With([](Finding& f) { f.environment_variable = {.name = "X", .set = true}; }), std::nullopt},
      {"set variable",
       With([](Finding& f) { f.environment_variable = {.name = "X", .value = "v w", .set = true}; }), "v w"},
      {"unset variable hides a stale value",
       With([](Finding& f) { f.environment_variable = {.name = "X", .value = "v", .set = false}; }),
       std::nullopt},
      {"addresses and time", With([](Finding& f) {
         f.name_resolution = {.addresses = {"192.0.2.1", "2001:db8::1"}, .duration_ms = 12};
       }),
       "192.0.2.1, 2001:db8::1  12 ms"},
      {"time alone", With([](Finding& f) { f.name_resolution = {.duration_ms = 7}; }), "7 ms"},
      {"addresses alone", With([](Finding& f) { f.name_resolution = {.addresses = {"192.0.2.1"}}; }),
       "192.0.2.1"},
      {"connected", With([](Finding& f) {
         f.tcp_connect = {.port = 443, .outcome = kOutcomeConnected, .duration_ms = 3};
       }),
       "port 443, 3 ms"},
      {"refused by rule has no time", With([](Finding& f) {
         // The same 3 ms that shows for a connection is expected to vanish when a rule refused the
         // connection, leaving only the port.
         f.tcp_connect = {.port = 443, .outcome = kOutcomeRefusedByRule, .duration_ms = 3};
       }),
       "port 443"},
      {"not attempted has no time",
       With([](Finding& f) { f.tcp_connect = {.port = 80, .outcome = kOutcomeNotAttempted}; }), "port 80"},
      {"handshake skips empty parts",
       With([](Finding& f) { f.tls_handshake = {.completed = true, .version = "TLS 1.3", .alpn = "h2"}; }),
       "TLS 1.3, h2"},
      {"unfinished handshake",
       With([](Finding& f) { f.tls_handshake = {.completed = false, .version = "TLS 1.3"}; }), std::nullopt},
      {"proxy stack with rules", With([](Finding& f) {
         // Each bypass rule is expected as "pattern: direct" when its flag is true and "pattern:
         // via proxy" when false, listed after the selected server.
         f.proxy_stack =
             ProxyStack{.selected = ProxyServer{.address = "proxy:8080"},
                        .bypass_rules = std::vector<ProxyBypassRule>{{"*.corp", true}, {"<local>", false}}};
       }),
       "proxy:8080, *.corp: direct, <local>: via proxy"},
      {"proxy stack without a server", With([](Finding& f) {
         f.proxy_stack = ProxyStack{.bypass_rules = std::vector<ProxyBypassRule>{{"a", true}}};
       }),
       "a: direct"},
      {"pac directive", With([](Finding& f) {
         f.pac_script = PACScript{.selected = PACDirective{.kind = "PROXY", .endpoint = "p:3128"}};
       }),
       "PROXY p:3128"},
      {"pac direct",
       With([](Finding& f) { f.pac_script = PACScript{.selected = PACDirective{.kind = "DIRECT"}}; }),
       "DIRECT"},
      {"pac without a choice", With([](Finding& f) { f.pac_script = PACScript{.url = "u"}; }), std::nullopt},
      {"challenge not asked", With([](Finding& f) {
         // While the challenge was not asked, only the endpoint is expected; the scheme and its
         // "r" text are left out.
         f.proxy_challenge =
             ProxyChallenge{.endpoint = "p:3128", .asked = false, .schemes = {{"Basic", "r"}}};
       }),
       "p:3128"},
      {"challenge asked", With([](Finding& f) {
         // Once the challenge is asked, the scheme names follow the endpoint in order, and the
         // empty second fields add nothing to the text.
         f.proxy_challenge = ProxyChallenge{
             .endpoint = "p:3128", .asked = true, .schemes = {{"Negotiate", ""}, {"NTLM", ""}}};
       }),
       "p:3128, Negotiate, NTLM"},
      {"trust store has none", With([](Finding& f) { f.trust_store = TrustStore{.runtime = "curl"}; }),
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindingValue(c.f), c.want) << c.name;
}

// IsUnsetVariable is expected to hold only when four things agree: the environment-variable kind
// with its body, a summary of the form "<name> is not set", the default source, and the set flag
// false. Each false case below breaks one of them.
TEST(Value, UnsetVariableNeedsAllFourSigns) {
  auto unset = [](std::string name, std::string summary, const Source& source, bool set) {
    Finding f{.kind = kKindEnvironmentVariable, .summary = std::move(summary), .source = source};
    f.environment_variable = EnvironmentVariable{.name = std::move(name), .set = set};
    return f;
  };
  EXPECT_TRUE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is not set", kSourceDefault, false)));
  EXPECT_FALSE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is not set", kSourceDetected, false)));
  EXPECT_FALSE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is unset", kSourceDefault, false)));
  EXPECT_FALSE(IsUnsetVariable(unset("HTTPS_PROXY", "HTTPS_PROXY is not set", kSourceDefault, true)));
  // This bare finding's summary matches the pattern for an empty name, but it has no kind and no
  // variable body, so it must still not count.
  EXPECT_FALSE(IsUnsetVariable(Finding{.summary = " is not set", .source = kSourceDefault}));
}

TEST(Certificate, SubjectAndNames) {
  const struct {
    Certificate c;
    std::string subject, names;
  } cases[] = {
      {{.subject = "CN=a\nb", .dns_names = {"a.example", "b\x1b"}}, "CN=a\\u000ab", "a.example, b\\u001b"},
      {{.dns_names = {"a.example"}},
       "(no subject - identified by the names below, which RFC 5280 requires)",
       "a.example"},
      {{.is_ca = false},
       "(no subject and no names - this certificate does not say what it is for)",
       "none presented"},
      {{.subject = "CN=Root", .is_ca = true}, "CN=Root", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubjectText(c.c), c.subject);
    EXPECT_EQ(NamesLine(c.c), c.names);
  }
}

}  // namespace
}  // namespace lv::display
