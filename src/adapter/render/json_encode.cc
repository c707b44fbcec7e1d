#include <fmt/format.h>

#include <chrono>

#include "adapter/render/json.h"
#include "adapter/render/json_bodies.h"
#include "adapter/render/json_out.h"
#include "core/display/clock.h"

namespace lv::render {
namespace {

// RFC 3339 in UTC with the fraction of a second, up to nine digits without trailing zeros.
std::string StartedAt(report::Instant t) {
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

void WriteRun(JSONOut& o, const report::Run& run) {
  o.BeginObject("run");
  o.Text("started_at", StartedAt(run.started_at));
  o.Int("duration_ms", display::RoundedMillis(run.duration));
  o.Text("target", run.target);
  o.Text("privilege_level", run.privilege_level.String());
  o.BeginObject("platform");
  o.Text("os", run.platform.os);
  o.Text("arch", run.platform.arch);
  o.Tristate("container", run.platform.container);
  o.Writer().EndObject();
  o.Bool("redacted", run.redacted);
  o.Bool("budget_exceeded", run.budget_exceeded);
  o.Writer().EndObject();
}

void WriteVerdict(JSONOut& o, const report::Verdict& v) {
  o.BeginObject("verdict");
  o.Text("status", v.status.String());
  o.Text("sentence", v.sentence);
  o.TextOrNull("layer", v.layer.String());
  o.Int("exit_code", v.exit_code.Int());
  o.Writer().EndObject();
}

void WriteLayer(JSONOut& o, const report::LayerResult& l) {
  o.Writer().BeginObject();
  o.Text("id", l.id.String());
  o.Text("name", l.id.Name());
  o.Text("status", l.status.String());
  o.TextOrNull("reason", l.reason.String());
  o.TextOrNull("detail", l.detail);
  if (l.findings) {
    o.BeginArray("findings");
    for (const auto& f : *l.findings) WriteFinding(o, f);
    o.Writer().EndArray();
  } else {
    o.Null("findings");
  }
  o.Writer().EndObject();
}

void WriteNote(JSONOut& o, const report::Note& n) {
  o.Writer().BeginObject();
  o.Text("kind", n.kind.String());
  o.TextOrNull("layer", n.layer.String());
  o.TextOrNull("field", n.field);
  o.TextOrNull("reason", n.reason.String());
  o.Text("detail", n.detail);
  o.Writer().EndObject();
}

}  // namespace

std::string CertificateDate(report::CertificateTime t) {
  return display::Timestamp(t);
}

Result<std::string> Encode(const report::Report& r) {
  // About a kilobyte per finding; growing a large document by doubling would copy it again and again.
  std::size_t findings = 0;
  for (const auto& l : r.layers) findings += l.findings ? l.findings->size() : 0;
  std::string out;
  out.reserve(4096 + 1024 * findings);
  JSONOut o(out);
  o.Writer().BeginObject();
  o.Text("schema_version", kSchemaVersion);
  o.BeginObject("tool");
  o.Text("name", r.tool.name);
  o.Text("version", r.tool.version);
  o.Writer().EndObject();
  WriteRun(o, r.run);
  WriteVerdict(o, r.verdict);
  o.BeginArray("layers");
  for (const auto& l : r.layers) WriteLayer(o, l);
  o.Writer().EndArray();
  o.BeginArray("notes");
  for (const auto& n : r.notes) WriteNote(o, n);
  o.Writer().EndArray();
  o.Writer().EndObject();
  out += '\n';
  return out;
}

}  // namespace lv::render
