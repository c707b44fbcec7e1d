// Sound findings of every kind, and a sound report around them, for tests to break one field at a time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/report/model.h"
#include "core/report/verdict.h"
#include "core/validate/validate.h"

namespace lv::validate {

using namespace lv::report;

// Builds one finding per report kind that every validation rule accepts, so a test can copy it,
// break one field and expect exactly one sentence back. SoundFindings collects the ten builders in
// kind order. BreachCase pairs an edit of the finding and its typed body with the sentence Breach
// should return, or nullopt when the edited finding must still pass. ExpectBreaches first requires
// the untouched finding to pass. It then runs each case on a fresh copy, reaching the body through
// a pointer to the Finding member that holds it.
inline Finding SoundEnvironment() {
  Finding f{
      .kind = kKindEnvironmentVariable, .summary = "HTTPS_PROXY names a proxy", .source = kSourceDetected};
  f.environment_variable =
      EnvironmentVariable{.name = "HTTPS_PROXY", .value = "http://proxy:8080", .set = true};
  return f;
}

// A direct query that got an answer.
inline Finding SoundResolution() {
  // The direct-view rules need a named resolver and a record type. They need exactly one of a
  // response code or a no-answer reason, and the row must not be derived. This row sets the
  // response code and leaves the reason empty.
  Finding f{.kind = kKindNameResolution, .summary = "the resolver answered", .source = kSourceDetected};
  f.name_resolution = NameResolution{.name = "example.test",
                                     .view = kViewDirect,
                                     .resolver = "192.0.2.53",
                                     .query_type = "A",
                                     .response_code = "NOERROR",
                                     .addresses = {"192.0.2.10"},
                                     .duration_ms = 12};
  return f;
}

inline Finding SoundConnect() {
  Finding f{.kind = kKindTcpConnect, .summary = "connected", .source = kSourceDetected};
  // Port 443 lies inside 1 to 65535, and a connected outcome may report time spent. Connect tests
  // that switch only the outcome to an unreached one expect these 20 milliseconds in their
  // sentence.
  f.tcp_connect =
      TCPConnect{.address = "192.0.2.10", .port = 443, .outcome = kOutcomeConnected, .duration_ms = 20};
  return f;
}

// The first address's row, carrying the chain.
inline Finding SoundHandshake() {
  Finding f{.kind = kKindTlsHandshake, .summary = "handshake completed", .source = kSourceDetected};
  // matches_first_address is left unset, which marks this as the row carrying the chain.
  // name_covered is set, which says whether the certificate covers the name. A row with a
  // non-empty leaf fingerprint needs both.
  f.tls_handshake = TLSHandshake{.address = "192.0.2.10",
                                 .port = 443,
                                 .completed = true,
                                 .version = "TLS 1.3",
                                 .cipher_suite = 0x1301,
                                 .leaf_fingerprint_sh_a256 = "aa",
                                 .chain_complete = true,
                                 .name_covered = true};
  // The first certificate's fingerprint "aa" equals the leaf fingerprint above, which the
  // presented-row check compares. Every entry also has a non-empty issuer and fingerprint.
  f.tls_handshake->chain = std::vector<Certificate>{{.issuer = "CN=Corp CA", .fingerprint_sh_a256 = "aa"},
                                                    {.issuer = "CN=Corp Root", .fingerprint_sh_a256 = "bb"}};
  return f;
}

// A file store that refused the chain for an unknown authority, with the import that fixes it.
inline Finding SoundTrustStore() {
  Finding f{.kind = kKindTrustStore, .summary = "curl refuses the chain", .source = kSourceDetected};
  f.trust_store = TrustStore{.runtime = "curl",
                             .instance = "C:/curl/bin/curl.exe",
                             .store_path = "C:/curl/bin/curl-ca-bundle.crt",
                             .store_form = kFormFile,
                             .trust_anchor_count = 140,
                             .trusts_presented_chain = false,
                             .selected_by = std::vector<std::string>{},
                             .trust_failure = kFailureUnknownAuthority,
                             .refusal_detail = "unable to get local issuer certificate"};
  // The listed placeholder is the same text that appears in the command.
  f.trust_store->fix = Fix{.command = "type <anchor.pem> >> C:/curl/bin/curl-ca-bundle.crt",
                           .placeholders = std::vector<std::string>{"<anchor.pem>"}};
  return f;
}

inline Finding SoundAuthority() {
  Finding f{.kind = kKindSigningAuthority, .summary = "signed by CN=Corp Root", .source = kSourceDerived};
  f.signing_authority = SigningAuthority{.issuer = "CN=Corp Root",
                                         .leaf_fingerprint = "aa",
                                         .held_by = kHeldBySomeStores,
                                         .trusting_stores = std::vector<std::string>{"system-store"},
                                         .refusing_stores = std::vector<std::string>{"curl"},
                                         .caveat = "an organisation's own authority looks the same"};
  return f;
}

inline Finding SoundProxyStack() {
  const ProxyServer proxy{.protocol = "https", .scheme = "http", .address = "proxy:8080"};
  Finding f{.kind = kKindProxyStack, .summary = "WinHTTP names a proxy", .source = kSourceConfigured};
  // Because read is true, this body goes through the read-place rules. A selected proxy needs a
  // non-empty server list, bypass text or rules need bypass_set, and every server and rule must be
  // named.
  f.proxy_stack =
      ProxyStack{.stack = "winhttp",
                 .read = true,
                 .servers = std::vector<ProxyServer>{proxy},
                 .selected = proxy,
                 .bypass = "<local>",
                 .bypass_set = true,
                 .bypass_rules = std::vector<ProxyBypassRule>{{.rule = "winhttp", .bypasses = false}}};
  return f;
}

inline Finding SoundDivergence() {
  Finding f{.kind = kKindStackDivergence, .summary = "the places disagree", .source = kSourceDerived};
  // Two named places are the fewest the divergence check accepts, so removing one is enough to
  // break it.
  f.stack_divergence = StackDivergence{.divergence_class = "disagree", .stacks = {"winhttp", "wininet"}};
  return f;
}

inline Finding SoundPacScript() {
  const PACDirective proxy{.kind = "PROXY", .endpoint = "proxy:8080", .recognised = true};
  Finding f{.kind = kKindPacScript, .summary = "the script answers PROXY", .source = kSourceConfigured};
  // A fetched script needs an outcome. Its selected directive sits alongside a non-empty directive
  // list whose entries all carry a keyword.
  f.pac_script = PACScript{.url = "http://wpad.example.test/wpad.dat",
                           .named_by = {"wininet"},
                           .fetched = true,
                           .outcome = "answered",
                           .answer = "PROXY proxy:8080",
                           .directives = std::vector<PACDirective>{proxy},
                           .selected = proxy};
  return f;
}

inline Finding SoundChallenge() {
  Finding f{.kind = kKindProxyChallenge, .summary = "the proxy wants credentials", .source = kSourceDetected};
  // asked is true, so the challenge rules require a query, a non-zero status and a name on every
  // scheme.
  f.proxy_challenge = ProxyChallenge{.endpoint = "proxy:8080",
                                     .named_by = {"HTTPS_PROXY"},
                                     .asked = true,
                                     .query = "CONNECT example.test:443",
                                     .status = 407,
                                     .schemes = {{.scheme = "Negotiate"}}};
  return f;
}

// One sound finding per kind, in the order of the kinds.
inline std::vector<Finding> SoundFindings() {
  return {SoundEnvironment(), SoundResolution(), SoundConnect(),    SoundHandshake(), SoundTrustStore(),
          SoundAuthority(),   SoundProxyStack(), SoundDivergence(), SoundPacScript(), SoundChallenge()};
}

// One edit of a sound finding and the sentence it must draw (nullopt: the edit keeps every rule).
template <class Body>
struct BreachCase {
  // Receives both the whole finding and its body, so an edit can change either one.
  std::function<void(Finding&, Body&)> edit;
  std::optional<std::string> want;
};

// Each case starts from sound; the sound finding itself must keep every rule.
template <class Body>
void ExpectBreaches(const Finding& sound, std::optional<Body> Finding::*body,
                    const std::vector<BreachCase<Body>>& cases) {
  // ASSERT ends the test if the fixture itself fails, since every case's expected sentence assumes
  // that only its own edit breaks a rule.
  ASSERT_EQ(Breach(sound), std::nullopt);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh copy for each case keeps edits from piling up across cases.
    Finding f = sound;
    // Dereferences the optional body without a check, so the sound finding must already hold the
    // body that the member pointer names.
    cases[i].edit(f, *(f.*body));
    // The index identifies the failing table entry, since the lambdas carry no names.
    EXPECT_EQ(Breach(f), cases[i].want) << "case " << i;
  }
}

}  // namespace lv::validate
