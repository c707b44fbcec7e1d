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
  std::string name;
  std::string value;  // as read, after masking
  bool set = false;   // exists in the environment, even if empty
  bool carried_credentials = false;
};

struct NameResolution {
  std::string name;
  ResolutionView view;
  std::string resolver;        // direct view only
  std::string query_type;      // direct view only
  std::string response_code;   // direct view only
  report::NoAnswer no_answer;  // empty unless nothing at all came back
  std::vector<std::string> addresses;
  std::int64_t duration_ms = 0;
  report::Divergence divergence;  // system-view rows only
};

struct TCPConnect {
  std::string address;  // an IP literal, never a name
  std::int64_t port = 0;
  ConnectOutcome outcome;
  std::int64_t duration_ms = 0;  // zero for attempts never made
};

struct Certificate {
  std::string subject;
  std::string issuer;
  std::vector<std::string> dns_names;
  CertificateTime not_before{};
  CertificateTime not_after{};
  std::string fingerprint_sh_a256;
  bool is_ca = false;
  bool self_signed = false;
};

struct TLSHandshake {
  std::string address;
  std::int64_t port = 0;
  bool completed = false;
  std::string not_completed;
  std::string version;
  std::uint16_t cipher_suite = 0;
  std::string cipher_suite_name;
  std::string alpn;
  std::string server_name;
  bool client_certificate_requested = false;
  std::string leaf_fingerprint_sh_a256;
  bool chain_complete = false;
  std::optional<bool> matches_first_address;  // absent on the row that carries the chain
  std::optional<bool> name_covered;           // absent when nothing was presented
  OptionalList<Certificate> chain;            // leaf first; only on the first address's row
};

struct StoreRef {
  std::string runtime;
  std::string instance;
};

struct Fix {
  std::string command;
  OptionalList<std::string> placeholders;  // empty: ready to paste; absent: not allowed
  bool requires_elevation = false;
  std::string elevation;
  std::string caveat;
};

struct TrustStore {
  std::string runtime;
  std::string instance;
  std::string variant;  // pip only: "truststore" or "certifi"
  std::string architecture;
  std::string store_path;
  report::StoreForm store_form;
  std::string backend;
  std::optional<StoreRef> defers_to;
  std::int64_t trust_anchor_count = 0;
  std::int64_t unreadable_count = 0;
  std::optional<bool> trusts_presented_chain;  // absent: not assessed
  std::string not_assessed;
  OptionalList<std::string> selected_by;  // empty: nothing selects it; absent: not an answer
  report::TrustFailure trust_failure;
  std::string refusal_detail;
  bool platform_list_closes = false;
  report::FileEnd file_end = report::FileEnd::kUnknown;
  std::optional<report::Fix> fix;
};

struct Inspection {
  std::string product;
  std::string matched_attribute;
};

struct SigningAuthority {
  std::string issuer;
  std::string leaf_fingerprint;
  AnchorHolding held_by;
  OptionalList<std::string> trusting_stores;
  OptionalList<std::string> refusing_stores;
  std::string caveat;
  std::optional<report::Inspection> inspection;
};

struct ProxyServer {
  std::string protocol;
  std::string scheme;
  std::string address;  // host and port
  bool carried_credentials = false;
};

struct ProxyBypassRule {
  std::string rule;
  bool bypasses = false;
};

struct ProxyStack {
  std::string stack;
  bool read = false;
  std::string detail;
  OptionalList<ProxyServer> servers;
  std::optional<ProxyServer> selected;
  std::string bypass;
  bool bypass_set = false;
  OptionalList<ProxyBypassRule> bypass_rules;
  std::string pacurl;
  Tristate auto_detect;
  std::vector<std::string> caveats;
};

struct StackDivergence {
  std::string divergence_class;
  std::vector<std::string> stacks;
};

struct PACDirective {
  std::string kind;
  std::string endpoint;
  bool recognised = false;
};

struct PACScript {
  std::string url;
  std::vector<std::string> named_by;
  bool fetched = false;
  std::string detail;
  std::string outcome;
  std::string answer;
  OptionalList<PACDirective> directives;
  std::optional<PACDirective> selected;
  OptionalList<std::string> asked;
  std::vector<std::string> caveats;
};

struct ProxyAuthScheme {
  std::string scheme;
  std::string realm;
};

struct ProxyChallenge {
  std::string endpoint;
  std::vector<std::string> named_by;
  bool asked = false;
  std::string detail;
  std::string query;
  std::int64_t status = 0;
  std::vector<ProxyAuthScheme> schemes;
  bool carried_credentials = false;
  std::vector<std::string> caveats;
};

}  // namespace lv::report
