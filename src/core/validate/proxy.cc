// Rules of the proxy bodies: configuration places, how they differ, scripts and challenges.
#include <fmt/format.h>

#include <algorithm>

#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::ProxyStack;

// Checks the proxy bodies: configuration places, how places differ, automatic configuration
// scripts and proxy challenges. Each check returns a sentence for the first rule broken, or an
// empty optional. Places, scripts and challenges each split on one flag: read, fetched or asked.
// On the success side the recorded content must hang together. On the failure side a reason is
// required and no content may appear. Any, HasEmpty and HoldsContent are shared tests for empty
// lists, unnamed entries and held content.
template <class T>
bool Any(const report::OptionalList<T>& list) {
  // An engaged but empty list counts as no list.
  return list && !list->empty();
}

bool HasEmpty(const std::vector<std::string>& names) {
  return std::ranges::any_of(names, [](const std::string& n) { return n.empty(); });
}

bool HoldsContent(const ProxyStack& b) {
  // servers counts as held as soon as it is engaged, even when empty, while bypass_rules must be
  // non-empty to count. An auto_detect of kTristateNo also counts as held, because only
  // undetermined means nothing.
  return b.servers.has_value() || b.selected || b.bypass_set || !b.bypass.empty() || Any(b.bypass_rules) ||
         !b.pacurl.empty() || b.auto_detect != report::kTristateUndetermined;
}

std::optional<std::string> ReadStackBreach(const ProxyStack& b) {
  // A selected proxy is only accepted alongside at least one listed server.
  if (b.selected && !Any(b.servers))
    return "names a proxy that applies to this target while listing none at all";
  // bypass_set may be true with no text or rules. The reverse, content without bypass_set, is
  // refused.
  if ((!b.bypass.empty() || Any(b.bypass_rules)) && !b.bypass_set)
    return "reads an exception list that this place does not hold";
  if (b.servers && std::ranges::any_of(*b.servers, [](const auto& s) { return s.address.empty(); }))
    return "lists a proxy with no address, which is nothing anybody could connect to";
  if (b.bypass_rules && std::ranges::any_of(*b.bypass_rules, [](const auto& r) { return r.rule.empty(); }))
    return "reports whether this target skips the proxy without naming the reading it used";
  return {};
}

std::optional<std::string> FetchedScriptBreach(const report::PACScript& b) {
  if (b.outcome.empty())
    return "reports an automatic configuration script that was fetched and never says what running it came to";
  if (b.selected && !Any(b.directives))
    return "names the entry a client would follow while listing no entries at all";
  if (b.directives && std::ranges::any_of(*b.directives, [](const auto& d) { return d.kind.empty(); }))
    return "lists an entry of a script's answer with no keyword, which is nothing anybody could act on";
  return {};
}

}  // namespace

std::optional<std::string> ProxyStackBreach(const ProxyStack& b) {
  if (b.stack.empty()) return "carries what a proxy configuration says without saying which place said it";
  // A read place goes through the read rules only. The reason and held-content checks below apply
  // only to places that could not be read.
  if (b.read) return ReadStackBreach(b);
  if (b.detail.empty())
    return "says a proxy configuration place could not be read and does not say why, which is a defect here rather than an answer about that machine";
  if (HoldsContent(b)) return "says a proxy configuration place could not be read and reports what it held";
  return {};
}

std::optional<std::string> DivergenceBreach(const report::StackDivergence& b) {
  if (b.divergence_class.empty())
    return "compares this machine's proxy configuration places without saying how they came out";
  // A single stack gives the sentence with 1; two or more stacks pass this check.
  if (b.stacks.size() < 2)
    return fmt::format(
        "reports how proxy configuration places differ after reading {} of them, and a difference needs two",
        b.stacks.size());
  if (HasEmpty(b.stacks)) return "counts an unnamed place among the proxy configuration places it compared";
  return {};
}

std::optional<std::string> PacScriptBreach(const report::PACScript& b) {
  if (b.url.empty())
    return "carries what an automatic configuration script says without saying where the script was";
  if (b.named_by.empty())
    return "carries an automatic configuration script that nothing on this machine and nobody pointed at";
  if (HasEmpty(b.named_by)) return "counts an unnamed source among the things that pointed at this script";
  // The url and source checks run before the fetched split, so they apply to both kinds of script.
  if (b.fetched) return FetchedScriptBreach(b);
  if (b.detail.empty())
    return "says an automatic configuration script could not be fetched and does not say why, which is a defect here rather than an answer about that machine";
  // An unfetched script may carry only the url, named_by and detail among these fields.
  if (!b.outcome.empty() || !b.answer.empty() || Any(b.directives) || b.selected)
    return "says an automatic configuration script could not be fetched and reports what it said";
  return {};
}

std::optional<std::string> ChallengeBreach(const report::ProxyChallenge& b) {
  if (b.endpoint.empty()) return "carries what a proxy answered without saying which proxy answered it";
  if (b.named_by.empty())
    return "carries a proxy endpoint that nothing on this machine and no script pointed at";
  if (HasEmpty(b.named_by)) return "counts an unnamed source among the things that pointed at this proxy";
  if (b.asked) {
    if (b.query.empty())
      return "reports what a proxy answered without saying which question it was asked, and the question decides what the answer means";
    // The code treats a status of 0 as no recorded answer, so an asked proxy must carry a non-zero
    // status.
    if (b.status == 0) return "says a proxy was asked and never says what it answered";
    if (std::ranges::any_of(b.schemes, [](const auto& s) { return s.scheme.empty(); }))
      return "lists a way of authenticating with no scheme name, which is nothing anybody could act on";
    return {};
  }
  if (b.detail.empty())
    return "says a proxy was not asked and does not say why, which is a defect here rather than an answer about that machine";
  // For an unasked proxy, any query, any non-zero status or any scheme counts as a reported
  // answer.
  if (!b.query.empty() || b.status != 0 || !b.schemes.empty())
    return "says a proxy was not asked and reports what it answered";
  return {};
}

}  // namespace lv::validate
