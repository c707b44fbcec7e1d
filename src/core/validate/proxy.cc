// Rules of the proxy bodies: configuration places, how they differ, scripts and challenges.
#include <fmt/format.h>

#include <algorithm>

#include "core/validate/rules.h"

namespace lv::validate {
namespace {

using report::ProxyStack;

template <class T>
bool any(const report::OptionalList<T>& list) {
  return list && !list->empty();
}

bool hasEmpty(const std::vector<std::string>& names) {
  return std::ranges::any_of(names, [](const std::string& n) { return n.empty(); });
}

bool holdsContent(const ProxyStack& b) {
  return b.Servers.has_value() || b.Selected || b.BypassSet || !b.Bypass.empty() || any(b.BypassRules) ||
         !b.PACURL.empty() || b.AutoDetect != report::TristateUndetermined;
}

std::string readStackBreach(const ProxyStack& b) {
  if (b.Selected && !any(b.Servers))
    return "names a proxy that applies to this target while listing none at all";
  if ((!b.Bypass.empty() || any(b.BypassRules)) && !b.BypassSet)
    return "reads an exception list that this place does not hold";
  if (b.Servers && std::ranges::any_of(*b.Servers, [](const auto& s) { return s.Address.empty(); }))
    return "lists a proxy with no address, which is nothing anybody could connect to";
  if (b.BypassRules && std::ranges::any_of(*b.BypassRules, [](const auto& r) { return r.Rule.empty(); }))
    return "reports whether this target skips the proxy without naming the reading it used";
  return {};
}

std::string fetchedScriptBreach(const report::PACScript& b) {
  if (b.Outcome.empty())
    return "reports an automatic configuration script that was fetched and never says what running it came "
           "to";
  if (b.Selected && !any(b.Directives))
    return "names the entry a client would follow while listing no entries at all";
  if (b.Directives && std::ranges::any_of(*b.Directives, [](const auto& d) { return d.Kind.empty(); }))
    return "lists an entry of a script's answer with no keyword, which is nothing anybody could act on";
  return {};
}

}  // namespace

std::string proxyStackBreach(const ProxyStack& b) {
  if (b.Stack.empty()) return "carries what a proxy configuration says without saying which place said it";
  if (b.Read) return readStackBreach(b);
  if (b.Detail.empty())
    return "says a proxy configuration place could not be read and does not say why, which is a defect here "
           "rather "
           "than an answer about that machine";
  if (holdsContent(b)) return "says a proxy configuration place could not be read and reports what it held";
  return {};
}

std::string divergenceBreach(const report::StackDivergence& b) {
  if (b.Class.empty())
    return "compares this machine's proxy configuration places without saying how they came out";
  if (b.Stacks.size() < 2)
    return fmt::format(
        "reports how proxy configuration places differ after reading {} of them, and a difference needs two",
        b.Stacks.size());
  if (hasEmpty(b.Stacks)) return "counts an unnamed place among the proxy configuration places it compared";
  return {};
}

std::string pacScriptBreach(const report::PACScript& b) {
  if (b.URL.empty())
    return "carries what an automatic configuration script says without saying where the script was";
  if (b.NamedBy.empty())
    return "carries an automatic configuration script that nothing on this machine and nobody pointed at";
  if (hasEmpty(b.NamedBy)) return "counts an unnamed source among the things that pointed at this script";
  if (b.Fetched) return fetchedScriptBreach(b);
  if (b.Detail.empty())
    return "says an automatic configuration script could not be fetched and does not say why, which is a "
           "defect "
           "here rather than an answer about that machine";
  if (!b.Outcome.empty() || !b.Answer.empty() || any(b.Directives) || b.Selected)
    return "says an automatic configuration script could not be fetched and reports what it said";
  return {};
}

std::string challengeBreach(const report::ProxyChallenge& b) {
  if (b.Endpoint.empty()) return "carries what a proxy answered without saying which proxy answered it";
  if (b.NamedBy.empty())
    return "carries a proxy endpoint that nothing on this machine and no script pointed at";
  if (hasEmpty(b.NamedBy)) return "counts an unnamed source among the things that pointed at this proxy";
  if (b.Asked) {
    if (b.Query.empty())
      return "reports what a proxy answered without saying which question it was asked, and the question "
             "decides "
             "what the answer means";
    if (b.Status == 0) return "says a proxy was asked and never says what it answered";
    if (std::ranges::any_of(b.Schemes, [](const auto& s) { return s.Scheme.empty(); }))
      return "lists a way of authenticating with no scheme name, which is nothing anybody could act on";
    return {};
  }
  if (b.Detail.empty())
    return "says a proxy was not asked and does not say why, which is a defect here rather than an answer "
           "about that "
           "machine";
  if (!b.Query.empty() || b.Status != 0 || !b.Schemes.empty())
    return "says a proxy was not asked and reports what it answered";
  return {};
}

}  // namespace lv::validate
