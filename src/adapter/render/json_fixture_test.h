// A report that carries every finding kind with every field filled, for the encoder's tests and
// its benchmark.
#pragma once

#include <chrono>

#include "core/report/model.h"

namespace lv::render::fixture {

using namespace std::chrono;
using namespace std::chrono_literals;

// Each finding made here is marked as detected and carries no body; the caller then fills only the
// body that matches the kind, so no finding holds another kind's body.
inline report::Finding WithKind(const report::FindingKind& kind, std::string summary) {
  return report::Finding{.kind = kind, .summary = std::move(summary), .source = report::kSourceDetected};
}

// A leaf (ca false) names one DNS name and is neither a CA nor self-signed, while a root (ca true)
// names none and is both, so a chain of one of each writes every flag both ways and the name list
// both empty and filled.
inline report::Certificate Certificate(std::string subject, bool ca) {
  return report::Certificate{
      .subject = subject,
      .issuer = "CN=Example Root",
      .dns_names = ca ? std::vector<std::string>{} : std::vector<std::string>{"example.org"},
      .not_before = sys_days{2025y / January / 31} + 9h + 5min,
      .not_after = sys_days{2026y / March / 1},
      .fingerprint_sh_a256 = "ab12",
      .is_ca = ca,
      .self_signed = ca};
}

// One finding of each kind in a fixed order: environment variable at 0, name resolution 1, TCP 2,
// TLS 3, trust store 4, signing authority 5, proxy stack 6, stack divergence 7, PAC script 8,
// proxy challenge 9. Full picks findings by these indexes, so inserting a kind in the middle
// shifts every later index there.
inline std::vector<report::Finding> Findings() {
  std::vector<report::Finding> out;
  // Each reference from emplace_back is used only before the next emplace_back, which may
  // reallocate the vector; filling each body before adding the next finding keeps the reference
  // valid.
  auto& env = out.emplace_back(WithKind(report::kKindEnvironmentVariable, "HTTPS_PROXY is set"));
  env.environment_variable = report::EnvironmentVariable{"HTTPS_PROXY", "http://proxy:8080", true, false};
  auto& dns = out.emplace_back(WithKind(report::kKindNameResolution, "example.org resolves"));
  // Initialised by position, so these values follow the member order of report::NameResolution;
  // the NoAnswer and Divergence parts stay default-constructed.
  dns.name_resolution = report::NameResolution{"example.org",       report::kViewDirect, "192.0.2.53",  "A",
                                               "NOERROR",           report::NoAnswer{},  {"192.0.2.1"}, 12,
                                               report::Divergence{}};
  auto& tcp = out.emplace_back(WithKind(report::kKindTcpConnect, "192.0.2.1 accepts"));
  tcp.tcp_connect = report::TCPConnect{"192.0.2.1", 443, report::kOutcomeConnected, 7};
  auto& tls = out.emplace_back(WithKind(report::kKindTlsHandshake, "handshake completed"));
  // Designated initialisers must follow the members' declared order, and any member left out is
  // value-initialised rather than filled.
  tls.tls_handshake = report::TLSHandshake{
      .address = "192.0.2.1",
      .port = 443,
      .completed = true,
      .version = "TLS 1.3",
      .cipher_suite = 0x1301,
      .cipher_suite_name = "TLS_AES_128_GCM_SHA256",
      .alpn = "h2",
      .server_name = "example.org",
      .client_certificate_requested = false,
      .leaf_fingerprint_sh_a256 = "ab12",
      .chain_complete = true,
      .name_covered = true,
      .chain = std::vector{Certificate("CN=example.org", false), Certificate("CN=Example Root", true)}};
  auto& store = out.emplace_back(WithKind(report::kKindTrustStore, "curl refuses the chain"));
  // The fix lists its command's placeholder alongside the command itself, so the two values must
  // name the same placeholder.
  store.trust_store =
      report::TrustStore{.runtime = "curl",
                         .instance = "/usr/bin/curl",
                         .architecture = "x86_64",
                         .store_path = "/etc/ssl/certs/ca-certificates.crt",
                         .store_form = report::kFormFile,
                         .backend = "openssl",
                         .defers_to = report::StoreRef{"system", "windows"},
                         .trust_anchor_count = 140,
                         .trusts_presented_chain = false,
                         .selected_by = std::vector<std::string>{"CURL_CA_BUNDLE"},
                         .trust_failure = report::kFailureUnknownAuthority,
                         .fix = report::Fix{"cat root.pem >> <store>", std::vector<std::string>{"<store>"},
                                            true, "sudo", "append"}};
  auto& authority = out.emplace_back(WithKind(report::kKindSigningAuthority, "signed by Example Root"));
  authority.signing_authority = report::SigningAuthority{"CN=Example Root",
                                                         "ab12",
                                                         report::kHeldBySomeStores,
                                                         std::vector<std::string>{"system"},
                                                         std::vector<std::string>{"curl"},
                                                         "caveat",
                                                         report::Inspection{"Inspector", "O"}};
  auto& stack = out.emplace_back(WithKind(report::kKindProxyStack, "curl uses the proxy"));
  // The same server is both the only entry of the list and the selected one, so the two written
  // forms can be compared directly.
  report::ProxyServer server{"https", "http", "proxy:8080", false};
  stack.proxy_stack =
      report::ProxyStack{"curl",      true,
                         "",          std::vector{server},
                         server,      "localhost",
                         true,        std::vector{report::ProxyBypassRule{"localhost", false}},
                         "",          report::kTristateNo,
                         {"a caveat"}};
  auto& divergence = out.emplace_back(WithKind(report::kKindStackDivergence, "stacks disagree"));
  divergence.stack_divergence = report::StackDivergence{"proxy", {"curl", "node"}};
  auto& pac = out.emplace_back(WithKind(report::kKindPacScript, "the script answers"));
  // One directive serves as both the sole parsed directive and the chosen one, as with the proxy
  // server above.
  report::PACDirective direct{"PROXY", "proxy:8080", true};
  pac.pac_script = report::PACScript{"http://wpad/wpad.dat",
                                     {"WinINET"},
                                     true,
                                     "",
                                     "answered",
                                     "PROXY proxy:8080",
                                     std::vector{direct},
                                     direct,
                                     std::vector<std::string>{"example.org"},
                                     {}};
  auto& challenge = out.emplace_back(WithKind(report::kKindProxyChallenge, "the proxy asks for credentials"));
  challenge.proxy_challenge = report::ProxyChallenge{"proxy:8080",
                                                     {"curl"},
                                                     true,
                                                     "",
                                                     "CONNECT example.org:443",
                                                     407,
                                                     {{"Negotiate", ""}, {"Basic", "corp"}},
                                                     false,
                                                     {}};
  return out;
}

// The other layers keep the passing status they are given and carry no findings; only layer 5
// fails, in agreement with the verdict.
inline report::Report Full() {
  report::Report r;
  r.tool = {"linkvetter", "0.3.0"};
  r.run.started_at = sys_days{2025y / January / 31} + 9h + 5min + 120ms;
  r.run.duration = 1500us;
  r.run.target = "https://example.org/";
  r.run.privilege_level = report::kPrivilegeUser;
  r.run.platform = {"linux", "amd64", report::kTristateYes};
  r.verdict = {status::kFail, "curl does not trust the chain.", layer::kL5, exitcode::kDiagnosis};
  auto all = Findings();
  // One layer per id from layer::All(), each passing with no findings; the indexed writes below
  // need at least six ids, since operator[] does not check bounds.
  for (const auto& id : layer::All())
    r.layers.push_back({id, status::kPass, {}, "", std::vector<report::Finding>{}});
  r.layers[0].findings = std::vector{all[0]};
  r.layers[1].findings = std::vector{all[1]};
  // The proxy stack, stack divergence, PAC script and proxy challenge findings all sit together on
  // layer 2.
  r.layers[2].findings = std::vector{all[6], all[7], all[8], all[9]};
  r.layers[3].findings = std::vector{all[2]};
  r.layers[4].findings = std::vector{all[3]};
  // Layer 5 is replaced whole, so its id is set explicitly to layer::kL5, the same layer the
  // verdict names, with the trust store and signing authority findings.
  r.layers[5] = {layer::kL5, status::kFail, {}, "curl refuses", std::vector{all[4], all[5]}};
  // The single note is a skip with a timeout status that points at the proxy stack's server list
  // under layer::kL2.
  r.notes.push_back(
      {report::kNoteSkipped, layer::kL2, "proxy_stack.servers[]", status::kTimeout, "took too long"});
  return r;
}

}  // namespace lv::render::fixture
