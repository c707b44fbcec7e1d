#include <fmt/format.h>

#include "core/netaddr/netaddr.h"
#include "core/proxy/decide.h"
#include "core/proxy/rule.h"
#include "tool/noproxy/internal.h"
#include "tool/noproxy/noproxy.h"
#include "tool/prose/prose.h"
#include "tool/spec/data.h"

namespace lv::noproxy {
namespace {

namespace data = spec::data;

struct Reading {
  proxy::Rule rule;
  proxy::Decision decision;
};

// clang-format off
constexpr std::string_view kWhenApplies = "These are the answers of programs that take their proxy from the environment. A program given no proxy goes directly whatever the list says, and Node.js takes no proxy from the environment unless NODE_USE_ENV_PROXY=1 is set or it is started with --use-env-proxy.";
constexpr std::string_view kJava = "Java does not read NO_PROXY. A JVM takes its proxy from the http.proxyHost and https.proxyHost properties and its exceptions from http.nonProxyHosts - or, with java.net.useSystemProxies=true, from the system's own proxy settings.";
// clang-format on

std::string shownHost(const Address& a) { return a.host.find(':') == std::string::npos ? a.host : "[" + a.host + "]"; }

std::string_view goes(int n) { return n == 1 ? "goes" : "go"; }

// Counts of programs all direct, all proxied and mixed, programs in order of first appearance.
struct Tally {
  int direct = 0, proxied = 0, mixed = 0;
  int Total() const { return direct + proxied + mixed; }
};

Tally tally(const std::vector<Reading>& readings) {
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
    (r.decision.Direct ? seen[i].first : seen[i].second) = true;
  }
  Tally t;
  for (auto [direct, proxied] : seen) ++(direct && proxied ? t.mixed : direct ? t.direct : t.proxied);
  return t;
}

spec::Check agreement(const std::vector<Reading>& readings, const Address& a) {
  Tally t = tally(readings);
  auto host = shownHost(a);
  if (t.proxied == 0 && t.mixed == 0) {
    return {"agreement", status::PASS, fmt::format("Every program that reads NO_PROXY goes to {} directly, without the proxy.", host)};
  }
  if (t.proxied == t.Total()) {
    return {"agreement", status::PASS, fmt::format("Every program that reads NO_PROXY goes to {} through the proxy.", host)};
  }
  int n = t.Total();
  std::vector<std::string> parts;
  if (t.direct > 0) parts.push_back(fmt::format("{} of the {} {} to it directly", t.direct, n, goes(t.direct)));
  if (t.proxied > 0) {
    parts.push_back(t.direct > 0 ? fmt::format("{} through the proxy", t.proxied)
                                 : fmt::format("{} of the {} {} to it through the proxy", t.proxied, n, goes(t.proxied)));
  }
  if (t.mixed > 0) {
    parts.push_back(parts.empty() ? fmt::format("for {} of the {} it depends on the release", t.mixed, n)
                                  : fmt::format("for {} it depends on the release", t.mixed));
  }
  return {"agreement", status::WARN, fmt::format("The programs disagree about {}: {}.", host, prose::Joined(parts))};
}

std::string because(const proxy::Decision& d, const Address& a) {
  if (d.Basis == proxy::kBasisEntry) return "entry \"" + d.Entry + "\"";
  if (d.Basis == proxy::kBasisLocal) {
    return netaddr::IsLiteral(a.host) ? "a loopback address is never proxied" : "localhost is never proxied";
  }
  if (d.Basis == proxy::kBasisWholeValue) return "the whole list is *";
  return "no entry applies";
}

spec::Field row(const Reading& r, const Address& a) {
  std::string note(r.rule.Versions());
  if (!r.rule.Condition().empty()) note += fmt::format(", only with {}", r.rule.Condition());
  return {std::string(r.rule.Program()), because(r.decision, a), note, {}};
}

std::vector<spec::Block> viewOf(const std::vector<Reading>& readings, const Address& a) {
  spec::Block address{.Kind = std::string(spec::kFields), .Title = "Address"};
  address.Fields.push_back({"Scheme", a.scheme, "", {}});
  address.Fields.push_back({"Host", a.host, "", {}});
  if (a.port.empty()) {
    address.Fields.push_back({"Port", a.scheme == "http" ? "80" : "443",
                              "the " + a.scheme + " default - the address names none", {}});
  } else {
    address.Fields.push_back({"Port", a.port, "", {}});
  }
  std::vector<spec::Block> out{address};
  for (bool direct : {true, false}) {
    spec::Block b{.Kind = std::string(spec::kFields), .Title = direct ? "Directly, without the proxy" : "Through the proxy"};
    for (const auto& r : readings) {
      if (r.decision.Direct == direct) b.Fields.push_back(row(r, a));
    }
    if (!b.Fields.empty()) out.push_back(std::move(b));
  }
  out.push_back({.Kind = std::string(spec::kText), .Title = "When this applies", .Body = std::string(kWhenApplies)});
  out.push_back({.Kind = std::string(spec::kText), .Title = "Java", .Body = std::string(kJava)});
  return out;
}

data::Value optText(std::string_view s) { return s.empty() ? data::Null() : data::Str(s); }

data::Value dataOf(const std::vector<Reading>& readings, const Address& a) {
  data::Object address;
  address.Set("scheme", data::Str(a.scheme)).Set("host", data::Str(a.host));
  address.Set("port", a.port_number ? data::Int(*a.port_number) : data::Null());
  auto list = data::Array();
  for (const auto& r : readings) {
    data::Object o;
    o.Set("program", data::Str(r.rule.ProgramKey())).Set("name", data::Str(r.rule.Program()));
    o.Set("versions", data::Str(r.rule.Versions())).Set("condition", optText(r.rule.Condition()));
    o.Set("direct", data::Bool(r.decision.Direct)).Set("entry", optText(r.decision.Entry));
    o.Set("basis", data::Str(r.decision.Basis));
    list.Items.push_back(o.Take());
  }
  data::Object d;
  d.Set("address", address.Take()).Set("readings", std::move(list));
  return d.Take();
}

}  // namespace

Result<spec::Outcome> Ask(std::string_view list, std::string_view address) {
  auto l = ReadList(list);
  if (!l) return Fail(l.error());
  auto a = ReadAddress(address);
  if (!a) return Fail(a.error());
  proxy::Target target{.Scheme = a->scheme, .Host = a->host, .Port = a->port};
  std::vector<Reading> readings;
  for (const auto& rule : proxy::NoProxyRules()) {
    auto d = proxy::Decide(rule, l->text, target);
    if (!d) return Fail(Wrapf(fmt::format("the reading {} did not answer", rule.String()), d.error()));
    readings.push_back({rule, *d});
  }
  spec::Outcome out;
  out.Notes = l->notes;
  out.Notes.insert(out.Notes.end(), a->notes.begin(), a->notes.end());
  out.Checks.push_back(agreement(readings, *a));
  out.Data = dataOf(readings, *a);
  out.View = viewOf(readings, *a);
  return out;
}

}  // namespace lv::noproxy
