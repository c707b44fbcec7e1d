#include <fmt/format.h>

#include <chrono>

#include "adapter/render/json.h"
#include "adapter/render/json_bodies.h"
#include "adapter/render/json_out.h"
#include "core/display/clock.h"

namespace lv::render {
namespace {

// RFC 3339 in UTC with the fraction of a second, up to nine digits without trailing zeros.
std::string startedAt(report::Instant t) {
  using namespace std::chrono;
  auto whole = floor<seconds>(t);
  std::string out = display::Timestamp(whole);
  auto ns = duration_cast<nanoseconds>(t - whole).count();
  if (ns == 0) return out;
  std::string digits = fmt::format("{:09}", ns);
  digits.erase(digits.find_last_not_of('0') + 1);
  out.insert(out.size() - 1, "." + digits);
  return out;
}

void writeRun(JSONOut& o, const report::Run& run) {
  o.BeginObject("run");
  o.Text("started_at", startedAt(run.StartedAt));
  o.Int("duration_ms", display::RoundedMillis(run.Duration));
  o.Text("target", run.Target);
  o.Text("privilege_level", run.PrivilegeLevel.String());
  o.BeginObject("platform");
  o.Text("os", run.Platform.OS);
  o.Text("arch", run.Platform.Arch);
  o.Tristate("container", run.Platform.Container);
  o.Writer().EndObject();
  o.Bool("redacted", run.Redacted);
  o.Bool("budget_exceeded", run.BudgetExceeded);
  o.Writer().EndObject();
}

void writeVerdict(JSONOut& o, const report::Verdict& v) {
  o.BeginObject("verdict");
  o.Text("status", v.Status.String());
  o.Text("sentence", v.Sentence);
  o.TextOrNull("layer", v.Layer.String());
  o.Int("exit_code", v.ExitCode.Int());
  o.Writer().EndObject();
}

void writeLayer(JSONOut& o, const report::LayerResult& l) {
  o.Writer().BeginObject();
  o.Text("id", l.ID.String());
  o.Text("name", l.ID.Name());
  o.Text("status", l.Status.String());
  o.TextOrNull("reason", l.Reason.String());
  o.TextOrNull("detail", l.Detail);
  if (l.Findings) {
    o.BeginArray("findings");
    for (const auto& f : *l.Findings) WriteFinding(o, f);
    o.Writer().EndArray();
  } else {
    o.Null("findings");
  }
  o.Writer().EndObject();
}

void writeNote(JSONOut& o, const report::Note& n) {
  o.Writer().BeginObject();
  o.Text("kind", n.Kind.String());
  o.TextOrNull("layer", n.Layer.String());
  o.TextOrNull("field", n.Field);
  o.TextOrNull("reason", n.Reason.String());
  o.Text("detail", n.Detail);
  o.Writer().EndObject();
}

}  // namespace

std::string CertificateDate(report::CertificateTime t) {
  return display::Timestamp(t);
}

Result<std::string> Encode(const report::Report& r) {
  // About a kilobyte per finding; growing a large document by doubling would copy it again and again.
  std::size_t findings = 0;
  for (const auto& l : r.Layers) findings += l.Findings ? l.Findings->size() : 0;
  std::string out;
  out.reserve(4096 + 1024 * findings);
  JSONOut o(out);
  o.Writer().BeginObject();
  o.Text("schema_version", kSchemaVersion);
  o.BeginObject("tool");
  o.Text("name", r.Tool.Name);
  o.Text("version", r.Tool.Version);
  o.Writer().EndObject();
  writeRun(o, r.Run);
  writeVerdict(o, r.Verdict);
  o.BeginArray("layers");
  for (const auto& l : r.Layers) writeLayer(o, l);
  o.Writer().EndArray();
  o.BeginArray("notes");
  for (const auto& n : r.Notes) writeNote(o, n);
  o.Writer().EndArray();
  o.Writer().EndObject();
  out += '\n';
  return out;
}

}  // namespace lv::render
