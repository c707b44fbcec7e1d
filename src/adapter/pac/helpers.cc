// The helper functions of PAC scripts, installed into the interpreter: arguments converted, the
// bounded resolver and the pinned clock behind them, and every call with nothing behind it recorded.
#include <algorithm>

#include <fmt/format.h>

#include "adapter/pac/sandbox.h"

namespace lv::pac {

namespace {

using interp::Arg;
using interp::Reply;

// A missing argument reads as the text "undefined", as a script's own conversion of a missing
// value would give.
std::string TextOf(const std::vector<Arg>& args, std::size_t i) {
  return i < args.size() ? args[i].text : "undefined";
}

std::vector<Argument> Arguments(const std::vector<Arg>& args) {
  std::vector<Argument> out;
  for (const auto& a : args) out.push_back(a.is_text ? Text(a.text) : Number(a.number));
  return out;
}

// The Ports the resolver helpers see: the bounded resolver, noting the helper as unanswered when
// there is no resolver behind it.
Ports Resolving(HelperScope& s, std::string_view helper) {
  // With no resolver behind the scope, the helper is recorded as unanswered and gets Ports with no
  // resolve port.
  Ports p;
  if (!s.resolve.Available()) {
    NoteUnanswered(s.record, helper);
    return p;
  }
  // Captures the scope by reference, so these Ports must not outlive the call that made them.
  p.resolve = [&s](std::string_view host) { return s.resolve(std::string(host)); };
  return p;
}

using Body = std::function<Reply(HelperScope&, const std::vector<Arg>&)>;

Reply TimeHelper(HelperScope& s, const std::vector<Arg>& args, std::string_view name,
                 std::optional<bool> (*helper)(const Ports&, std::vector<Argument>)) {
  // The clock is offered only when the scope has a pinned time. Reading it marks used_clock, so a
  // script that never reaches the clock is not marked.
  Ports p;
  if (s.now) {
    p.now = [&s] {
      s.record.used_clock = true;
      return *s.now;
    };
  }
  auto answer = helper(p, Arguments(args));
  // A form the helper cannot read (nullopt) becomes an error reply rather than a made-up true or
  // false.
  if (!answer)
    return Reply::Error(
        fmt::format("linkvetter does not understand this form of {} and will not guess an answer", name));
  return Reply::Of(*answer);
}

// clang-format off
const std::array<std::pair<std::string_view, Body>, 12> kBodies = {{
  {"isPlainHostName", [](HelperScope&, const std::vector<Arg>& a) { return Reply::Of(IsPlainHostName(TextOf(a, 0))); }},
  {"dnsDomainIs", [](HelperScope&, const std::vector<Arg>& a) { return Reply::Of(DNSDomainIs(TextOf(a, 0), TextOf(a, 1))); }},
  {"localHostOrDomainIs", [](HelperScope&, const std::vector<Arg>& a) { return Reply::Of(LocalHostOrDomainIs(TextOf(a, 0), TextOf(a, 1))); }},
  {"isResolvable", [](HelperScope& s, const std::vector<Arg>& a) { return Reply::Of(IsResolvable(Resolving(s, "isResolvable"), TextOf(a, 0))); }},
  {"isInNet", [](HelperScope& s, const std::vector<Arg>& a) {
    return Reply::Of(IsInNet(Resolving(s, "isInNet"), TextOf(a, 0), TextOf(a, 1), TextOf(a, 2)));
  }},
  {"dnsResolve", [](HelperScope& s, const std::vector<Arg>& a) {
    auto found = DNSResolve(Resolving(s, "dnsResolve"), TextOf(a, 0));
    // A host that does not resolve gives null instead of an address text.
    return found ? Reply::Of(*found) : Reply::Null();
  }},
  {"myIpAddress", [](HelperScope& s, const std::vector<Arg>&) {
    // MyIPAddress is given no ports at all; when it reports no answer, the helper is noted but its
    // address is still returned.
    auto [address, answered] = MyIPAddress(Ports{});
    if (!answered) NoteUnanswered(s.record, "myIpAddress");
    return Reply::Of(address);
  }},
  {"dnsDomainLevels", [](HelperScope&, const std::vector<Arg>& a) { return Reply::Of(static_cast<std::int64_t>(DNSDomainLevels(TextOf(a, 0)))); }},
  {"shExpMatch", [](HelperScope& s, const std::vector<Arg>& a) {
    auto matched = ShExpMatchUntil(TextOf(a, 0), TextOf(a, 1), s.expired);
    // nullopt means s.expired ended the match, so the engine is stopped on its time limit and
    // false is replied.
    if (!matched) s.engine.Interrupt(interp::Limit::kTime);
    return Reply::Of(matched.value_or(false));
  }},
  {"weekdayRange", [](HelperScope& s, const std::vector<Arg>& a) { return TimeHelper(s, a, "weekdayRange", WeekdayRange); }},
  {"dateRange", [](HelperScope& s, const std::vector<Arg>& a) { return TimeHelper(s, a, "dateRange", DateRange); }},
  {"timeRange", [](HelperScope& s, const std::vector<Arg>& a) { return TimeHelper(s, a, "timeRange", TimeRange); }},
}};
// clang-format on

}  // namespace

void NoteUnanswered(HelperRecord& record, std::string_view name) {
  // A name missing from kHelperNames ranks as its size, so such names go last, in the order they
  // arrive.
  auto rank = [](std::string_view n) {
    return std::find(kHelperNames.begin(), kHelperNames.end(), n) - kHelperNames.begin();
  };
  auto& list = record.unanswered;
  // Each helper is listed once, however often it goes unanswered.
  if (std::find(list.begin(), list.end(), name) != list.end()) return;
  auto at =
      std::find_if(list.begin(), list.end(), [&](const std::string& n) { return rank(n) > rank(name); });
  list.insert(at, std::string(name));
}

lv::Result<void> InstallHelpers(HelperScope& scope) {
  for (auto name : kHelperNames) {
    // Every name in kHelperNames must have a body; the first missing one stops installation, and
    // the names already defined stay installed.
    auto it = std::find_if(kBodies.begin(), kBodies.end(), [&](const auto& b) { return b.first == name; });
    if (it == kBodies.end()) {
      return Fail(fmt::format(
          "the helper {} is named in helperNames but not built, so the sandbox would be missing one of the twelve",
          name));
    }
    const Body& body = it->second;
    if (!scope.engine.Define(std::string(name),
                             [&scope, &body](const std::vector<Arg>& a) { return body(scope, a); })) {
      return Fail(fmt::format("the helper {} could not be installed", name));
    }
  }
  return {};
}

Sandbox LiveSandbox() {
  Sandbox s;
  s.inject = InstallHelpers;
  // The entry count is the number of directives ParseDirectives finds in the answer text.
  s.entries = [](std::string_view answer) { return ParseDirectives(answer).size(); };
  return s;
}

}  // namespace lv::pac
