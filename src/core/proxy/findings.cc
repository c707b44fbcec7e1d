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
constexpr std::string_view kUnansweredCaveat = "this script called {}, and this run had nothing behind those, so it was answered as though the names did not resolve and its answer may not be the one a browser would get";
constexpr std::string_view kExhaustedCaveat = "this script asked about more distinct names than one evaluation may resolve, so the ones past that point were answered as though they did not resolve, and its answer may not be the one a browser would get";
constexpr std::string_view kClockCaveat = "this script decided by asking what day or time it is, so this is the answer for the moment this run was taken and a run at another hour may get a different one";
constexpr std::string_view kRandomCaveat = "this script chose with Math.random, so this is one of the answers a client could get rather than the only one";
constexpr std::string_view kFailedCaveat = "this script asked about a name no resolver on this machine gave a usable answer about, so it was answered as though the name did not resolve, and its answer may not be the one a browser would get";
constexpr std::string_view kNoneUsableCaveat = "none of the entries this script returned is one a client can follow - a keyword linkvetter knows, with the address it needs - so it names nothing to act on";
// clang-format on

report::ProxyServer ServerOf(const Server& s) {
  return report::ProxyServer{s.Protocol, s.Scheme, s.Address, s.CarriedCredentials};
}

report::Tristate TristateOf(Tristate t) { return report::Tristate(static_cast<std::uint8_t>(t)); }

std::string StackSummary(const Lens& lens, const std::optional<Server>& selected,
                         const std::vector<report::ProxyBypassRule>& rows, const Target& t) {
  auto meaning = StackMeaning(lens.Stack);
  auto target = TargetText(t);
  std::size_t bypassing = 0;
  for (const auto& r : rows) bypassing += r.Bypasses ? 1 : 0;
  if (selected && !rows.empty() && bypassing == rows.size()) {
    return fmt::format("{}: a proxy is named, and its exception list sends {} past it", meaning, target);
  }
  if (selected && bypassing > 0) {
    return fmt::format("{}: a proxy is named, and programs reading its exception list differently disagree about whether {} goes past it", meaning, target);
  }
  if (selected) return fmt::format("{}: a proxy applies to {}", meaning, target);
  if (lens.NamesAProxy()) {
    return fmt::format("{}: {} proxy server(s) named, none applying to {}", meaning, lens.Servers.size(), target);
  }
  if (!lens.PACURL.empty()) return fmt::format("{}: no proxy named directly, and an automatic configuration script to ask", meaning);
  return fmt::format("{}: no proxy named at all", meaning);
}

std::vector<std::string> StackCaveats(const Lens& lens) {
  std::vector<std::string> out;
  if (!lens.PACURL.empty()) out.emplace_back(kPACCaveat);
  if (lens.AutoDetect == Tristate::kOn) out.emplace_back(kDiscoveryCaveat);
  if (lens.Rule.String() == "wininet" && lens.Bypass.find('/') != std::string::npos) out.emplace_back(kPathCaveat);
  return out;
}

std::vector<std::string> ScriptCaveats(const Script& s) {
  const auto& r = s.answer.Result;
  std::vector<std::string> out;
  if (s.carried) out.emplace_back(kCarriedCaveat);
  if (!s.answer.Fetched) return out;
  if (!r.Unanswered.empty()) {
    std::string names;
    for (std::size_t i = 0; i < r.Unanswered.size(); ++i) names += (i ? ", " : "") + r.Unanswered[i];
    out.push_back(fmt::format(fmt::runtime(kUnansweredCaveat), names));
  }
  if (r.LookupsExhausted) out.emplace_back(kExhaustedCaveat);
  if (r.UsedClock) out.emplace_back(kClockCaveat);
  if (r.UsedRandomness) out.emplace_back(kRandomCaveat);
  if (r.LookupsFailed) out.emplace_back(kFailedCaveat);
  if (!r.Directives.empty() && !FirstUsable(s)) out.emplace_back(kNoneUsableCaveat);
  return out;
}

std::string ScriptSummary(const Script& s, const Target& t) {
  auto lead = "the PAC script at " + s.url;
  auto target = TargetText(t);
  if (!s.answer.Fetched) return lead + " could not be fetched, so what it says about " + target + " is unknown";
  const auto& r = s.answer.Result;
  if (r.Outcome != pac::kAnswered) {
    return lead + " was fetched and gave no usable answer for " + target + ": " + r.Detail;
  }
  auto selected = FirstUsable(s);
  if (selected && selected->Kind == "DIRECT") return lead + " sends " + target + " past every proxy this machine names";
  if (selected) return lead + " sends " + target + " through a proxy of its own choosing";
  return lead + " answered for " + target + " with nothing a client can follow";
}

report::PACDirective DirectiveOf(const pac::Directive& d) { return {d.Kind, d.Endpoint, d.Recognised}; }

}  // namespace

report::Finding StackFinding(const Lens& lens, const Target& t) {
  report::Finding f{.Kind = report::KindProxyStack, .Source = report::SourceDetected};
  report::ProxyStack b{.Stack = lens.Stack, .Read = lens.Read, .Detail = lens.Detail};
  if (!lens.Read) {
    f.Summary = fmt::format("{} could not be read, so what it says about proxying is unknown", StackMeaning(lens.Stack));
    f.ProxyStack = std::move(b);
    return f;
  }
  std::vector<report::ProxyServer> servers;
  for (const auto& s : lens.Servers) servers.push_back(ServerOf(s));
  b.Servers = std::move(servers);
  auto selected = ServerFor(lens.Servers, t.Scheme);
  if (selected) b.Selected = ServerOf(*selected);
  b.Bypass = lens.Bypass;
  b.BypassSet = lens.BypassSet;
  auto rows = BypassRows(lens, t);
  if (!rows.empty()) b.BypassRules = rows;
  b.PACURL = lens.PACURL;
  b.AutoDetect = TristateOf(lens.AutoDetect);
  b.Caveats = StackCaveats(lens);
  f.Summary = StackSummary(lens, selected, rows, t);
  f.ProxyStack = std::move(b);
  return f;
}

report::Finding DivergenceFinding(const std::vector<Lens>& lenses, const Comparison& c) {
  report::StackDivergence b{.Class = c.Divergence};
  for (const auto& l : lenses) {
    if (l.Read) b.Stacks.push_back(l.Stack);
  }
  report::Finding f{.Kind = report::KindStackDivergence, .Source = report::SourceDerived};
  f.Summary = fmt::format("comparing {} place(s) this machine keeps proxy settings in: {}", b.Stacks.size(),
                          DivergenceMeaning(c.Divergence));
  f.StackDivergence = std::move(b);
  return f;
}

report::Finding ScriptFinding(const Script& s, const Target& t) {
  report::PACScript b{.URL = s.url, .NamedBy = s.namedBy, .Fetched = s.answer.Fetched, .Detail = s.answer.Detail};
  if (s.answer.Fetched) {
    const auto& r = s.answer.Result;
    b.Detail = r.Detail;
    b.Outcome = r.Outcome;
    b.Answer = r.Raw;
    std::vector<report::PACDirective> directives;
    for (const auto& d : r.Directives) directives.push_back(DirectiveOf(d));
    b.Directives = std::move(directives);
    if (auto selected = FirstUsable(s)) b.Selected = DirectiveOf(*selected);
    b.Asked = r.Asked;
  }
  b.Caveats = ScriptCaveats(s);
  report::Finding f{.Kind = report::KindPACScript, .Summary = ScriptSummary(s, t), .Source = report::SourceDetected};
  f.PACScript = std::move(b);
  return f;
}

}  // namespace lv::proxy::layer_internal
