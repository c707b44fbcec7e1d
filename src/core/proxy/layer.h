// Layer L2: which proxy a program on this machine would use for the target, read from every place
// that holds proxy settings, with each place's exception list judged under the readings that apply
// to it, the automatic configuration scripts those places name, and whether a proxy wants
// credentials.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "core/pac/result.h"
#include "core/proxy/decide.h"
#include "core/proxy/lens.h"
#include "core/report/finding.h"
#include "core/status/status.h"

namespace lv::proxy {

// What fetching and evaluating one script for the target came to.
struct ScriptAnswer {
  bool Fetched = false;
  std::string Detail;  // why not, when not fetched
  pac::Result Result;
};

// One proxy the target would go through, to be asked whether it wants credentials.
struct Endpoint {
  std::string Address;    // host and port
  std::string Query;      // "connect" or "absolute_form"
  std::string Authority;  // host and port of the target, as put in the question
  std::vector<std::string> NamedBy;
  bool CarriedCredentials = false;
  std::string Skip;  // why it is not asked; empty when it is

  bool operator==(const Endpoint&) const = default;
};

struct ChallengeRequest {
  std::string Endpoint;
  std::string Query;
  std::string Authority;
};

struct ChallengeAnswer {
  bool Asked = false;
  std::string Detail;
  int Status = 0;
  std::vector<report::ProxyAuthScheme> Schemes;
  std::string Unreached;  // "refused", "silent", or empty
};

using LensesPort = std::function<std::vector<Lens>(const Context&)>;
using EvaluatePort = std::function<ScriptAnswer(const Context&, const std::string& url)>;
using ChallengePort = std::function<ChallengeAnswer(const Context&, const ChallengeRequest&)>;

struct Input {
  LensesPort Lenses;  // every place, the environment first
  proxy::Target Target;
  EvaluatePort Evaluate;  // may be absent
  std::string ScriptURL;  // given on the command line, or empty
  ChallengePort Challenge;  // may be absent
};

// One script this run asks, kept once per address.
struct Script {
  std::string url;  // without user name and password
  std::vector<std::string> namedBy;
  bool carried = false;
  ScriptAnswer answer;
};

struct Reading {
  std::vector<std::string> Scripts;  // every script address, for the allowed targets

  bool read = false;
  std::vector<Lens> lenses;
  std::vector<Script> scripts;
  std::string failure;
};

struct Result {
  status::Status Status;
  status::Reason Reason;
  std::string Detail;
  std::vector<report::Finding> Findings;
  std::vector<Endpoint> Endpoints;

  // The addresses of the endpoints that will be asked.
  std::vector<std::string> Dialable() const;
};

// How the places compare.
inline constexpr std::string_view kAgree = "agree";
inline constexpr std::string_view kAgreeDirect = "agree_direct";
inline constexpr std::string_view kOneSided = "one_sided";
inline constexpr std::string_view kConflicting = "conflicting";
inline constexpr std::string_view kUnreadable = "unreadable";
std::string_view DivergenceMeaning(std::string_view divergence);

struct Comparison {
  std::string Divergence;
  bool Compared = false;
};

Reading Read(const Context& ctx, const Input& in);
Result Ask(const Context& ctx, const Input& in, const Reading& reading);
Comparison Compare(const std::vector<Lens>& lenses);
Result Challenge(const Context& ctx, const Input& in, Result result);

// The address with any user name and password taken out of its authority, and whether it had any.
std::pair<std::string, bool> WithoutCredentials(std::string_view address);

}  // namespace lv::proxy
