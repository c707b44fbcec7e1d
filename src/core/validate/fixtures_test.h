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

inline Finding soundEnvironment() {
  Finding f{
      .Kind = KindEnvironmentVariable, .Summary = "HTTPS_PROXY names a proxy", .Source = SourceDetected};
  f.EnvironmentVariable =
      EnvironmentVariable{.Name = "HTTPS_PROXY", .Value = "http://proxy:8080", .Set = true};
  return f;
}

// A direct query that got an answer.
inline Finding soundResolution() {
  Finding f{.Kind = KindNameResolution, .Summary = "the resolver answered", .Source = SourceDetected};
  f.NameResolution = NameResolution{.Name = "example.test",
                                    .View = ViewDirect,
                                    .Resolver = "192.0.2.53",
                                    .QueryType = "A",
                                    .ResponseCode = "NOERROR",
                                    .Addresses = {"192.0.2.10"},
                                    .DurationMS = 12};
  return f;
}

inline Finding soundConnect() {
  Finding f{.Kind = KindTCPConnect, .Summary = "connected", .Source = SourceDetected};
  f.TCPConnect =
      TCPConnect{.Address = "192.0.2.10", .Port = 443, .Outcome = OutcomeConnected, .DurationMS = 20};
  return f;
}

// The first address's row, carrying the chain.
inline Finding soundHandshake() {
  Finding f{.Kind = KindTLSHandshake, .Summary = "handshake completed", .Source = SourceDetected};
  f.TLSHandshake = TLSHandshake{.Address = "192.0.2.10",
                                .Port = 443,
                                .Completed = true,
                                .Version = "TLS 1.3",
                                .CipherSuite = 0x1301,
                                .LeafFingerprintSHA256 = "aa",
                                .ChainComplete = true,
                                .NameCovered = true};
  f.TLSHandshake->Chain = std::vector<Certificate>{{.Issuer = "CN=Corp CA", .FingerprintSHA256 = "aa"},
                                                   {.Issuer = "CN=Corp Root", .FingerprintSHA256 = "bb"}};
  return f;
}

// A file store that refused the chain for an unknown authority, with the import that fixes it.
inline Finding soundTrustStore() {
  Finding f{.Kind = KindTrustStore, .Summary = "curl refuses the chain", .Source = SourceDetected};
  f.TrustStore = TrustStore{.Runtime = "curl",
                            .Instance = "C:/curl/bin/curl.exe",
                            .StorePath = "C:/curl/bin/curl-ca-bundle.crt",
                            .StoreForm = FormFile,
                            .TrustAnchorCount = 140,
                            .TrustsPresentedChain = false,
                            .SelectedBy = std::vector<std::string>{},
                            .TrustFailure = FailureUnknownAuthority,
                            .RefusalDetail = "unable to get local issuer certificate"};
  f.TrustStore->Fix = Fix{.Command = "type <anchor.pem> >> C:/curl/bin/curl-ca-bundle.crt",
                          .Placeholders = std::vector<std::string>{"<anchor.pem>"}};
  return f;
}

inline Finding soundAuthority() {
  Finding f{.Kind = KindSigningAuthority, .Summary = "signed by CN=Corp Root", .Source = SourceDerived};
  f.SigningAuthority = SigningAuthority{.Issuer = "CN=Corp Root",
                                        .LeafFingerprint = "aa",
                                        .HeldBy = HeldBySomeStores,
                                        .TrustingStores = std::vector<std::string>{"system-store"},
                                        .RefusingStores = std::vector<std::string>{"curl"},
                                        .Caveat = "an organisation's own authority looks the same"};
  return f;
}

inline Finding soundProxyStack() {
  const ProxyServer proxy{.Protocol = "https", .Scheme = "http", .Address = "proxy:8080"};
  Finding f{.Kind = KindProxyStack, .Summary = "WinHTTP names a proxy", .Source = SourceConfigured};
  f.ProxyStack =
      ProxyStack{.Stack = "winhttp",
                 .Read = true,
                 .Servers = std::vector<ProxyServer>{proxy},
                 .Selected = proxy,
                 .Bypass = "<local>",
                 .BypassSet = true,
                 .BypassRules = std::vector<ProxyBypassRule>{{.Rule = "winhttp", .Bypasses = false}}};
  return f;
}

inline Finding soundDivergence() {
  Finding f{.Kind = KindStackDivergence, .Summary = "the places disagree", .Source = SourceDerived};
  f.StackDivergence = StackDivergence{.Class = "disagree", .Stacks = {"winhttp", "wininet"}};
  return f;
}

inline Finding soundPACScript() {
  const PACDirective proxy{.Kind = "PROXY", .Endpoint = "proxy:8080", .Recognised = true};
  Finding f{.Kind = KindPACScript, .Summary = "the script answers PROXY", .Source = SourceConfigured};
  f.PACScript = PACScript{.URL = "http://wpad.example.test/wpad.dat",
                          .NamedBy = {"wininet"},
                          .Fetched = true,
                          .Outcome = "answered",
                          .Answer = "PROXY proxy:8080",
                          .Directives = std::vector<PACDirective>{proxy},
                          .Selected = proxy};
  return f;
}

inline Finding soundChallenge() {
  Finding f{.Kind = KindProxyChallenge, .Summary = "the proxy wants credentials", .Source = SourceDetected};
  f.ProxyChallenge = ProxyChallenge{.Endpoint = "proxy:8080",
                                    .NamedBy = {"HTTPS_PROXY"},
                                    .Asked = true,
                                    .Query = "CONNECT example.test:443",
                                    .Status = 407,
                                    .Schemes = {{.Scheme = "Negotiate"}}};
  return f;
}

// One sound finding per kind, in the order of the kinds.
inline std::vector<Finding> soundFindings() {
  return {soundEnvironment(), soundResolution(), soundConnect(),    soundHandshake(), soundTrustStore(),
          soundAuthority(),   soundProxyStack(), soundDivergence(), soundPACScript(), soundChallenge()};
}

// One edit of a sound finding and the sentence it must draw (empty: the edit keeps every rule).
template <class Body>
struct BreachCase {
  std::function<void(Finding&, Body&)> edit;
  std::string want;
};

// Each case starts from sound; the sound finding itself must keep every rule.
template <class Body>
void expectBreaches(const Finding& sound, std::optional<Body> Finding::*body,
                    const std::vector<BreachCase<Body>>& cases) {
  ASSERT_EQ(Breach(sound), "");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Finding f = sound;
    cases[i].edit(f, *(f.*body));
    EXPECT_EQ(Breach(f), cases[i].want) << "case " << i;
  }
}

}  // namespace lv::validate
