#include <fmt/format.h>

#include "adapter/render/markdown_escape.h"
#include "adapter/render/pages.h"
#include "core/display/certificate.h"
#include "core/display/clock.h"
#include "core/display/value.h"

namespace lv::render {
namespace {

std::string joinedCode(const std::vector<std::string>& items) {
  std::string all;
  for (const auto& i : items) all += (all.empty() ? "" : ", ") + i;
  return MdCode(all);
}

class Doc {
 public:
  void Line(std::string_view line = {}) {
    out_ += line;
    out_ += '\n';
  }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

void writeChain(Doc& d, const std::vector<report::Certificate>& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const auto& c = chain[i];
    d.Line(fmt::format("  - {}. {}{}", i + 1, MdLead(display::SubjectText(c)), c.IsCA ? " (CA)" : ""));
    if (std::string names = display::NamesLine(c); !names.empty()) d.Line("    - names: " + MdCode(names));
    d.Line("    - issued by: " + MdCode(c.Issuer));
    d.Line("    - sha256: " + MdCode(c.FingerprintSHA256));
    d.Line(fmt::format("    - valid: {} to {}", MdCode(display::Timestamp(c.NotBefore)),
                       MdCode(display::Timestamp(c.NotAfter))));
  }
}

void writeFix(Doc& d, const report::Fix& fix) {
  if (fix.RequiresElevation) d.Line("  - needs elevated rights: " + MdText(fix.Elevation));
  d.Line("  - run:");
  d.Line();
  // Indented under its item, so the command stays part of the list it belongs to.
  d.Out() += FencedBlock(fix.Command, "    ");
  if (fix.Placeholders && !fix.Placeholders->empty())
    d.Line("  - replace first: " + joinedCode(*fix.Placeholders));
  if (!fix.Caveat.empty()) d.Line("  - note: " + MdText(fix.Caveat));
}

void writeAuthority(Doc& d, const report::SigningAuthority& a) {
  d.Line("  - signed by: " + MdCode(a.Issuer));
  d.Line("  - evidence: leaf fingerprint " + MdCode(a.LeafFingerprint));
  d.Line("  - how widely this machine holds it: " + MdText(a.HeldBy.String()));
  if (a.TrustingStores && !a.TrustingStores->empty()) d.Line("  - held by: " + joinedCode(*a.TrustingStores));
  if (a.RefusingStores && !a.RefusingStores->empty())
    d.Line("  - not held by: " + joinedCode(*a.RefusingStores));
  if (a.Inspection) {
    d.Line(fmt::format("  - inspection product: {}, named in the issuer's {}", MdText(a.Inspection->Product),
                       MdText(a.Inspection->MatchedAttribute)));
  }
  if (!a.Caveat.empty()) d.Line("  - note: " + MdText(a.Caveat));
}

void writeFinding(Doc& d, const report::Finding& f) {
  std::string line = "- " + MdLead(f.Summary);
  if (std::string value = display::FindingValue(f); !value.empty()) line += "  " + MdCode(value);
  d.Line(line + "  *(" + MdText(f.Source.String()) + ")*");
  if (f.TLSHandshake && f.TLSHandshake->Chain && !f.TLSHandshake->Chain->empty())
    writeChain(d, *f.TLSHandshake->Chain);
  if (f.TrustStore && f.TrustStore->Fix) writeFix(d, *f.TrustStore->Fix);
  if (f.SigningAuthority) writeAuthority(d, *f.SigningAuthority);
  if (const auto* list = display::Caveats(f)) {
    for (const auto& c : *list) d.Line("  - note: " + MdText(c));
  }
  if (f.PACScript && f.PACScript->Asked && !f.PACScript->Asked->empty()) {
    d.Line(fmt::format("  - asked a resolver about {} name(s):", f.PACScript->Asked->size()));
    for (const auto& name : *f.PACScript->Asked) d.Line("    - " + MdCode(name));
  }
}

void writeFindings(Doc& d, const report::LayerResult& l) {
  d.Line();
  d.Line(fmt::format("### {} {}", MdText(l.ID.String()), MdText(l.ID.Name())));
  d.Line();
  auto gathered = display::GatherUnset(*l.Findings);
  for (const auto* f : gathered.rows) writeFinding(d, *f);
  if (gathered.unset.empty()) return;
  std::string names;
  for (const auto& n : gathered.unset) names += (names.empty() ? "" : ", ") + n;
  d.Line(fmt::format("- not set *(default)*: {}", MdText(names)));
}

void writeNotes(Doc& d, const std::vector<report::Note>& notes) {
  if (notes.empty()) {
    d.Line("nothing was skipped and nothing was left undetermined");
    return;
  }
  for (const auto& n : notes) {
    std::string line;
    if (!n.Layer.String().empty()) line += n.Layer.String() + " ";
    if (!n.Field.empty()) line += n.Field + " ";
    d.Line(fmt::format("- {}[{}] {}", MdLead(line), MdText(n.Kind.String()), MdText(n.Detail)));
  }
}

}  // namespace

std::string Markdown::Page(const report::Report& r) const {
  Doc d;
  d.Line(fmt::format("# {} {} - {}", MdText(r.Tool.Name), MdText(r.Tool.Version), MdText(r.Run.Target)));
  d.Line();
  const auto& p = r.Run.Platform;
  d.Line(fmt::format("{} - {} - privilege: {} - took {}", MdText(display::Timestamp(r.Run.StartedAt)),
                     MdText(p.OS + "/" + p.Arch), MdText(r.Run.PrivilegeLevel.String()),
                     MdText(display::CompactDuration(r.Run.Duration))));
  d.Line();
  d.Line("## Verdict");
  d.Line();
  d.Line(fmt::format("**{}** - {}", MdText(r.Verdict.Status.String()), MdText(r.Verdict.Sentence)));
  d.Line();
  d.Line(fmt::format("exit {} {}", r.Verdict.ExitCode.Int(), r.Verdict.ExitCode.Name()));
  d.Line();
  d.Line("## Layers");
  d.Line();
  d.Line("| Layer | | Status | Reason | Detail |");
  d.Line("|---|---|---|---|---|");
  for (const auto& l : r.Layers) {
    d.Line(fmt::format("| {} | {} | {} | {} | {} |", MdText(l.ID.String()), MdText(l.ID.Name()),
                       MdText(l.Status.String()), MdText(l.Reason.String()), MdText(l.Detail)));
  }
  for (const auto& l : r.Layers) {
    if (l.Findings && !l.Findings->empty()) writeFindings(d, l);
  }
  d.Line();
  d.Line("## Notes");
  d.Line();
  writeNotes(d, r.Notes);
  d.Line();
  d.Line("---");
  d.Line();
  d.Line(kClosing);
  return std::move(d.Out());
}

Result<void> Markdown::Render(const Writer& writer, const report::Report& r) const {
  if (!writer) return Fail("the Markdown page has nowhere to be written");
  return writer(Page(r));
}

}  // namespace lv::render
