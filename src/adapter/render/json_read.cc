#include "adapter/render/json_read.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/text.h"

namespace lv::render {
namespace {

using jsontext::Kind;
using jsontext::Value;
using report::OptionalList;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
// The most milliseconds whose nanoseconds still fit in a signed 64-bit count.
constexpr std::int64_t kMaxDurationMS = kInt64Max / 1'000'000;

// The value of a JSON number literal when it is a whole number in [lo, hi].
std::optional<std::int64_t> WholeNumber(const std::string& literal, std::int64_t lo, std::int64_t hi) {
  std::int64_t n = 0;
  const char* end = literal.data() + literal.size();
  auto [ptr, ec] = std::from_chars(literal.data(), end, n);
  if (ec == std::errc() && ptr == end) {
    if (n < lo || n > hi) return std::nullopt;
    return n;
  }
  // 1.0 or 1e3: a whole number spelled another way, which the round trip later tells apart.
  double d = std::strtod(literal.c_str(), nullptr);
  if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
  n = static_cast<std::int64_t>(d);
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

// One object of the document at its path, read key by key. The schema check has made sure every
// key is there with a value of its declared kind; only numbers can still be of the wrong kind.
class Obj {
 public:
  Obj(const Value& v, std::string path, ReadReport& out) : v_(v), path_(std::move(path)), out_(out) {}

  std::string Path(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }
  const std::string& Path() const { return path_; }

  // A repeated name counts once, its last value standing, as the schema check reads it.
  const Value& At(std::string_view key) const {
    for (auto it = v_.members.rbegin(); it != v_.members.rend(); ++it) {
      if (it->name == key) return it->value;
    }
    static const Value kNull;
    return kNull;
  }
  bool IsNull(std::string_view key) const { return At(key).kind == Kind::kNull; }
  std::string Text(std::string_view key) const { return IsNull(key) ? std::string() : At(key).text; }
  bool Bool(std::string_view key) const { return At(key).text == "true"; }
  std::optional<bool> OptionalBool(std::string_view key) const {
    if (IsNull(key)) return std::nullopt;
    return Bool(key);
  }
  report::Tristate Tristate(std::string_view key) const {
    if (IsNull(key)) return report::kTristateUndetermined;
    return Bool(key) ? report::kTristateYes : report::kTristateNo;
  }
  std::int64_t Int(std::string_view key, std::int64_t lo = kInt64Min, std::int64_t hi = kInt64Max) const {
    const Value& v = At(key);
    if (v.kind != Kind::kNumber) return 0;
    if (auto n = WholeNumber(v.text, lo, hi)) return *n;
    out_.wrong_kinds.push_back(
        fmt::format("{} is {}, which is not a whole number that fits there", Path(key), v.text));
    return 0;
  }
  std::vector<std::string> Texts(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& item : At(key).items) out.push_back(item.text);
    return out;
  }
  OptionalList<std::string> TextsOrNull(std::string_view key) const {
    if (IsNull(key)) return std::nullopt;
    return Texts(key);
  }
  Obj Child(std::string_view key) const { return Obj(At(key), Path(key), out_); }
  template <class F>
  auto Object(std::string_view key, F each) const
      -> std::optional<decltype(each(std::declval<const Obj&>()))> {
    if (IsNull(key)) return std::nullopt;
    return each(Child(key));
  }
  template <class F>
  auto Objects(std::string_view key, F each) const
      -> std::vector<decltype(each(std::declval<const Obj&>()))> {
    std::vector<decltype(each(std::declval<const Obj&>()))> out;
    const auto& items = At(key).items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      out.push_back(each(Obj(items[i], fmt::format("{}[{}]", Path(key), i), out_)));
    }
    return out;
  }
  template <class F>
  auto ObjectsOrNull(std::string_view key, F each) const
      -> OptionalList<decltype(each(std::declval<const Obj&>()))> {
    if (IsNull(key)) return std::nullopt;
    return Objects(key, each);
  }
  ReadReport& Out() const { return out_; }

