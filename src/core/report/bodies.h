// The finding bodies: one record per finding kind, and the records they hold.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/report/vocabulary.h"

namespace lv::report {

// Certificates may carry dates far outside what a nanosecond clock can hold (99991231235959Z
// marks "no expiry"), so their dates are kept in whole seconds.
using CertificateTime = std::chrono::sys_seconds;

// A list whose absence is an answer of its own, different from an empty list.
template <class T>
using OptionalList = std::optional<std::vector<T>>;

struct EnvironmentVariable {
  std::string Name;
  std::string Value;  // as read, after masking
  bool Set = false;   // exists in the environment, even if empty
  bool CarriedCredentials = false;
};

struct NameResolution {
  std::string Name;
  ResolutionView View;
  std::string Resolver;       // direct view only
  std::string QueryType;      // direct view only
  std::string ResponseCode;   // direct view only
  report::NoAnswer NoAnswer;  // empty unless nothing at all came back
  std::vector<std::string> Addresses;
  std::int64_t DurationMS = 0;
  report::Divergence Divergence;  // system-view rows only
};

struct TCPConnect {
  std::string Address;  // an IP literal, never a name
  std::int64_t Port = 0;
  ConnectOutcome Outcome;
  std::int64_t DurationMS = 0;  // zero for attempts never made
};

struct Certificate {
  std::string Subject;
  std::string Issuer;
  std::vector<std::string> DNSNames;
  CertificateTime NotBefore{};
  CertificateTime NotAfter{};
  std::string FingerprintSHA256;
  bool IsCA = false;
  bool SelfSigned = false;
};

struct TLSHandshake {
  std::string Address;
  std::int64_t Port = 0;
  bool Completed = false;
  std::string NotCompleted;
  std::string Version;
  std::uint16_t CipherSuite = 0;
  std::string CipherSuiteName;
  std::string ALPN;
  std::string ServerName;
  bool ClientCertificateRequested = false;
  std::string LeafFingerprintSHA256;
  bool ChainComplete = false;
  std::optional<bool> MatchesFirstAddress;  // absent on the row that carries the chain
  std::optional<bool> NameCovered;          // absent when nothing was presented
  OptionalList<Certificate> Chain;          // leaf first; only on the first address's row
};

struct StoreRef {
  std::string Runtime;
  std::string Instance;
};

struct Fix {
  std::string Command;
  OptionalList<std::string> Placeholders;  // empty: ready to paste; absent: not allowed
  bool RequiresElevation = false;
  std::string Elevation;
  std::string Caveat;
};

struct TrustStore {
  std::string Runtime;
  std::string Instance;
  std::string Variant;  // pip only: "truststore" or "certifi"
  std::string Architecture;
  std::string StorePath;
  report::StoreForm StoreForm;
  std::string Backend;
  std::optional<StoreRef> DefersTo;
  std::int64_t TrustAnchorCount = 0;
  std::int64_t UnreadableCount = 0;
  std::optional<bool> TrustsPresentedChain;  // absent: not assessed
  std::string NotAssessed;
  OptionalList<std::string> SelectedBy;  // empty: nothing selects it; absent: not an answer
  report::TrustFailure TrustFailure;
  std::string RefusalDetail;
  bool PlatformListCloses = false;
  report::FileEnd FileEnd = report::FileEnd::kUnknown;
  std::optional<report::Fix> Fix;
};

struct Inspection {
  std::string Product;
  std::string MatchedAttribute;
};

struct SigningAuthority {
  std::string Issuer;
  std::string LeafFingerprint;
  AnchorHolding HeldBy;
  OptionalList<std::string> TrustingStores;
  OptionalList<std::string> RefusingStores;
  std::string Caveat;
  std::optional<report::Inspection> Inspection;
};

struct ProxyServer {
  std::string Protocol;
  std::string Scheme;
  std::string Address;  // host and port
  bool CarriedCredentials = false;
};

struct ProxyBypassRule {
  std::string Rule;
  bool Bypasses = false;
};

struct ProxyStack {
  std::string Stack;
  bool Read = false;
  std::string Detail;
  OptionalList<ProxyServer> Servers;
  std::optional<ProxyServer> Selected;
  std::string Bypass;
  bool BypassSet = false;
  OptionalList<ProxyBypassRule> BypassRules;
  std::string PACURL;
  Tristate AutoDetect;
  std::vector<std::string> Caveats;
};

struct StackDivergence {
  std::string Class;
  std::vector<std::string> Stacks;
};

struct PACDirective {
  std::string Kind;
  std::string Endpoint;
  bool Recognised = false;
};

struct PACScript {
  std::string URL;
  std::vector<std::string> NamedBy;
  bool Fetched = false;
  std::string Detail;
  std::string Outcome;
  std::string Answer;
  OptionalList<PACDirective> Directives;
  std::optional<PACDirective> Selected;
  OptionalList<std::string> Asked;
  std::vector<std::string> Caveats;
};

struct ProxyAuthScheme {
  std::string Scheme;
  std::string Realm;
};

struct ProxyChallenge {
  std::string Endpoint;
  std::vector<std::string> NamedBy;
  bool Asked = false;
  std::string Detail;
  std::string Query;
  std::int64_t Status = 0;
  std::vector<ProxyAuthScheme> Schemes;
  bool CarriedCredentials = false;
  std::vector<std::string> Caveats;
};

}  // namespace lv::report
