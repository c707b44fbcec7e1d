/*
 * Answers, for one NO_PROXY list and one address, whether each known program reading sends a
 * request directly or through the proxy, and folds those answers into one outcome. Ask parses the
 * list and address, runs every rule from proxy::NoProxyRules through proxy::Decide, and stops with
 * a wrapped error if any reading fails. The collected Readings then feed three independent
 * results: an agreement check grouped by program, a data record, and display blocks split into
 * direct and proxied rows followed by two fixed text blocks.
 */
#include <fmt/format.h>

#include "core/netaddr/netaddr.h"
#include "core/proxy/decide.h"
#include "core/proxy/rule.h"
#include "tool/noproxy/internal.h"
#include "tool/noproxy/noproxy.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/data.h"

namespace lv::noproxy {
namespace {

namespace data = toolkit::data;

struct Reading {
  proxy::Rule rule;
  proxy::Decision decision;
};

// clang-format off
constexpr std::string_view kWhenApplies = "These are the answers of programs that take their proxy from the environment. A program given no proxy goes directly whatever the list says, and Node.js takes no proxy from the environment unless NODE_USE_ENV_PROXY=1 is set or it is started with --use-env-proxy.";
constexpr std::string_view kJava = "Java does not read NO_PROXY. A JVM takes its proxy from the http.proxyHost and https.proxyHost properties and its exceptions from http.nonProxyHosts - or, with java.net.useSystemProxies=true, from the system's own proxy settings.";
// clang-format on

std::string ShownHost(const Address& a) {
  // A host with a colon is bracketed, the way an IPv6 literal appears in a URL.
  return a.host.find(':') == std::string::npos ? a.host : "[" + a.host + "]";
}

std::string_view Goes(int n) {
  return n == 1 ? "goes" : "go";
}

// Counts of programs all direct, all proxied and mixed, programs in order of first appearance.
struct Tally {
  int direct = 0, proxied = 0, mixed = 0;
  int Total() const { return direct + proxied + mixed; }
};

// Several readings can share a ProgramKey; a linear search groups them in first-appearance order,
// and a program with both a direct and a proxied reading counts as mixed rather than in either.
Tally TallyOf(const std::vector<Reading>& readings) {
  std::vector<std::string_view> keys;
  std::vector<std::pair<bool, bool>> seen;  // any direct, any proxied
  for (const auto& r : readings) {
    auto key = r.rule.ProgramKey();
    std::size_t i = 0;
    while (i < keys.size() && keys[i] != key) ++i;
    if (i == keys.size()) {
      keys.push_back(key);
      seen.emplace_back(false, false);
    }
    (r.decision.direct ? seen[i].first : seen[i].second) = true;
  }
  Tally t;
  for (auto [direct, proxied] : seen) ++(direct && proxied ? t.mixed : direct ? t.direct : t.proxied);
  return t;
}

toolkit::Check Agreement(const std::vector<Reading>& readings, const Address& a) {
  Tally t = TallyOf(readings);
  auto host = ShownHost(a);
  // Also taken when there are no readings, since every count is then zero.
  if (t.proxied == 0 && t.mixed == 0) {
    return {"agreement", status::kPass,
            fmt::format("Every program that reads NO_PROXY goes to {} directly, without the proxy.", host)};
  }
  if (t.proxied == t.Total()) {
    return {"agreement", status::kPass,
            fmt::format("Every program that reads NO_PROXY goes to {} through the proxy.", host)};
  }
  // Example: 2 direct, 1 proxied and 1 mixed of 4 give "2 of the 4 go to it directly", "1 through
  // the proxy" and "for 1 it depends on the release"; only the first part names the total.
  int n = t.Total();
  std::vector<std::string> parts;
  if (t.direct > 0)
    parts.push_back(fmt::format("{} of the {} {} to it directly", t.direct, n, Goes(t.direct)));
  if (t.proxied > 0) {
    parts.push_back(
        t.direct > 0 ? fmt::format("{} through the proxy", t.proxied)
                     : fmt::format("{} of the {} {} to it through the proxy", t.proxied, n, Goes(t.proxied)));
  }
  if (t.mixed > 0) {
    parts.push_back(parts.empty() ? fmt::format("for {} of the {} it depends on the release", t.mixed, n)
                                  : fmt::format("for {} it depends on the release", t.mixed));
  }
  return {"agreement", status::kWarn,
          fmt::format("The programs disagree about {}: {}.", host, prose::Joined(parts))};
}

// Maps the basis Decide reported to a reason; an unrecognised basis falls through to "no entry
// applies".
std::string Because(const proxy::Decision& d, const Address& a) {
  if (d.basis == proxy::kBasisEntry) return "entry \"" + d.entry + "\"";
  // The wording depends on whether the host is an address literal or a name.
  if (d.basis == proxy::kBasisLocal) {
    return netaddr::IsLiteral(a.host) ? "a loopback address is never proxied" : "localhost is never proxied";
  }
  if (d.basis == proxy::kBasisWholeValue) return "the whole list is *";
  return "no entry applies";
}

toolkit::Field Row(const Reading& r, const Address& a) {
  std::string note(r.rule.Versions());
  if (!r.rule.Condition().empty()) note += fmt::format(", only with {}", r.rule.Condition());
  return {std::string(r.rule.Program()), Because(r.decision, a), note, {}};
}

std::vector<toolkit::Block> ViewOf(const std::vector<Reading>& readings, const Address& a) {
  toolkit::Block address{.kind = std::string(toolkit::kFields), .title = "Address"};
  address.fields.push_back({"Scheme", a.scheme, "", {}});
  address.fields.push_back({"Host", a.host, "", {}});
  if (a.port.empty()) {
    // Any scheme other than http is shown with 443; the data record keeps the port null in this
    // case.
    address.fields.push_back({"Port",
                              a.scheme == "http" ? "80" : "443",
                              "the " + a.scheme + " default - the address names none",
                              {}});
  } else {
    address.fields.push_back({"Port", a.port, "", {}});
  }
  std::vector<toolkit::Block> out{address};
  // Direct rows come first; each block is left out when no reading falls in it.
  for (bool direct : {true, false}) {
    toolkit::Block b{.kind = std::string(toolkit::kFields),
                     .title = direct ? "Directly, without the proxy" : "Through the proxy"};
    for (const auto& r : readings) {
      if (r.decision.direct == direct) b.fields.push_back(Row(r, a));
    }
    if (!b.fields.empty()) out.push_back(std::move(b));
  }
  out.push_back(
      {.kind = std::string(toolkit::kText), .title = "When this applies", .body = std::string(kWhenApplies)});
  out.push_back({.kind = std::string(toolkit::kText), .title = "Java", .body = std::string(kJava)});
  return out;
}

data::Value OptText(std::string_view s) {
  return s.empty() ? data::Null() : data::Str(s);
}

data::Value DataOf(const std::vector<Reading>& readings, const Address& a) {
  data::Object address;
  address.Set("scheme", data::Str(a.scheme)).Set("host", data::Str(a.host));
  // Uses the parsed port number, not the default the view shows, so an address without a port
  // gives null.
  address.Set("port", a.port_number ? data::Int(*a.port_number) : data::Null());
  auto list = data::Array();
  for (const auto& r : readings) {
    data::Object o;
    // program is the key TallyOf groups by, name the one shown to people.
    o.Set("program", data::Str(r.rule.ProgramKey())).Set("name", data::Str(r.rule.Program()));
    o.Set("versions", data::Str(r.rule.Versions())).Set("condition", OptText(r.rule.Condition()));
    o.Set("direct", data::Bool(r.decision.direct)).Set("entry", OptText(r.decision.entry));
    o.Set("basis", data::Str(r.decision.basis));
    list.items.push_back(o.Take());
  }
  data::Object d;
  d.Set("address", address.Take()).Set("readings", std::move(list));
  return d.Take();
}

}  // namespace

Result<toolkit::Outcome> Ask(std::string_view list, std::string_view address) {
  auto l = ReadList(list);
  if (!l) return Fail(l.error());
  auto a = ReadAddress(address);
  if (!a) return Fail(a.error());
  proxy::Target target{.scheme = a->scheme, .host = a->host, .port = a->port};
  std::vector<Reading> readings;
  for (const auto& rule : proxy::NoProxyRules()) {
    auto d = proxy::Decide(rule, l->text, target);
    if (!d) return Fail(Wrapf(fmt::format("the reading {} did not answer", rule.String()), d.error()));
    readings.push_back({rule, *d});
  }
  toolkit::Outcome out;
  // Notes from the list come before those from the address.
  out.notes = l->notes;
  out.notes.insert(out.notes.end(), a->notes.begin(), a->notes.end());
  out.checks.push_back(Agreement(readings, *a));
  out.data = DataOf(readings, *a);
  out.view = ViewOf(readings, *a);
  return out;
}

}  // namespace lv::noproxy
