// How the proxy layer grades what the places and the scripts say.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/proxy/layer_internal.h"

namespace lv::proxy::layer_internal {
namespace {

// clang-format off
constexpr std::string_view kAllRefused = "all {} of this machine's proxy configuration places refused to be read, so which proxy applies here was not established";
constexpr std::string_view kNothingNamed = "no place this machine keeps proxy settings in names a proxy, an automatic configuration script or automatic discovery, so a program that follows these settings reaches this URL directly";
constexpr std::string_view kNothingNamedSomeUnread = "no place this machine could read names a proxy, an automatic configuration script or automatic discovery, but {} of its {} places refused to be read - so a proxy may still apply to this URL and this run did not establish which";
// The three "open" texts are chosen by GradeOf according to whether an unsettled script,
// discovery, or both are present.
constexpr std::string_view kBothOpen = "this machine both points at an automatic configuration script this run did not settle and has automatic proxy discovery on, which this run did not perform";
constexpr std::string_view kScriptOpen = "this machine points at an automatic configuration script this run did not settle, and the row below says why";
constexpr std::string_view kDiscoveryOpen = "this machine has automatic proxy discovery on, which this run did not perform";
constexpr std::string_view kScriptsDiffer = "this machine points at more than one automatic configuration script, and they do not send {} the same way - so two programs on it will do different things with the same URL";
constexpr std::string_view kDisagree = "this machine's proxy settings do not agree with each other: {} - so two programs on it will do different things with the same URL";
constexpr std::string_view kAllSame = "all {} readable places this machine keeps proxy settings in say the same thing: {}";
constexpr std::string_view kOnePlace = "this machine keeps proxy settings in {} readable place, so there was nothing to compare it against and it is the whole of what this machine says";
// clang-format on

const std::array<std::pair<std::string_view, status::Reason>, 7> kOpenReasons{{
    {pac::kMalformed, status::kUnrecognizedOutput},
    {pac::kTimeLimit, status::kTimeout},
    {pac::kMemoryCeiling, status::kLimitExceeded},
    {pac::kStackLimit, status::kLimitExceeded},
    {pac::kTooLarge, status::kLimitExceeded},
    {pac::kEvaluatorFailed, status::kProbeError},
    {pac::kNoAnswer, status::kUndetermined},
}};

// Only the first unsettled script gives the reason. An answered outcome that is still unsettled,
// for example through unanswered names or no usable directive, is not in the table and gives
// kUndetermined.
status::Reason OpenReason(const std::vector<Script>& scripts) {
  for (const auto& s : scripts) {
    if (Settled(s)) continue;
    if (!s.answer.fetched) return status::kUndetermined;
    for (const auto& [outcome, reason] : kOpenReasons) {
      if (outcome == s.answer.result.outcome) return reason;
    }
    return status::kUndetermined;
  }
  return status::kUndetermined;
}

// Precondition: the dereference is valid only because Settled requires a usable directive. The
// empty result is returned only when no script settled, and callers ask only after finding that
// one did.
std::string ScriptOutcome(const std::vector<Script>& scripts, const Target& t) {
  for (const auto& s : scripts) {
    if (!Settled(s)) continue;
    if (FirstUsable(s)->kind == "DIRECT")
      return "it sends " + TargetText(t) + " past every proxy this machine names";
    return "it sends " + TargetText(t) + " through a proxy of its own choosing, named in the row below";
  }
  return {};
}

// Folds spellings that mean the same thing: "PROXY Cache:80" and "HTTP cache:80" both become "http
// cache:80". Other kinds keep their own spelling.
std::string DirectiveKey(const pac::Directive& d) {
  std::string kind = d.kind;
  if (kind == "PROXY" || kind == "HTTP") kind = "http";
  if (kind == "HTTPS") kind = "https";
  std::string endpoint = d.endpoint;
  for (char& c : endpoint) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kind + " " + endpoint;
}

// Needs at least two settled scripts, and reports a difference when any key differs from the first
// one.
bool ScriptsDiffer(const std::vector<Script>& scripts) {
  std::vector<std::string> keys;
  for (const auto& s : scripts) {
    if (Settled(s)) keys.push_back(DirectiveKey(*FirstUsable(s)));
  }
  return keys.size() >= 2 &&
         std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k != keys.front(); });
}

