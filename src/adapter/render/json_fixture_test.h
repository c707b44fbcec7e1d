// A report that carries every finding kind with every field filled, for the encoder's tests and
// its benchmark.
#pragma once

#include <chrono>

#include "core/report/model.h"

namespace lv::render::fixture {

using namespace std::chrono;
using namespace std::chrono_literals;

inline report::Finding withKind(const report::FindingKind& kind, std::string summary) {
  return report::Finding{.Kind = kind, .Summary = std::move(summary), .Source = report::SourceDetected};
}

inline report::Certificate certificate(std::string subject, bool ca) {
  return report::Certificate{
      .Subject = subject,
      .Issuer = "CN=Example Root",
      .DNSNames = ca ? std::vector<std::string>{} : std::vector<std::string>{"example.org"},
      .NotBefore = sys_days{2025y / January / 31} + 9h + 5min,
      .NotAfter = sys_days{2026y / March / 1},
      .FingerprintSHA256 = "ab12",
      .IsCA = ca,
      .SelfSigned = ca};
}

inline std::vector<report::Finding> findings() {
  std::vector<report::Finding> out;
  auto& env = out.emplace_back(withKind(report::KindEnvironmentVariable, "HTTPS_PROXY is set"));
  env.EnvironmentVariable = report::EnvironmentVariable{"HTTPS_PROXY", "http://proxy:8080", true, false};
  auto& dns = out.emplace_back(withKind(report::KindNameResolution, "example.org resolves"));
  dns.NameResolution = report::NameResolution{"example.org",       report::ViewDirect, "192.0.2.53",  "A",
                                              "NOERROR",           report::NoAnswer{}, {"192.0.2.1"}, 12,
                                              report::Divergence{}};
  auto& tcp = out.emplace_back(withKind(report::KindTCPConnect, "192.0.2.1 accepts"));
  tcp.TCPConnect = report::TCPConnect{"192.0.2.1", 443, report::OutcomeConnected, 7};
  auto& tls = out.emplace_back(withKind(report::KindTLSHandshake, "handshake completed"));
  tls.TLSHandshake = report::TLSHandshake{
      .Address = "192.0.2.1",
      .Port = 443,
      .Completed = true,
      .Version = "TLS 1.3",
      .CipherSuite = 0x1301,
      .CipherSuiteName = "TLS_AES_128_GCM_SHA256",
      .ALPN = "h2",
      .ServerName = "example.org",
      .ClientCertificateRequested = false,
      .LeafFingerprintSHA256 = "ab12",
      .ChainComplete = true,
      .NameCovered = true,
      .Chain = std::vector{certificate("CN=example.org", false), certificate("CN=Example Root", true)}};
  auto& store = out.emplace_back(withKind(report::KindTrustStore, "curl refuses the chain"));
  store.TrustStore =
      report::TrustStore{.Runtime = "curl",
                         .Instance = "/usr/bin/curl",
                         .Architecture = "x86_64",
                         .StorePath = "/etc/ssl/certs/ca-certificates.crt",
                         .StoreForm = report::FormFile,
                         .Backend = "openssl",
                         .DefersTo = report::StoreRef{"system", "windows"},
                         .TrustAnchorCount = 140,
                         .TrustsPresentedChain = false,
                         .SelectedBy = std::vector<std::string>{"CURL_CA_BUNDLE"},
                         .TrustFailure = report::FailureUnknownAuthority,
                         .Fix = report::Fix{"cat root.pem >> <store>", std::vector<std::string>{"<store>"},
                                            true, "sudo", "append"}};
  auto& authority = out.emplace_back(withKind(report::KindSigningAuthority, "signed by Example Root"));
  authority.SigningAuthority = report::SigningAuthority{"CN=Example Root",
                                                        "ab12",
                                                        report::HeldBySomeStores,
                                                        std::vector<std::string>{"system"},
                                                        std::vector<std::string>{"curl"},
                                                        "caveat",
                                                        report::Inspection{"Inspector", "O"}};
  auto& stack = out.emplace_back(withKind(report::KindProxyStack, "curl uses the proxy"));
  report::ProxyServer server{"https", "http", "proxy:8080", false};
  stack.ProxyStack = report::ProxyStack{"curl",      true,
                                        "",          std::vector{server},
                                        server,      "localhost",
                                        true,        std::vector{report::ProxyBypassRule{"localhost", false}},
                                        "",          report::TristateNo,
                                        {"a caveat"}};
  auto& divergence = out.emplace_back(withKind(report::KindStackDivergence, "stacks disagree"));
  divergence.StackDivergence = report::StackDivergence{"proxy", {"curl", "node"}};
  auto& pac = out.emplace_back(withKind(report::KindPACScript, "the script answers"));
  report::PACDirective direct{"PROXY", "proxy:8080", true};
  pac.PACScript = report::PACScript{"http://wpad/wpad.dat",
                                    {"WinINET"},
                                    true,
                                    "",
                                    "answered",
                                    "PROXY proxy:8080",
                                    std::vector{direct},
                                    direct,
                                    std::vector<std::string>{"example.org"},
                                    {}};
  auto& challenge = out.emplace_back(withKind(report::KindProxyChallenge, "the proxy asks for credentials"));
  challenge.ProxyChallenge = report::ProxyChallenge{"proxy:8080",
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

inline report::Report full() {
  report::Report r;
  r.Tool = {"linkvetter", "0.3.0"};
  r.Run.StartedAt = sys_days{2025y / January / 31} + 9h + 5min + 120ms;
  r.Run.Duration = 1500us;
  r.Run.Target = "https://example.org/";
  r.Run.PrivilegeLevel = report::PrivilegeUser;
  r.Run.Platform = {"linux", "amd64", report::TristateYes};
  r.Verdict = {status::FAIL, "curl does not trust the chain.", layer::L5, exitcode::DIAGNOSIS};
  auto all = findings();
  for (const auto& id : layer::All())
    r.Layers.push_back({id, status::PASS, {}, "", std::vector<report::Finding>{}});
  r.Layers[0].Findings = std::vector{all[0]};
  r.Layers[1].Findings = std::vector{all[1]};
  r.Layers[2].Findings = std::vector{all[6], all[7], all[8], all[9]};
  r.Layers[3].Findings = std::vector{all[2]};
  r.Layers[4].Findings = std::vector{all[3]};
  r.Layers[5] = {layer::L5, status::FAIL, {}, "curl refuses", std::vector{all[4], all[5]}};
  r.Notes.push_back(
      {report::NoteSkipped, layer::L2, "proxy_stack.servers[]", status::Timeout, "took too long"});
  return r;
}

}  // namespace lv::render::fixture
