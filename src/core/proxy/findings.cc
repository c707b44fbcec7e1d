// The findings of the proxy layer: one per place, one comparing the places, one per script.
#include <fmt/format.h>

#include "core/proxy/layer_internal.h"

namespace lv::proxy::layer_internal {
namespace {

// clang-format off
constexpr std::string_view kPACCaveat = "this place names an automatic configuration script, and naming one is not proof that anything uses it";
constexpr std::string_view kDiscoveryCaveat = "this place has automatic proxy discovery on, and linkvetter does not perform that discovery, so a proxy found that way would not appear here";
constexpr std::string_view kPathCaveat = "an entry of this exception list carries a path, and Microsoft documents such an entry as invalidating the whole list - so the exceptions below may not apply on this machine at all";

constexpr std::string_view kCarriedCaveat = "this address named a user and a password; linkvetter dropped them and did not send them, so a script behind a login will not have been fetched";
// Only this caveat has a {} slot, so ScriptCaveats formats it with fmt::runtime and the caller's
// list of names; the other caveats are added word for word.
constexpr std::string_view kUnansweredCaveat = "this script called {}, and this run had nothing behind those, so it was answered as though the names did not resolve and its answer may not be the one a browser would get";
constexpr std::string_view kExhaustedCaveat = "this script asked about more distinct names than one evaluation may resolve, so the ones past that point were answered as though they did not resolve, and its answer may not be the one a browser would get";
constexpr std::string_view kClockCaveat = "this script decided by asking what day or time it is, so this is the answer for the moment this run was taken and a run at another hour may get a different one";
constexpr std::string_view kRandomCaveat = "this script chose with Math.random, so this is one of the answers a client could get rather than the only one";
constexpr std::string_view kFailedCaveat = "this script asked about a name no resolver on this machine gave a usable answer about, so it was answered as though the name did not resolve, and its answer may not be the one a browser would get";
constexpr std::string_view kNoneUsableCaveat = "none of the entries this script returned is one a client can follow - a keyword linkvetter knows, with the address it needs - so it names nothing to act on";
// clang-format on

report::ProxyServer ServerOf(const Server& s) {
  // Builds the report form of a server field by field: protocol, scheme, address and whether
  // credentials were carried.
  return report::ProxyServer{s.protocol, s.scheme, s.address, s.carried_credentials};
}

report::Tristate TristateOf(Tristate t) {
  // Converts by the numeric value, so this depends on Tristate and report::Tristate giving the
  // same number to each state.
  return report::Tristate(static_cast<std::uint8_t>(t));
}

// The checks run in order and the first that holds wins. For example, two readings that both send
// the target direct give the "sends past" text. If one of the two does, the result is the
// "disagree" text. If none does, the proxy applies. Without a server for the target's scheme, the
// text falls back to the other named servers, then the script address, then "nothing".
std::string StackSummary(const Lens& lens, const std::optional<Server>& selected,
                         const std::vector<report::ProxyBypassRule>& rows, const Target& t) {
  auto meaning = StackMeaning(lens.stack);
  auto target = TargetText(t);
  std::size_t bypassing = 0;
  // A row counts when its reading sends the target past the proxy, that is, direct.
  for (const auto& r : rows) bypassing += r.bypasses ? 1 : 0;
  // Without the emptiness check, a list with no rows would pass, because 0 equals 0, and would
  // claim the exception list sends the target past the proxy.
  if (selected && !rows.empty() && bypassing == rows.size()) {
    return fmt::format("{}: a proxy is named, and its exception list sends {} past it", meaning, target);
  }
  if (selected && bypassing > 0) {
    return fmt::format(
        "{}: a proxy is named, and programs reading its exception list differently disagree about whether {} goes past it",
        meaning, target);
  }
  if (selected) return fmt::format("{}: a proxy applies to {}", meaning, target);
  // Reached when the place names servers but none serves the target's scheme; the count covers
  // every server the place names.
  if (lens.NamesAProxy()) {
    return fmt::format("{}: {} proxy server(s) named, none applying to {}", meaning, lens.servers.size(),
                       target);
  }
  if (!lens.pacurl.empty())
    return fmt::format("{}: no proxy named directly, and an automatic configuration script to ask", meaning);
  return fmt::format("{}: no proxy named at all", meaning);
}

// The caveats come in a fixed order: script, discovery, then path. The path caveat is added only
// for the WinINet rule, and only when some character of the list is a '/'.
std::vector<std::string> StackCaveats(const Lens& lens) {
  std::vector<std::string> out;
  if (!lens.pacurl.empty()) out.emplace_back(kPACCaveat);
  if (lens.auto_detect == Tristate::kOn) out.emplace_back(kDiscoveryCaveat);
  if (lens.rule.String() == "wininet" && lens.bypass.find('/') != std::string::npos)
    out.emplace_back(kPathCaveat);
  return out;
}

// The caveat about dropped credentials is added whether or not the fetch worked. Every later
// caveat reads the evaluation result, which means nothing without a fetched answer, so those are
// skipped when nothing was fetched.
std::vector<std::string> ScriptCaveats(const Script& s) {
  const auto& r = s.answer.result;
  std::vector<std::string> out;
  if (s.carried) out.emplace_back(kCarriedCaveat);
  if (!s.answer.fetched) return out;
  if (!r.unanswered.empty()) {
    std::string names;
    // Joins the names with commas, so ["a", "b"] becomes "a, b".
    for (std::size_t i = 0; i < r.unanswered.size(); ++i) names += (i ? ", " : "") + r.unanswered[i];
    out.push_back(fmt::format(fmt::runtime(kUnansweredCaveat), names));
  }
  if (r.lookups_exhausted) out.emplace_back(kExhaustedCaveat);
  if (r.used_clock) out.emplace_back(kClockCaveat);
  if (r.used_randomness) out.emplace_back(kRandomCaveat);
  if (r.lookups_failed) out.emplace_back(kFailedCaveat);
  // This caveat needs at least one returned directive; a script that returned none does not get
  // it.
  if (!r.directives.empty() && !FirstUsable(s)) out.emplace_back(kNoneUsableCaveat);
  return out;
}

// There are three stages: not fetched, fetched without an answered outcome (which appends the
// evaluator's detail), and answered. In the last stage only the first usable directive decides the
// wording.
std::string ScriptSummary(const Script& s, const Target& t) {
  auto lead = "the PAC script at " + s.url;
  auto target = TargetText(t);
  if (!s.answer.fetched)
    return lead + " could not be fetched, so what it says about " + target + " is unknown";
  const auto& r = s.answer.result;
  if (r.outcome != pac::kAnswered) {
    return lead + " was fetched and gave no usable answer for " + target + ": " + r.detail;
  }
  auto selected = FirstUsable(s);
  // With "PROXY a:8080; DIRECT", the first usable entry is the proxy, so the script counts as
  // choosing a proxy even though DIRECT follows it.
  if (selected && selected->kind == "DIRECT")
    return lead + " sends " + target + " past every proxy this machine names";
  if (selected) return lead + " sends " + target + " through a proxy of its own choosing";
  return lead + " answered for " + target + " with nothing a client can follow";
}

report::PACDirective DirectiveOf(const pac::Directive& d) {
  return {d.kind, d.endpoint, d.recognised};
}

}  // namespace

// An unread place returns at once with only its stack, read flag, detail and summary. Every other
// field is filled only once the place was read.
report::Finding StackFinding(const Lens& lens, const Target& t) {
  report::Finding f{.kind = report::kKindProxyStack, .source = report::kSourceDetected};
  report::ProxyStack b{.stack = lens.stack, .read = lens.read, .detail = lens.detail};
  if (!lens.read) {
    f.summary = fmt::format("{} could not be read, so what it says about proxying is unknown",
                            StackMeaning(lens.stack));
    f.proxy_stack = std::move(b);
    return f;
  }
  std::vector<report::ProxyServer> servers;
  for (const auto& s : lens.servers) servers.push_back(ServerOf(s));
  b.servers = std::move(servers);
  // The server chosen by the target's scheme feeds both the report's selected field and the
  // summary, so the two always name the same server.
  auto selected = ServerFor(lens.servers, t.scheme);
  if (selected) b.selected = ServerOf(*selected);
  b.bypass = lens.bypass;
  b.bypass_set = lens.bypass_set;
  // The rows are computed once and shared between the report and the summary, so the text and the
  // listed rules cannot disagree. The rules field is left at its default when no reading gave a
  // decision.
  auto rows = BypassRows(lens, t);
  if (!rows.empty()) b.bypass_rules = rows;
  b.pacurl = lens.pacurl;
  b.auto_detect = TristateOf(lens.auto_detect);
  b.caveats = StackCaveats(lens);
  f.summary = StackSummary(lens, selected, rows, t);
  f.proxy_stack = std::move(b);
  return f;
}

// Only places that were read are listed, and the count in the summary is the length of that same
// list.
report::Finding DivergenceFinding(const std::vector<Lens>& lenses, const Comparison& c) {
  report::StackDivergence b{.divergence_class = c.divergence};
  for (const auto& l : lenses) {
    if (l.read) b.stacks.push_back(l.stack);
  }
  report::Finding f{.kind = report::kKindStackDivergence, .source = report::kSourceDerived};
  f.summary = fmt::format("comparing {} place(s) this machine keeps proxy settings in: {}", b.stacks.size(),
                          DivergenceMeaning(c.divergence));
  f.stack_divergence = std::move(b);
  return f;
}

// The detail starts as the fetch's reason for failing and is replaced by the evaluator's detail
// once a fetch succeeded. Caveats and the summary are computed on both paths.
report::Finding ScriptFinding(const Script& s, const Target& t) {
  report::PACScript b{
      .url = s.url, .named_by = s.named_by, .fetched = s.answer.fetched, .detail = s.answer.detail};
  if (s.answer.fetched) {
    const auto& r = s.answer.result;
    b.detail = r.detail;
    b.outcome = r.outcome;
    b.answer = r.raw;
    std::vector<report::PACDirective> directives;
    for (const auto& d : r.directives) directives.push_back(DirectiveOf(d));
    b.directives = std::move(directives);
    if (auto selected = FirstUsable(s)) b.selected = DirectiveOf(*selected);
    b.asked = r.asked;
  }
  b.caveats = ScriptCaveats(s);
  report::Finding f{
      .kind = report::kKindPacScript, .summary = ScriptSummary(s, t), .source = report::kSourceDetected};
  f.pac_script = std::move(b);
  return f;
}

}  // namespace lv::proxy::layer_internal
