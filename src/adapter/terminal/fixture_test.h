// A report that carries every finding kind and every attachment, for page tests.
#pragma once

#include <chrono>

#include "core/report/model.h"

namespace lv::terminal::fixture {

using namespace report;
using namespace std::chrono;
using namespace std::chrono_literals;

inline Finding variable(std::string name, std::string summary, const Source& source, bool set,
                        std::string value = "") {
  Finding f{.Kind = KindEnvironmentVariable, .Summary = std::move(summary), .Source = source};
  f.EnvironmentVariable = EnvironmentVariable{.Name = std::move(name), .Value = std::move(value), .Set = set};
  return f;
}

inline Finding unsetVariable(const std::string& name) {
  return variable(name, name + " is not set", SourceDefault, false);
}

inline LayerResult contextLayer() {
  return LayerResult{
      .ID = layer::L0,
      .Status = status::WARN,
      .Detail = "HTTPS_PROXY carries credentials, which every program on this machine sends to the proxy.",
      .Findings = std::vector<Finding>{
          variable("HTTPS_PROXY", "HTTPS_PROXY names a proxy with credentials", SourceDetected, true,
                   "http://***@proxy.corp.example:8080"),
          unsetVariable("HTTP_PROXY"),
          variable("SSL_CERT_FILE", "SSL_CERT_FILE is set but empty", SourceDetected, true, ""),
          unsetVariable("NO_PROXY"),
          variable("CURL_CA_BUNDLE", "CURL_CA_BUNDLE is not set", SourceDetected, false),
          unsetVariable("REQUESTS_CA_BUNDLE"),
      }};
}

inline LayerResult resolutionLayer() {
  Finding system{
      .Kind = KindNameResolution, .Summary = "the system resolves the name", .Source = SourceDetected};
  system.NameResolution = NameResolution{.Name = "portal.corp.example",
                                         .View = ViewSystem,
                                         .Addresses = {"192.0.2.10", "2001:db8::10"},
                                         .DurationMS = 14,
                                         .Divergence = DivergenceAgree};
  Finding direct{.Kind = KindNameResolution, .Summary = "10.0.0.53 answers", .Source = SourceDetected};
  direct.NameResolution = NameResolution{.Name = "portal.corp.example",
                                         .View = ViewDirect,
                                         .Resolver = "10.0.0.53",
                                         .QueryType = "A",
                                         .ResponseCode = "NOERROR",
                                         .Addresses = {"192.0.2.10"},
                                         .DurationMS = 9};
  return LayerResult{
      .ID = layer::L1, .Status = status::PASS, .Findings = std::vector<Finding>{system, direct}};
}

inline LayerResult proxyLayer() {
  Finding stack{.Kind = KindProxyStack, .Summary = "curl reads HTTPS_PROXY", .Source = SourceConfigured};
  stack.ProxyStack = ProxyStack{
      .Stack = "curl",
      .Read = true,
      .Selected = ProxyServer{.Protocol = "http", .Address = "proxy.corp.example:8080"},
      .BypassRules = std::vector<ProxyBypassRule>{{"localhost", true}, {".corp.example", false}},
      .Caveats = {
          "curl matches NO_PROXY entries as domain suffixes, so \".corp.example\" also covers the target."}};
  Finding divergence{
      .Kind = KindStackDivergence, .Summary = "programs disagree on the proxy", .Source = SourceDerived};
  divergence.StackDivergence = StackDivergence{.Class = "proxy_vs_direct", .Stacks = {"curl", "winhttp"}};
  Finding pac{.Kind = KindPACScript, .Summary = "the PAC script chooses a proxy", .Source = SourceDetected};
  pac.PACScript = PACScript{.URL = "http://wpad.corp.example/wpad.dat",
                            .Fetched = true,
                            .Selected = PACDirective{.Kind = "PROXY", .Endpoint = "proxy.corp.example:8080"},
                            .Asked = std::vector<std::string>{"portal.corp.example", "wpad.corp.example"},
                            .Caveats = {"the script calls isInNet, which resolves the name first"}};
  Finding challenge{
      .Kind = KindProxyChallenge, .Summary = "the proxy asks for credentials", .Source = SourceDetected};
  challenge.ProxyChallenge =
      ProxyChallenge{.Endpoint = "proxy.corp.example:8080",
                     .Asked = true,
                     .Status = 407,
                     .Schemes = {{"Negotiate", ""}, {"NTLM", ""}, {"Basic", "CORP"}},
                     .Caveats = {"Basic sends the password readable to anyone on the path."}};
  return LayerResult{.ID = layer::L2,
                     .Status = status::WARN,
                     .Detail = "curl and WinHTTP choose different ways to the target.",
                     .Findings = std::vector<Finding>{stack, divergence, pac, challenge}};
}

inline LayerResult tcpLayer() {
  Finding reached{.Kind = KindTCPConnect, .Summary = "192.0.2.10 accepts", .Source = SourceDetected};
  reached.TCPConnect =
      TCPConnect{.Address = "192.0.2.10", .Port = 443, .Outcome = OutcomeConnected, .DurationMS = 21};
  Finding skipped{.Kind = KindTCPConnect, .Summary = "2001:db8::10 was not tried", .Source = SourceDetected};
  skipped.TCPConnect = TCPConnect{.Address = "2001:db8::10", .Port = 443, .Outcome = OutcomeNotAttempted};
  return LayerResult{.ID = layer::L3,
                     .Status = status::UNKNOWN,
                     .Reason = status::Timeout,
                     .Detail = "one address did not answer within the limit\tof 10 s.",
                     .Findings = std::vector<Finding>{reached, skipped}};
}

inline Certificate certificate(std::string subject, std::string issuer, std::vector<std::string> names,
                               bool ca, char digit) {
  return Certificate{.Subject = std::move(subject),
                     .Issuer = std::move(issuer),
                     .DNSNames = std::move(names),
                     .NotBefore = sys_days{2024y / 3 / 1} + 8h,
                     .NotAfter = sys_days{2026y / 3 / 1} + 8h + 30s,
                     .FingerprintSHA256 = std::string(64, digit),
                     .IsCA = ca};
}

inline LayerResult tlsLayer() {
  Finding first{
      .Kind = KindTLSHandshake, .Summary = "192.0.2.10 completes the handshake", .Source = SourceDetected};
  first.TLSHandshake =
      TLSHandshake{.Address = "192.0.2.10",
                   .Port = 443,
                   .Completed = true,
                   .Version = "TLS 1.3",
                   .CipherSuite = 0x1302,
                   .CipherSuiteName = "TLS_AES_256_GCM_SHA384",
                   .ALPN = "h2",
                   .Chain = std::vector<Certificate>{
                       certificate("CN=portal.corp.example", "CN=Corp Inspection CA, O=Zscaler Inc.",
                                   {"portal.corp.example", "portal-eu.corp.example", "portal-us.corp.example",
                                    "portal-ap.corp.example", "status.corp.example"},
                                   false, 'a'),
                       certificate("", "CN=Corp Inspection CA, O=Zscaler Inc.", {}, false, 'b'),
                       certificate("CN=Corp Inspection CA, O=Zscaler Inc.",
                                   "CN=Corp Inspection CA, O=Zscaler Inc.", {}, true, 'c'),
                   }};
  Finding failed{
      .Kind = KindTLSHandshake, .Summary = "198.51.100.7 ends the handshake", .Source = SourceDetected};
  failed.TLSHandshake = TLSHandshake{.Address = "198.51.100.7",
                                     .Port = 443,
                                     .Completed = false,
                                     .NotCompleted = "reset",
                                     .Version = "TLS 1.2"};
  return LayerResult{.ID = layer::L4,
                     .Status = status::WARN,
                     .Detail = "the chain was re-signed on the way by Zscaler.",
                     .Findings = std::vector<Finding>{first, failed}};
}

inline LayerResult trustLayer() {
  Finding refusing{
      .Kind = KindTrustStore, .Summary = "Python 3.12 certifi refuses the chain", .Source = SourceDetected};
  refusing.TrustStore = TrustStore{
      .Runtime = "python",
      .Instance = "C:\\Python312",
      .Variant = "certifi",
      .TrustsPresentedChain = false,
      .TrustFailure = FailureUnknownAuthority,
      .Fix =
          Fix{.Command = "python -m pip config set global.cert \"C:\\ProgramData\\corp\\<bundle>.pem\"",
              .Placeholders = std::vector<std::string>{"<bundle>", "<store>"},
              .RequiresElevation = true,
              .Elevation =
                  "pip's global configuration lives under ProgramData, which only administrators may change.",
              .Caveat = "pip then stops reading certifi for every project on this machine."}};
  Finding trusting{.Kind = KindTrustStore, .Summary = "curl 8.5 trusts the chain", .Source = SourceDetected};
  trusting.TrustStore = TrustStore{
      .Runtime = "curl", .Instance = "C:\\Windows\\System32\\curl.exe", .TrustsPresentedChain = true};
  Finding authority{
      .Kind = KindSigningAuthority, .Summary = "Corp Inspection CA signed the leaf", .Source = SourceDerived};
  authority.SigningAuthority =
      SigningAuthority{.Issuer = "CN=Corp Inspection CA, O=Zscaler Inc.",
                       .LeafFingerprint = std::string(64, 'a'),
                       .HeldBy = HeldBySomeStores,
                       .TrustingStores = std::vector<std::string>{"windows", "curl"},
                       .RefusingStores = std::vector<std::string>{"python certifi"},
                       .Caveat =
                           "this authority's name matches a known inspection product; ask the network team "
                           "before trusting it.",
                       .Inspection = Inspection{.Product = "Zscaler", .MatchedAttribute = "O"}};
  return LayerResult{.ID = layer::L5,
                     .Status = status::FAIL,
                     .Detail = "Python 3.12 certifi does not trust the chain that the server presented.",
                     .Findings = std::vector<Finding>{refusing, trusting, authority}};
}

inline Report Full() {
  Report r;
  r.Tool = Tool{.Name = "linkvetter", .Version = "0.3.0"};
  r.Run = Run{.StartedAt = sys_days{2025y / 1 / 31} + 9h + 5min + 250ms,
              .Duration = 2min + 3s + 456789us,
              .Target = "https://portal.corp.example/login",
              .PrivilegeLevel = PrivilegeUser,
              .Platform = Platform{.OS = "windows", .Arch = "amd64"}};
  r.Verdict =
      Verdict{.Status = status::FAIL,
              .Sentence =
                  "Python 3.12 certifi does not trust the chain that the server presented, and the chain was "
                  "re-signed on the way by Zscaler; 1 layer failed, 3 warned and 1 could not be assessed.",
              .Layer = layer::L5,
              .ExitCode = exitcode::DIAGNOSIS};
  r.Layers = {contextLayer(), resolutionLayer(), proxyLayer(), tcpLayer(), tlsLayer(), trustLayer()};
  r.Notes = {
      Note{.Kind = NoteReduced,
           .Layer = layer::L1,
           .Field = "findings[].addresses",
           .Reason = status::LimitExceeded,
           .Detail = "only the first 16 addresses of each answer are listed."},
      Note{.Kind = NoteNotImplemented,
           .Detail = "the JVM's own proxy selector is not read on this platform."},
  };
  return r;
}

}  // namespace lv::terminal::fixture
