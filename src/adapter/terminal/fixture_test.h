// A report that carries every finding kind and every attachment, for page tests.
#pragma once

#include <chrono>

#include "core/report/model.h"

namespace lv::terminal::fixture {

using namespace report;
using namespace std::chrono;
using namespace std::chrono_literals;

// An environment-variable finding in which set and value are separate fields, so a variable that
// is set but empty differs from one that is not set.
inline Finding Variable(std::string name, std::string summary, const Source& source, bool set,
                        std::string value = "") {
  Finding f{.kind = kKindEnvironmentVariable, .summary = std::move(summary), .source = source};
  f.environment_variable =
      EnvironmentVariable{.name = std::move(name), .value = std::move(value), .set = set};
  return f;
}

inline Finding UnsetVariable(const std::string& name) {
  // Uses the default source and set false, unlike the CURL_CA_BUNDLE entry in ContextLayer, which
  // is also not set but carries a detected source.
  return Variable(name, name + " is not set", kSourceDefault, false);
}

inline LayerResult ContextLayer() {
  // The findings interleave unset variables with a set variable whose credentials are masked, a
  // set but empty one and an unset one with a detected source.
  return LayerResult{
      .id = layer::kL0,
      .status = status::kWarn,
      .detail = "HTTPS_PROXY carries credentials, which every program on this machine sends to the proxy.",
      .findings = std::vector<Finding>{
          Variable("HTTPS_PROXY", "HTTPS_PROXY names a proxy with credentials", kSourceDetected, true,
                   "http://***@proxy.corp.example:8080"),
          UnsetVariable("HTTP_PROXY"),
          Variable("SSL_CERT_FILE", "SSL_CERT_FILE is set but empty", kSourceDetected, true, ""),
          UnsetVariable("NO_PROXY"),
          Variable("CURL_CA_BUNDLE", "CURL_CA_BUNDLE is not set", kSourceDetected, false),
          UnsetVariable("REQUESTS_CA_BUNDLE"),
      }};
}

inline LayerResult ResolutionLayer() {
  // Two resolution findings for the same name; the layer passes with no detail line, which
  // ContractBreach allows only for a passing status.
  Finding system{
      .kind = kKindNameResolution, .summary = "the system resolves the name", .source = kSourceDetected};
  system.name_resolution = NameResolution{.name = "portal.corp.example",
                                          .view = kViewSystem,
                                          .addresses = {"192.0.2.10", "2001:db8::10"},
                                          .duration_ms = 14,
                                          .divergence = kDivergenceAgree};
  // The direct view carries resolver, query type and response code, which the system view leaves
  // empty, and lists one address where the system lists two.
  Finding direct{.kind = kKindNameResolution, .summary = "10.0.0.53 answers", .source = kSourceDetected};
  direct.name_resolution = NameResolution{.name = "portal.corp.example",
                                          .view = kViewDirect,
                                          .resolver = "10.0.0.53",
                                          .query_type = "A",
                                          .response_code = "NOERROR",
                                          .addresses = {"192.0.2.10"},
                                          .duration_ms = 9};
  return LayerResult{
      .id = layer::kL1, .status = status::kPass, .findings = std::vector<Finding>{system, direct}};
}

inline LayerResult ProxyLayer() {
  // Four findings of four different kinds, three of them with caveats, under a warning layer.
  Finding stack{.kind = kKindProxyStack, .summary = "curl reads HTTPS_PROXY", .source = kSourceConfigured};
  // Two bypass rules with opposite flags, so both values of the second member appear on the page.
  stack.proxy_stack = ProxyStack{
      .stack = "curl",
      .read = true,
      .selected = ProxyServer{.protocol = "http", .address = "proxy.corp.example:8080"},
      .bypass_rules = std::vector<ProxyBypassRule>{{"localhost", true}, {".corp.example", false}},
      .caveats = {
          "curl matches NO_PROXY entries as domain suffixes, so \".corp.example\" also covers the target."}};
  Finding divergence{
      .kind = kKindStackDivergence, .summary = "programs disagree on the proxy", .source = kSourceDerived};
  divergence.stack_divergence =
      StackDivergence{.divergence_class = "proxy_vs_direct", .stacks = {"curl", "winhttp"}};
  Finding pac{.kind = kKindPacScript, .summary = "the PAC script chooses a proxy", .source = kSourceDetected};
  pac.pac_script = PACScript{.url = "http://wpad.corp.example/wpad.dat",
                             .fetched = true,
                             .selected = PACDirective{.kind = "PROXY", .endpoint = "proxy.corp.example:8080"},
                             .asked = std::vector<std::string>{"portal.corp.example", "wpad.corp.example"},
                             .caveats = {"the script calls isInNet, which resolves the name first"}};
  Finding challenge{
      .kind = kKindProxyChallenge, .summary = "the proxy asks for credentials", .source = kSourceDetected};
  // Three schemes, only one of which has a non-empty second member.
  challenge.proxy_challenge =
      ProxyChallenge{.endpoint = "proxy.corp.example:8080",
                     .asked = true,
                     .status = 407,
                     .schemes = {{"Negotiate", ""}, {"NTLM", ""}, {"Basic", "CORP"}},
                     .caveats = {"Basic sends the password readable to anyone on the path."}};
  return LayerResult{.id = layer::kL2,
                     .status = status::kWarn,
                     .detail = "curl and WinHTTP choose different ways to the target.",
                     .findings = std::vector<Finding>{stack, divergence, pac, challenge}};
}

inline LayerResult TcpLayer() {
  // One attempt connected with a duration, one was not attempted and has none.
  Finding reached{.kind = kKindTcpConnect, .summary = "192.0.2.10 accepts", .source = kSourceDetected};
  reached.tcp_connect =
      TCPConnect{.address = "192.0.2.10", .port = 443, .outcome = kOutcomeConnected, .duration_ms = 21};
  Finding skipped{
      .kind = kKindTcpConnect, .summary = "2001:db8::10 was not tried", .source = kSourceDetected};
  skipped.tcp_connect = TCPConnect{.address = "2001:db8::10", .port = 443, .outcome = kOutcomeNotAttempted};
  // Unknown with a timeout reason, the pairing ContractBreach demands; the tab in the detail must
  // pass through Visible before it reaches the page.
  return LayerResult{.id = layer::kL3,
                     .status = status::kUnknown,
                     .reason = status::kTimeout,
                     .detail = "one address did not answer within the limit\tof 10 s.",
                     .findings = std::vector<Finding>{reached, skipped}};
}

// The fingerprint is 64 copies of one character, so each certificate in a chain is told apart by
// the digit passed in; the end of the validity window has a seconds part, the start does not.
inline Certificate MakeCertificate(std::string subject, std::string issuer, std::vector<std::string> names,
                                   bool ca, char digit) {
  return Certificate{.subject = std::move(subject),
                     .issuer = std::move(issuer),
                     .dns_names = std::move(names),
                     .not_before = sys_days{2024y / 3 / 1} + 8h,
                     .not_after = sys_days{2026y / 3 / 1} + 8h + 30s,
                     .fingerprint_sh_a256 = std::string(64, digit),
                     .is_ca = ca};
}

inline LayerResult TlsLayer() {
  Finding first{
      .kind = kKindTlsHandshake, .summary = "192.0.2.10 completes the handshake", .source = kSourceDetected};
  // A completed handshake with a three-certificate chain: a leaf with five names, an intermediate
  // with an empty subject and no names, and a self-issued authority.
  first.tls_handshake = TLSHandshake{
      .address = "192.0.2.10",
      .port = 443,
      .completed = true,
      .version = "TLS 1.3",
      .cipher_suite = 0x1302,
      .cipher_suite_name = "TLS_AES_256_GCM_SHA384",
      .alpn = "h2",
      .chain = std::vector<Certificate>{
          MakeCertificate("CN=portal.corp.example", "CN=Corp Inspection CA, O=Zscaler Inc.",
                          {"portal.corp.example", "portal-eu.corp.example", "portal-us.corp.example",
                           "portal-ap.corp.example", "status.corp.example"},
                          false, 'a'),
          MakeCertificate("", "CN=Corp Inspection CA, O=Zscaler Inc.", {}, false, 'b'),
          MakeCertificate("CN=Corp Inspection CA, O=Zscaler Inc.", "CN=Corp Inspection CA, O=Zscaler Inc.",
                          {}, true, 'c'),
      }};
  Finding failed{
      .kind = kKindTlsHandshake, .summary = "198.51.100.7 ends the handshake", .source = kSourceDetected};
  // A handshake that did not complete, carrying only its reason and version besides address and
  // port.
  failed.tls_handshake = TLSHandshake{.address = "198.51.100.7",
                                      .port = 443,
                                      .completed = false,
                                      .not_completed = "reset",
                                      .version = "TLS 1.2"};
  return LayerResult{.id = layer::kL4,
                     .status = status::kWarn,
                     .detail = "the chain was re-signed on the way by Zscaler.",
                     .findings = std::vector<Finding>{first, failed}};
}

inline LayerResult TrustLayer() {
  // The layer fails because of this refusing store; its fix has placeholders, needs elevation and
  // has a caveat, and its command holds quotes and backslashes.
  Finding refusing{
      .kind = kKindTrustStore, .summary = "Python 3.12 certifi refuses the chain", .source = kSourceDetected};
  refusing.trust_store = TrustStore{
      .runtime = "python",
      .instance = "C:\\Python312",
      .variant = "certifi",
      .trusts_presented_chain = false,
      .trust_failure = kFailureUnknownAuthority,
      .fix =
          Fix{.command = "python -m pip config set global.cert \"C:\\ProgramData\\corp\\<bundle>.pem\"",
              .placeholders = std::vector<std::string>{"<bundle>", "<store>"},
              .requires_elevation = true,
              .elevation =
                  "pip's global configuration lives under ProgramData, which only administrators may change.",
              .caveat = "pip then stops reading certifi for every project on this machine."}};
  Finding trusting{
      .kind = kKindTrustStore, .summary = "curl 8.5 trusts the chain", .source = kSourceDetected};
  // A trusting store with only runtime, instance and the trust flag set.
  trusting.trust_store = TrustStore{
      .runtime = "curl", .instance = "C:\\Windows\\System32\\curl.exe", .trusts_presented_chain = true};
  Finding authority{.kind = kKindSigningAuthority,
                    .summary = "Corp Inspection CA signed the leaf",
                    .source = kSourceDerived};
  // The leaf fingerprint of 64 'a' characters matches the leaf built with 'a' in TlsLayer.
  authority.signing_authority = SigningAuthority{
      .issuer = "CN=Corp Inspection CA, O=Zscaler Inc.",
      .leaf_fingerprint = std::string(64, 'a'),
      .held_by = kHeldBySomeStores,
      .trusting_stores = std::vector<std::string>{"windows", "curl"},
      .refusing_stores = std::vector<std::string>{"python certifi"},
      .caveat =
          "this authority's name matches a known inspection product; ask the network team before trusting it.",
      .inspection = Inspection{.product = "Zscaler", .matched_attribute = "O"}};
  return LayerResult{.id = layer::kL5,
                     .status = status::kFail,
                     .detail = "Python 3.12 certifi does not trust the chain that the server presented.",
                     .findings = std::vector<Finding>{refusing, trusting, authority}};
}

inline Report Full() {
  // A complete report: six layers in order, a failing verdict, and two notes.
  Report r;
  r.tool = Tool{.name = "linkvetter", .version = "0.3.0"};
  // The start time has a milliseconds part and the duration a microseconds part, both finer than
  // whole seconds.
  r.run = Run{.started_at = sys_days{2025y / 1 / 31} + 9h + 5min + 250ms,
              .duration = 2min + 3s + 456789us,
              .target = "https://portal.corp.example/login",
              .privilege_level = kPrivilegeUser,
              .platform = Platform{.os = "windows", .arch = "amd64"}};
  // The sentence matches the layers below: L5 fails, L0, L2 and L4 warn, L3 is unknown. It is long
  // enough to wrap.
  r.verdict = Verdict{
      .status = status::kFail,
      .sentence =
          "Python 3.12 certifi does not trust the chain that the server presented, and the chain was re-signed on the way by Zscaler; 1 layer failed, 3 warned and 1 could not be assessed.",
      .layer = layer::kL5,
      .exit_code = exitcode::kDiagnosis};
  r.layers = {ContextLayer(), ResolutionLayer(), ProxyLayer(), TcpLayer(), TlsLayer(), TrustLayer()};
  // One note names a layer, a field and a reason; the other has only a kind and a detail, so both
  // note shapes are rendered.
  r.notes = {
      Note{.kind = kNoteReduced,
           .layer = layer::kL1,
           .field = "findings[].addresses",
           .reason = status::kLimitExceeded,
           .detail = "only the first 16 addresses of each answer are listed."},
      Note{.kind = kNoteNotImplemented,
           .detail = "the JVM's own proxy selector is not read on this platform."},
  };
  return r;
}

}  // namespace lv::terminal::fixture