// Reached only when some place was read, something is named or answered, and nothing is open. The
// order is: differing scripts warn, then one-sided or conflicting places warn, then an answering
// script passes, then compared places pass, and otherwise the single readable place passes.
Grade Settled(const std::vector<Lens>& lenses, const std::vector<Script>& scripts, const Comparison& c,
              const Target& t, std::size_t readable, bool answered) {
  if (ScriptsDiffer(scripts)) return {status::kWarn, {}, fmt::format(kScriptsDiffer, TargetText(t))};
  if (c.divergence == kOneSided || c.divergence == kConflicting) {
    return {status::kWarn, {}, fmt::format(kDisagree, DivergenceMeaning(c.divergence))};
  }
  if (answered)
    return {status::kPass,
            {},
            "an automatic configuration script decides this URL: " + ScriptOutcome(scripts, t)};
  if (c.compared)
    return {status::kPass, {}, fmt::format(kAllSame, readable, DivergenceMeaning(c.divergence))};
  (void)lenses;
  return {status::kPass, {}, fmt::format(kOnePlace, readable)};
}

}  // namespace

// Example: with three places, two read, nothing named and no scripts, the result is Unknown with
// "1 of its 3 places refused". If all three were read, it would pass as going direct.
Grade GradeOf(const std::vector<Lens>& lenses, const std::vector<Script>& scripts, const Comparison& c,
              const Target& t) {
  std::size_t readable = 0;
  bool named = false, discovery = false;
  for (const auto& l : lenses) {
    if (!l.read) continue;
    ++readable;
    named = named || l.NamesAProxy();
    discovery = discovery || l.auto_detect == Tristate::kOn;
  }
  bool answered = std::any_of(scripts.begin(), scripts.end(), [](const Script& s) { return Settled(s); });
  bool open = std::any_of(scripts.begin(), scripts.end(), [](const Script& s) { return !Settled(s); });

  if (readable == 0)
    return {status::kUnknown, status::kUndetermined, fmt::format(kAllRefused, lenses.size())};
  if (!named && !answered && !discovery && !open) {
    if (readable == lenses.size()) return {status::kPass, {}, std::string(kNothingNamed)};
    return {status::kUnknown, status::kUndetermined,
            fmt::format(kNothingNamedSomeUnread, lenses.size() - readable, lenses.size())};
  }
  // Every path that uses this text has an open script or discovery switched on, because the
  // nothing-named case has already returned. Falling back to the discovery text is therefore never
  // wrong.
  std::string unresolved(open && discovery ? kBothOpen : open ? kScriptOpen : kDiscoveryOpen);
  if (!named && !answered) {
    return {status::kUnknown, OpenReason(scripts),
            "no place names a proxy directly, and " + unresolved +
                " - so a proxy may still apply to this URL and this run did not establish which"};
  }
  // Something is known, whether a named proxy or a settled script, but something else is
  // unresolved, so the grade is a warning rather than a pass.
  if (discovery || open) {
    std::string known =
        answered ? "an automatic configuration script decides this URL: " + ScriptOutcome(scripts, t)
                 : "this machine names a proxy";
    return {status::kWarn,
            {},
            known + ", and " + unresolved + " - so what is listed below may not be the whole answer"};
  }
  return Settled(lenses, scripts, c, t, readable, answered);
}

std::string TargetText(const Target& t) {
  return t.scheme.empty() ? t.host : t.scheme + "://" + t.host;
}

// The environment place is judged under every environment reading, and every other place only
// under its own rule. A reading that returns no decision adds no row.
std::vector<report::ProxyBypassRule> BypassRows(const Lens& lens, const Target& t) {
  std::vector<report::ProxyBypassRule> rows;
  if (!lens.read || !lens.bypass_set) return rows;
  std::vector<Rule> rules;
  if (lens.stack == kStackEnvironment) {
    rules = EnvironmentRules();
  } else if (!lens.rule.Empty()) {
    rules.push_back(lens.rule);
  }
  for (const auto& rule : rules) {
    auto d = Decide(rule, lens.bypass, t);
    if (d) rows.push_back({rule.String(), d->direct});
  }
  return rows;
}

// An empty list counts as not bypassing.
bool AllBypass(const std::vector<report::ProxyBypassRule>& rows) {
  return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.bypasses; });
}

// Walks the directives in the script's order and returns a copy of the first usable one.
std::optional<pac::Directive> FirstUsable(const Script& s) {
  for (const auto& d : s.answer.result.directives) {
    if (d.Usable()) return d;
  }
  return std::nullopt;
}

// Use of the clock or of randomness does not unsettle a script; those only add caveats.
bool Settled(const Script& s) {
  const auto& r = s.answer.result;
  return s.answer.fetched && r.outcome == pac::kAnswered && r.unanswered.empty() && !r.lookups_exhausted &&
         !r.lookups_failed && FirstUsable(s).has_value();
}

}  // namespace lv::proxy::layer_internal
