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
std::optional<std::int64_t> wholeNumber(const std::string& literal, std::int64_t lo, std::int64_t hi) {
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
    for (auto it = v_.Members.rbegin(); it != v_.Members.rend(); ++it) {
      if (it->Name == key) return it->Value;
    }
    static const Value null;
    return null;
  }
  bool IsNull(std::string_view key) const { return At(key).Kind == Kind::Null; }
  std::string Text(std::string_view key) const { return IsNull(key) ? std::string() : At(key).Text; }
  bool Bool(std::string_view key) const { return At(key).Text == "true"; }
  std::optional<bool> OptionalBool(std::string_view key) const {
    if (IsNull(key)) return std::nullopt;
    return Bool(key);
  }
  report::Tristate Tristate(std::string_view key) const {
    if (IsNull(key)) return report::TristateUndetermined;
    return Bool(key) ? report::TristateYes : report::TristateNo;
  }
  std::int64_t Int(std::string_view key, std::int64_t lo = kInt64Min, std::int64_t hi = kInt64Max) const {
    const Value& v = At(key);
    if (v.Kind != Kind::Number) return 0;
    if (auto n = wholeNumber(v.Text, lo, hi)) return *n;
    out_.wrong_kinds.push_back(
        fmt::format("{} is {}, which is not a whole number that fits there", Path(key), v.Text));
    return 0;
  }
  std::vector<std::string> Texts(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& item : At(key).Items) out.push_back(item.Text);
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
    const auto& items = At(key).Items;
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