 private:
  const Value& v_;
  std::string path_;
  ReadReport& out_;
};

report::Certificate Certificate(const Obj& o) {
  report::Certificate c{.subject = o.Text("subject"),
                        .issuer = o.Text("issuer"),
                        .dns_names = o.Texts("dns_names"),
                        .fingerprint_sh_a256 = o.Text("fingerprint_sha256"),
                        .is_ca = o.Bool("is_ca")};
  for (auto [key, field] : {std::pair{"not_before", &c.not_before}, std::pair{"not_after", &c.not_after}}) {
    std::int64_t secs = 0, ns = 0;
    std::string text = o.Text(key);
    if (ParseTime(text, secs, ns)) {
      *field = report::CertificateTime(std::chrono::seconds(secs));
    } else {
      o.Out().bad_values.push_back(fmt::format("{} is not a time: {}", o.Path(key), text::Quote(text)));
    }
  }
  return c;
}

report::EnvironmentVariable EnvironmentVariable(const Obj& o) {
  return {.name = o.Text("name"),
          .value = o.Text("value"),
          .set = o.Bool("set"),
          .carried_credentials = o.Bool("carried_credentials")};
}

report::NameResolution NameResolution(const Obj& o) {
  return {.name = o.Text("name"),
          .view = report::ResolutionView(o.Text("view")),
          .resolver = o.Text("resolver"),
          .query_type = o.Text("query_type"),
          .response_code = o.Text("response_code"),
          .no_answer = report::NoAnswer(o.Text("no_answer")),
          .addresses = o.Texts("addresses"),
          .duration_ms = o.Int("duration_ms"),
          .divergence = report::Divergence(o.Text("divergence"))};
}

report::TCPConnect TcpConnect(const Obj& o) {
  return {.address = o.Text("address"),
          .port = o.Int("port"),
          .outcome = report::ConnectOutcome(o.Text("outcome")),
          .duration_ms = o.Int("duration_ms")};
}

report::TLSHandshake TlsHandshake(const Obj& o) {
  return {.address = o.Text("address"),
          .port = o.Int("port"),
          .completed = o.Bool("completed"),
          .not_completed = o.Text("not_completed"),
          .version = o.Text("version"),
          .cipher_suite = static_cast<std::uint16_t>(o.Int("cipher_suite", 0, 0xFFFF)),
          .cipher_suite_name = o.Text("cipher_suite_name"),
          .alpn = o.Text("alpn"),
          .server_name = o.Text("server_name"),
          .client_certificate_requested = o.Bool("client_certificate_requested"),
          .leaf_fingerprint_sh_a256 = o.Text("leaf_fingerprint_sha256"),
          .chain_complete = o.Bool("chain_complete"),
          .matches_first_address = o.OptionalBool("matches_first_address"),
          .name_covered = o.OptionalBool("name_covered"),
          .chain = o.ObjectsOrNull("chain", Certificate)};
}

report::Fix Fix(const Obj& o) {
  return {.command = o.Text("command"),
          .placeholders = o.Texts("placeholders"),
          .requires_elevation = o.Bool("requires_elevation"),
          .elevation = o.Text("elevation"),
          .caveat = o.Text("caveat")};
}

report::TrustStore TrustStore(const Obj& o) {
  return {.runtime = o.Text("runtime"),
          .instance = o.Text("instance"),
          .variant = o.Text("variant"),
          .architecture = o.Text("architecture"),
          .store_path = o.Text("store_path"),
          .store_form = report::StoreForm(o.Text("store_form")),
          .backend = o.Text("backend"),
          .defers_to = o.Object("defers_to",
                                [](const Obj& d) {
                                  return report::StoreRef{d.Text("runtime"), d.Text("instance")};
                                }),
          .trust_anchor_count = o.Int("trust_anchor_count"),
          .trusts_presented_chain = o.OptionalBool("trusts_presented_chain"),
          .not_assessed = o.Text("not_assessed"),
          .selected_by = o.Texts("selected_by"),
          .trust_failure = report::TrustFailure(o.Text("trust_failure")),
          .fix = o.Object("fix", Fix)};
}

report::SigningAuthority SigningAuthority(const Obj& o) {
  return {.issuer = o.Text("issuer"),
          .leaf_fingerprint = o.Text("leaf_fingerprint_sha256"),
          .held_by = report::AnchorHolding(o.Text("held_by")),
          .trusting_stores = o.Texts("trusting_stores"),
          .refusing_stores = o.Texts("refusing_stores"),
          .caveat = o.Text("caveat"),
          .inspection = o.Object("inspection", [](const Obj& i) {
            return report::Inspection{i.Text("product"), i.Text("matched_attribute")};
          })};
}

report::ProxyServer Server(const Obj& o) {
  return {o.Text("protocol"), o.Text("scheme"), o.Text("address"), o.Bool("carried_credentials")};
}

report::PACDirective Directive(const Obj& o) {
  return {o.Text("kind"), o.Text("endpoint"), o.Bool("recognised")};
}

report::ProxyStack ProxyStack(const Obj& o) {
  return {
      .stack = o.Text("stack"),
      .read = o.Bool("read"),
      .detail = o.Text("detail"),
      .servers = o.ObjectsOrNull("servers", Server),
      .selected = o.Object("selected", Server),
      .bypass = o.Text("bypass"),
      .bypass_set = o.Bool("bypass_set"),
      .bypass_rules = o.ObjectsOrNull("bypass_rules",
                                      [](const Obj& r) {
                                        return report::ProxyBypassRule{r.Text("rule"), r.Bool("bypasses")};
                                      }),
      .pacurl = o.Text("pac_url"),
      .auto_detect = o.Tristate("auto_detect"),
      .caveats = o.Texts("caveats")};
}

report::StackDivergence StackDivergence(const Obj& o) {
  return {o.Text("class"), o.Texts("stacks")};
}

report::PACScript PacScript(const Obj& o) {
  return {.url = o.Text("url"),
          .named_by = o.Texts("named_by"),
          .fetched = o.Bool("fetched"),
          .detail = o.Text("detail"),
          .outcome = o.Text("outcome"),
          .answer = o.Text("answer"),
          .directives = o.ObjectsOrNull("directives", Directive),
          .selected = o.Object("selected", Directive),
          .asked = o.TextsOrNull("asked"),
          .caveats = o.Texts("caveats")};
}

report::ProxyChallenge ProxyChallenge(const Obj& o) {
  return {.endpoint = o.Text("endpoint"),
          .named_by = o.Texts("named_by"),
          .asked = o.Bool("asked"),
          .detail = o.Text("detail"),
          .query = o.Text("query"),
          .status = o.Int("status"),
          .schemes = o.Objects("schemes",
                               [](const Obj& s) {
                                 return report::ProxyAuthScheme{s.Text("scheme"), s.Text("realm")};
                               }),
          .carried_credentials = o.Bool("carried_credentials"),
          .caveats = o.Texts("caveats")};
}

report::Finding Finding(const Obj& o) {
  report::Finding f{.kind = report::FindingKind(o.Text("kind")),
                    .summary = o.Text("summary"),
                    .source = report::Source(o.Text("source"))};
  f.environment_variable = o.Object("environment_variable", EnvironmentVariable);
  f.name_resolution = o.Object("name_resolution", NameResolution);
  f.tcp_connect = o.Object("tcp_connect", TcpConnect);
  f.tls_handshake = o.Object("tls_handshake", TlsHandshake);
  f.trust_store = o.Object("trust_store", TrustStore);
  f.signing_authority = o.Object("signing_authority", SigningAuthority);
  f.proxy_stack = o.Object("proxy_stack", ProxyStack);
  f.stack_divergence = o.Object("stack_divergence", StackDivergence);
  f.pac_script = o.Object("pac_script", PacScript);
  f.proxy_challenge = o.Object("proxy_challenge", ProxyChallenge);
  return f;
}

report::LayerResult LayerResult(const Obj& o) {
  return {.id = layer::ID(o.Text("id")),
          .status = status::Status(o.Text("status")),
          .reason = status::Reason(o.Text("reason")),
          .detail = o.Text("detail"),
          .findings = o.ObjectsOrNull("findings", Finding)};
}

report::Note Note(const Obj& o) {
  return {.kind = report::NoteKind(o.Text("kind")),
          .layer = layer::ID(o.Text("layer")),
          .field = o.Text("field"),
          .reason = status::Reason(o.Text("reason")),
          .detail = o.Text("detail")};
}

report::Run Run(const Obj& o) {
  report::Run r;
  std::string started = o.Text("started_at");
  if (!ParseTime(started, r.started_at)) {
    o.Out().bad_values.push_back(fmt::format("run.started_at is not a time: {}", text::Quote(started)));
  }
  std::int64_t ms = o.Int("duration_ms");
  if (ms < 0 || ms > kMaxDurationMS) {
    o.Out().bad_values.push_back(
        fmt::format("run.duration_ms is {}, which is not a length of time a run can take", ms));
  } else {
    r.duration = std::chrono::milliseconds(ms);
  }
  r.target = o.Text("target");
  r.privilege_level = report::PrivilegeLevel(o.Text("privilege_level"));
  Obj p = o.Child("platform");
  r.platform = report::Platform{p.Text("os"), p.Text("arch"), p.Tristate("container")};
  r.redacted = o.Bool("redacted");
  r.budget_exceeded = o.Bool("budget_exceeded");
  return r;
}

// Digits at text[at, at+n) as a number; false when any is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int& out) {
  if (at + n > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ParseTime(std::string_view text, std::int64_t& secs, std::int64_t& ns) {
  using namespace std::chrono;
  int y, mo, d, h, mi, s;
  if (!Digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) ||
      text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s)) {
    return false;
  }
  year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return false;
  std::size_t at = 19;
  ns = 0;
  if (text[at] == '.') {
    std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    std::size_t n = at - first;
    if (n == 0 || n > 9) return false;
    int part = 0;
    Digits(text, first, n, part);
    ns = part;
    for (std::size_t i = n; i < 9; ++i) ns *= 10;
  }
  std::int64_t offset = 0;
  std::string_view zone = text.substr(at);
  if (zone != "Z") {
    int oh, om;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, oh) || zone[3] != ':' ||
        !Digits(zone, 4, 2, om) || oh > 23 || om > 59) {
      return false;
    }
    offset = (zone[0] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
  }
  secs = sys_days(date).time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + s - offset;
  return true;
}

bool ParseTime(std::string_view text, std::chrono::system_clock::time_point& out) {
  using namespace std::chrono;
  std::int64_t secs = 0, ns = 0;
  if (!ParseTime(text, secs, ns)) return false;
  // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
  constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  if (secs > kReach || secs < -kReach) return false;
  out =
      system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(secs * 1'000'000'000 + ns)));
  return true;
}

ReadReport ReportFrom(const jsontext::Value& doc) {
  ReadReport out;
  Obj root(doc, "", out);
  report::Report& r = out.report;
  Obj tool = root.Child("tool");
  r.tool = report::Tool{tool.Text("name"), tool.Text("version")};
  r.run = Run(root.Child("run"));
  Obj v = root.Child("verdict");
  r.verdict =
      report::Verdict{.status = status::Status(v.Text("status")),
                      .sentence = v.Text("sentence"),
                      .layer = layer::ID(v.Text("layer")),
                      .exit_code = exitcode::Code(static_cast<int>(v.Int(
                          "exit_code", std::numeric_limits<int>::min(), std::numeric_limits<int>::max())))};
  r.layers = root.Objects("layers", LayerResult);
  r.notes = root.Objects("notes", Note);
  return out;
}

}  // namespace lv::render
