/*
 * Builds the Markdown page for a report as one string: a heading with tool, version and target, a
 * run line, the verdict, a table of layers, a section for each layer whose findings are present
 * and non-empty, the notes and the closing sentence. Doc only appends lines, each with a newline,
 * and the Write helpers add their parts to it in page order. Every report text goes through
 * MdText, MdLead, MdCode or FencedBlock before it is added. Render builds the page and hands it to
 * the writer in a single call, returning the writer's result.
 */
#include <fmt/format.h>

#include "adapter/render/markdown_escape.h"
#include "adapter/render/pages.h"
#include "core/display/certificate.h"
#include "core/display/clock.h"
#include "core/display/value.h"

namespace lv::render {
namespace {

// All items become a single code span, joined by ", "; an empty list gives the code span of empty
// text.
std::string JoinedCode(const std::vector<std::string>& items) {
  std::string all;
  for (const auto& i : items) all += (all.empty() ? "" : ", ") + i;
  return MdCode(all);
}

class Doc {
 public:
  // The default empty line writes a blank line, which Markdown needs between blocks.
  void Line(std::string_view line = {}) {
    out_ += line;
    out_ += '\n';
  }
  // A reference is returned so multi-line blocks that already end in newlines can be appended, and
  // so Page can move the string out.
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

void WriteChain(Doc& d, const std::vector<report::Certificate>& chain) {
  // Items are numbered from 1 and indented two spaces, so they nest under the finding's list item.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const auto& c = chain[i];
    // The subject opens the item's text, so MdLead escapes a leading marker in it.
    d.Line(fmt::format("  - {}. {}{}", i + 1, MdLead(display::SubjectText(c)), c.is_ca ? " (CA)" : ""));
    if (std::string names = display::NamesLine(c); !names.empty()) d.Line("    - names: " + MdCode(names));
    d.Line("    - issued by: " + MdCode(c.issuer));
    d.Line("    - sha256: " + MdCode(c.fingerprint_sh_a256));
    d.Line(fmt::format("    - valid: {} to {}", MdCode(display::Timestamp(c.not_before)),
                       MdCode(display::Timestamp(c.not_after))));
  }
}

void WriteFix(Doc& d, const report::Fix& fix) {
  if (fix.requires_elevation) d.Line("  - needs elevated rights: " + MdText(fix.elevation));
  d.Line("  - run:");
  // The blank line lets the fence open as its own block inside the list item.
  d.Line();
  // Indented under its item, so the command stays part of the list it belongs to.
  d.Out() += FencedBlock(fix.command, "    ");
  // Placeholders are optional; absent or empty, no line is written.
  if (fix.placeholders && !fix.placeholders->empty())
    d.Line("  - replace first: " + JoinedCode(*fix.placeholders));
  if (!fix.caveat.empty()) d.Line("  - note: " + MdText(fix.caveat));
}

void WriteAuthority(Doc& d, const report::SigningAuthority& a) {
  d.Line("  - signed by: " + MdCode(a.issuer));
  d.Line("  - evidence: leaf fingerprint " + MdCode(a.leaf_fingerprint));
  d.Line("  - how widely this machine holds it: " + MdText(a.held_by.String()));
  if (a.trusting_stores && !a.trusting_stores->empty())
    d.Line("  - held by: " + JoinedCode(*a.trusting_stores));
  if (a.refusing_stores && !a.refusing_stores->empty())
    d.Line("  - not held by: " + JoinedCode(*a.refusing_stores));
  // The inspection line is written only when an inspection is present.
  if (a.inspection) {
    d.Line(fmt::format("  - inspection product: {}, named in the issuer's {}", MdText(a.inspection->product),
                       MdText(a.inspection->matched_attribute)));
  }
  if (!a.caveat.empty()) d.Line("  - note: " + MdText(a.caveat));
}

void WriteFinding(Doc& d, const report::Finding& f) {
  // The summary follows "- " and opens the item, so "# not a heading" becomes "\# not a heading".
  std::string line = "- " + MdLead(f.summary);
  if (auto value = display::FindingValue(f)) line += "  " + MdCode(*value);
  // The source closes the line in italics, as in "*(detected)*".
  d.Line(line + "  *(" + MdText(f.source.String()) + ")*");
  // The chain is written only when the handshake and its chain are present and the chain is not
  // empty.
  if (f.tls_handshake && f.tls_handshake->chain && !f.tls_handshake->chain->empty())
    WriteChain(d, *f.tls_handshake->chain);
  if (f.trust_store && f.trust_store->fix) WriteFix(d, *f.trust_store->fix);
  if (f.signing_authority) WriteAuthority(d, *f.signing_authority);
  // A null pointer here means there are no caveats to write.
  if (const auto* list = display::Caveats(f)) {
    for (const auto& c : *list) d.Line("  - note: " + MdText(c));
  }
  if (f.pac_script && f.pac_script->asked && !f.pac_script->asked->empty()) {
    // The count comes first, then one nested item per name.
    d.Line(fmt::format("  - asked a resolver about {} name(s):", f.pac_script->asked->size()));
    for (const auto& name : *f.pac_script->asked) d.Line("    - " + MdCode(name));
  }
}

void WriteFindings(Doc& d, const report::LayerResult& l) {
  d.Line();
  // Each section heading is a third-level heading with the layer's id and name.
  d.Line(fmt::format("### {} {}", MdText(l.id.String()), MdText(l.id.Name())));
  d.Line();
  // Findings are dereferenced unchecked; Page calls this only for layers whose findings are
  // present and non-empty.
  auto gathered = display::GatherUnset(*l.findings);
  for (const auto* f : gathered.rows) WriteFinding(d, *f);
  if (gathered.unset.empty()) return;
  std::string names;
  // Unset names are joined first and escaped once, as one text.
  for (const auto& n : gathered.unset) names += (names.empty() ? "" : ", ") + n;
  d.Line(fmt::format("- not set *(default)*: {}", MdText(names)));
}

void WriteNotes(Doc& d, const std::vector<report::Note>& notes) {
  // An empty list still gets a sentence, so the section is never bare.
  if (notes.empty()) {
    d.Line("nothing was skipped and nothing was left undetermined");
    return;
  }
  for (const auto& n : notes) {
    std::string line;
    // Layer and field are each followed by a space only when present: layer "L2" and field "proxy"
    // give "- L2 proxy [kind] detail".
    if (!n.layer.String().empty()) line += n.layer.String() + " ";
    if (!n.field.empty()) line += n.field + " ";
    d.Line(fmt::format("- {}[{}] {}", MdLead(line), MdText(n.kind.String()), MdText(n.detail)));
  }
}

}  // namespace

std::string Markdown::Page(const report::Report& r) const {
  Doc d;
  d.Line(fmt::format("# {} {} - {}", MdText(r.tool.name), MdText(r.tool.version), MdText(r.run.target)));
  d.Line();
  const auto& p = r.run.platform;
  d.Line(fmt::format("{} - {} - privilege: {} - took {}", MdText(display::Timestamp(r.run.started_at)),
                     MdText(p.os + "/" + p.arch), MdText(r.run.privilege_level.String()),
                     MdText(display::CompactDuration(r.run.duration))));
  d.Line();
  d.Line("## Verdict");
  d.Line();
  d.Line(fmt::format("**{}** - {}", MdText(r.verdict.status.String()), MdText(r.verdict.sentence)));
  d.Line();
  // The exit code is written as its number and its name, with no escaping.
  d.Line(fmt::format("exit {} {}", r.verdict.exit_code.Int(), r.verdict.exit_code.Name()));
  d.Line();
  d.Line("## Layers");
  d.Line();
  // Five columns; the second header is empty and holds the layer's name.
  d.Line("| Layer | | Status | Reason | Detail |");
  d.Line("|---|---|---|---|---|");
  for (const auto& l : r.layers) {
    // Cells use MdText only, which escapes "|", so a text cannot split a cell; code spans are kept
    // out of the table.
    d.Line(fmt::format("| {} | {} | {} | {} | {} |", MdText(l.id.String()), MdText(l.id.Name()),
                       MdText(l.status.String()), MdText(l.reason.String()), MdText(l.detail)));
  }
  // A second pass puts the finding sections after the whole table, in layer order.
  for (const auto& l : r.layers) {
    if (l.findings && !l.findings->empty()) WriteFindings(d, l);
  }
  d.Line();
  d.Line("## Notes");
  d.Line();
  WriteNotes(d, r.notes);
  d.Line();
  d.Line("---");
  d.Line();
  d.Line(kClosing);
  return std::move(d.Out());
}

Result<void> Markdown::Render(const Writer& writer, const report::Report& r) const {
  // A null writer gets an error instead of a call on an empty std::function, which would throw.
  if (!writer) return Fail("the Markdown page has nowhere to be written");
  return writer(Page(r));
}

}  // namespace lv::render