report::Certificate certificate(const Obj& o) {
  report::Certificate c{.Subject = o.Text("subject"),
                        .Issuer = o.Text("issuer"),
                        .DNSNames = o.Texts("dns_names"),
                        .FingerprintSHA256 = o.Text("fingerprint_sha256"),
                        .IsCA = o.Bool("is_ca")};
  for (auto [key, field] : {std::pair{"not_before", &c.NotBefore}, std::pair{"not_after", &c.NotAfter}}) {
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

report::EnvironmentVariable environmentVariable(const Obj& o) {
  return {.Name = o.Text("name"),
          .Value = o.Text("value"),
          .Set = o.Bool("set"),
          .CarriedCredentials = o.Bool("carried_credentials")};
}

report::NameResolution nameResolution(const Obj& o) {
  return {.Name = o.Text("name"),
          .View = report::ResolutionView(o.Text("view")),
          .Resolver = o.Text("resolver"),
          .QueryType = o.Text("query_type"),
          .ResponseCode = o.Text("response_code"),
          .NoAnswer = report::NoAnswer(o.Text("no_answer")),
          .Addresses = o.Texts("addresses"),
          .DurationMS = o.Int("duration_ms"),
          .Divergence = report::Divergence(o.Text("divergence"))};
}

report::TCPConnect tcpConnect(const Obj& o) {
  return {.Address = o.Text("address"),
          .Port = o.Int("port"),
          .Outcome = report::ConnectOutcome(o.Text("outcome")),
          .DurationMS = o.Int("duration_ms")};
}

report::TLSHandshake tlsHandshake(const Obj& o) {
  return {.Address = o.Text("address"),
          .Port = o.Int("port"),
          .Completed = o.Bool("completed"),
          .NotCompleted = o.Text("not_completed"),
          .Version = o.Text("version"),
          .CipherSuite = static_cast<std::uint16_t>(o.Int("cipher_suite", 0, 0xFFFF)),
          .CipherSuiteName = o.Text("cipher_suite_name"),
          .ALPN = o.Text("alpn"),
          .ServerName = o.Text("server_name"),
          .ClientCertificateRequested = o.Bool("client_certificate_requested"),
          .LeafFingerprintSHA256 = o.Text("leaf_fingerprint_sha256"),
          .ChainComplete = o.Bool("chain_complete"),
          .MatchesFirstAddress = o.OptionalBool("matches_first_address"),
          .NameCovered = o.OptionalBool("name_covered"),
          .Chain = o.ObjectsOrNull("chain", certificate)};
}

report::Fix fix(const Obj& o) {
  return {.Command = o.Text("command"),
          .Placeholders = o.Texts("placeholders"),
          .RequiresElevation = o.Bool("requires_elevation"),
          .Elevation = o.Text("elevation"),
          .Caveat = o.Text("caveat")};
}

report::TrustStore trustStore(const Obj& o) {
  return {.Runtime = o.Text("runtime"),
          .Instance = o.Text("instance"),
          .Variant = o.Text("variant"),
          .Architecture = o.Text("architecture"),
          .StorePath = o.Text("store_path"),
          .StoreForm = report::StoreForm(o.Text("store_form")),
          .Backend = o.Text("backend"),
          .DefersTo = o.Object("defers_to",
                               [](const Obj& d) {
                                 return report::StoreRef{d.Text("runtime"), d.Text("instance")};
                               }),
          .TrustAnchorCount = o.Int("trust_anchor_count"),
          .TrustsPresentedChain = o.OptionalBool("trusts_presented_chain"),
          .NotAssessed = o.Text("not_assessed"),
          .SelectedBy = o.Texts("selected_by"),
          .TrustFailure = report::TrustFailure(o.Text("trust_failure")),
          .Fix = o.Object("fix", fix)};
}

report::SigningAuthority signingAuthority(const Obj& o) {
  return {.Issuer = o.Text("issuer"),
          .LeafFingerprint = o.Text("leaf_fingerprint_sha256"),
          .HeldBy = report::AnchorHolding(o.Text("held_by")),
          .TrustingStores = o.Texts("trusting_stores"),
          .RefusingStores = o.Texts("refusing_stores"),
          .Caveat = o.Text("caveat"),
          .Inspection = o.Object("inspection", [](const Obj& i) {
            return report::Inspection{i.Text("product"), i.Text("matched_attribute")};
          })};
}

report::ProxyServer server(const Obj& o) {
  return {o.Text("protocol"), o.Text("scheme"), o.Text("address"), o.Bool("carried_credentials")};
}

report::PACDirective directive(const Obj& o) {
  return {o.Text("kind"), o.Text("endpoint"), o.Bool("recognised")};
}

report::ProxyStack proxyStack(const Obj& o) {
  return {.Stack = o.Text("stack"),
          .Read = o.Bool("read"),
          .Detail = o.Text("detail"),
          .Servers = o.ObjectsOrNull("servers", server),
          .Selected = o.Object("selected", server),
          .Bypass = o.Text("bypass"),
          .BypassSet = o.Bool("bypass_set"),
          .BypassRules = o.ObjectsOrNull("bypass_rules",
                                         [](const Obj& r) {
                                           return report::ProxyBypassRule{r.Text("rule"), r.Bool("bypasses")};
                                         }),
          .PACURL = o.Text("pac_url"),
          .AutoDetect = o.Tristate("auto_detect"),
          .Caveats = o.Texts("caveats")};
}

report::StackDivergence stackDivergence(const Obj& o) {
  return {o.Text("class"), o.Texts("stacks")};
}

report::PACScript pacScript(const Obj& o) {
  return {.URL = o.Text("url"),
          .NamedBy = o.Texts("named_by"),
          .Fetched = o.Bool("fetched"),
          .Detail = o.Text("detail"),
          .Outcome = o.Text("outcome"),
          .Answer = o.Text("answer"),
          .Directives = o.ObjectsOrNull("directives", directive),
          .Selected = o.Object("selected", directive),
          .Asked = o.TextsOrNull("asked"),
          .Caveats = o.Texts("caveats")};
}

report::ProxyChallenge proxyChallenge(const Obj& o) {
  return {.Endpoint = o.Text("endpoint"),
          .NamedBy = o.Texts("named_by"),
          .Asked = o.Bool("asked"),
          .Detail = o.Text("detail"),
          .Query = o.Text("query"),
          .Status = o.Int("status"),
          .Schemes = o.Objects("schemes",
                               [](const Obj& s) {
                                 return report::ProxyAuthScheme{s.Text("scheme"), s.Text("realm")};
                               }),
          .CarriedCredentials = o.Bool("carried_credentials"),
          .Caveats = o.Texts("caveats")};
}

report::Finding finding(const Obj& o) {
  report::Finding f{.Kind = report::FindingKind(o.Text("kind")),
                    .Summary = o.Text("summary"),
                    .Source = report::Source(o.Text("source"))};
  f.EnvironmentVariable = o.Object("environment_variable", environmentVariable);
  f.NameResolution = o.Object("name_resolution", nameResolution);
  f.TCPConnect = o.Object("tcp_connect", tcpConnect);
  f.TLSHandshake = o.Object("tls_handshake", tlsHandshake);
  f.TrustStore = o.Object("trust_store", trustStore);
  f.SigningAuthority = o.Object("signing_authority", signingAuthority);
  f.ProxyStack = o.Object("proxy_stack", proxyStack);
  f.StackDivergence = o.Object("stack_divergence", stackDivergence);
  f.PACScript = o.Object("pac_script", pacScript);
  f.ProxyChallenge = o.Object("proxy_challenge", proxyChallenge);
  return f;
}

report::LayerResult layerResult(const Obj& o) {
  return {.ID = layer::ID(o.Text("id")),
          .Status = status::Status(o.Text("status")),
          .Reason = status::Reason(o.Text("reason")),
          .Detail = o.Text("detail"),
          .Findings = o.ObjectsOrNull("findings", finding)};
}

report::Note note(const Obj& o) {
  return {.Kind = report::NoteKind(o.Text("kind")),
          .Layer = layer::ID(o.Text("layer")),
          .Field = o.Text("field"),
          .Reason = status::Reason(o.Text("reason")),
          .Detail = o.Text("detail")};
}

report::Run run(const Obj& o) {
  report::Run r;
  std::string started = o.Text("started_at");
  if (!ParseTime(started, r.StartedAt)) {
    o.Out().bad_values.push_back(fmt::format("run.started_at is not a time: {}", text::Quote(started)));
  }
  std::int64_t ms = o.Int("duration_ms");
  if (ms < 0 || ms > kMaxDurationMS) {
    o.Out().bad_values.push_back(
        fmt::format("run.duration_ms is {}, which is not a length of time a run can take", ms));
  } else {
    r.Duration = std::chrono::milliseconds(ms);
  }
  r.Target = o.Text("target");
  r.PrivilegeLevel = report::PrivilegeLevel(o.Text("privilege_level"));
  Obj p = o.Child("platform");
  r.Platform = report::Platform{p.Text("os"), p.Text("arch"), p.Tristate("container")};
  r.Redacted = o.Bool("redacted");
  r.BudgetExceeded = o.Bool("budget_exceeded");
  return r;
}

// Digits at text[at, at+n) as a number; false when any is not a digit.
bool digits(std::string_view text, std::size_t at, std::size_t n, int& out) {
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
  if (!digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, mo) ||
      text[7] != '-' || !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) ||
      text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s)) {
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
    digits(text, first, n, part);
    ns = part;
    for (std::size_t i = n; i < 9; ++i) ns *= 10;
  }
  std::int64_t offset = 0;
  std::string_view zone = text.substr(at);
  if (zone != "Z") {
    int oh, om;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digits(zone, 1, 2, oh) || zone[3] != ':' ||
        !digits(zone, 4, 2, om) || oh > 23 || om > 59) {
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
  r.Tool = report::Tool{tool.Text("name"), tool.Text("version")};
  r.Run = run(root.Child("run"));
  Obj v = root.Child("verdict");
  r.Verdict =
      report::Verdict{.Status = status::Status(v.Text("status")),
                      .Sentence = v.Text("sentence"),
                      .Layer = layer::ID(v.Text("layer")),
                      .ExitCode = exitcode::Code(static_cast<int>(v.Int(
                          "exit_code", std::numeric_limits<int>::min(), std::numeric_limits<int>::max())))};
  r.Layers = root.Objects("layers", layerResult);
  r.Notes = root.Objects("notes", note);
  return out;
}

}  // namespace lv::render
