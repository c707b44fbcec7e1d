// Layer L2: which proxy a program on this machine would use for the target, read from every place
// that holds proxy settings, with each place's exception list judged under the readings that apply
// to it, the automatic configuration scripts those places name, and whether a proxy wants
// credentials.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "core/pac/result.h"
#include "core/proxy/decide.h"
#include "core/proxy/lens.h"
#include "core/report/answer.h"
#include "core/report/finding.h"
#include "core/status/status.h"

namespace lv::proxy {

// What fetching and evaluating one script for the target came to.
struct ScriptAnswer {
  bool fetched = false;
  std::string detail;  // why not, when not fetched
  pac::Result result;
};

// One proxy the target would go through, to be asked whether it wants credentials.
struct Endpoint {
  std::string address;    // host and port
  std::string query;      // "connect" or "absolute_form"
  std::string authority;  // host and port of the target, as put in the question
  std::vector<std::string> named_by;
  bool carried_credentials = false;
  std::optional<std::string> skip;  // why it is not asked; nullopt when it is

  bool operator==(const Endpoint&) const = default;
};

struct ChallengeRequest {
  std::string endpoint;
  std::string query;
  std::string authority;
};

struct ChallengeAnswer {
  bool asked = false;
  std::string detail;
  int status = 0;
  std::vector<report::ProxyAuthScheme> schemes;
  std::string unreached;  // "refused", "silent", or empty
};

using LensesPort = std::function<std::vector<Lens>(const Context&)>;
using EvaluatePort = std::function<ScriptAnswer(const Context&, const std::string& url)>;
using ChallengePort = std::function<ChallengeAnswer(const Context&, const ChallengeRequest&)>;

struct Input {
  LensesPort lenses;  // every place, the environment first
  proxy::Target target;
  EvaluatePort evaluate;    // may be absent
  std::string script_url;   // given on the command line, or empty
  ChallengePort challenge;  // may be absent
};

// One script this run asks, kept once per address.
struct Script {
  std::string url;  // without user name and password
  std::vector<std::string> named_by;
  bool carried = false;
  ScriptAnswer answer;
};

struct Reading {
  std::vector<std::string> script_urls;  // every script address, for the allowed targets

  bool read = false;
  std::vector<Lens> lenses;
  std::vector<Script> scripts;
  std::optional<std::string> failure;  // why no place was read, when none was
};

// The layer's answer, and the proxies it found.
struct Result : report::Answer {
  std::vector<Endpoint> endpoints;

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
  std::string divergence;
  bool compared = false;
};

Reading Read(const Context& ctx, const Input& in);
Result Ask(const Context& ctx, const Input& in, const Reading& reading);
Comparison Compare(const std::vector<Lens>& lenses);
Result Challenge(const Context& ctx, const Input& in, Result result);

// The address with any user name and password taken out of its authority, and whether it had any.
std::pair<std::string, bool> WithoutCredentials(std::string_view address);

}  // namespace lv::proxy
