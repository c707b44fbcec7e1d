/*
 * Turns a report into one HTML page that needs no script. The page has a head with the inlined
 * style sheet, a header with run facts, the verdict, a table of every layer, a findings section
 * for each layer that has findings, the notes and a footer. Page appends these in that order to
 * one string, and each Write helper appends its own fragment to the string it is given. Report
 * text goes through HtmlText before it enters markup. Glyphs, timestamps, durations and class
 * names go in as the display helpers return them.
 */
#include <fmt/format.h>

#include "adapter/render/html_style.h"
#include "adapter/render/pages.h"
#include "core/display/certificate.h"
#include "core/display/clock.h"
#include "core/display/escape.h"
#include "core/display/look.h"
#include "core/display/value.h"

namespace lv::render {
namespace {

// Visible, then the five characters that could open an element or leave an attribute.
std::string HtmlText(std::string_view text) {
  // Visible runs first, so escaping applies to the text as shown: for example, a<b"c becomes
  // a&lt;b&#34;c.
  std::string shown = display::Visible(text);
  std::string out;
  out.reserve(shown.size() + 16);
  for (char c : shown) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      // Both quote characters are escaped, so the result cannot end an attribute whichever quote
      // delimits it.
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The class is st- followed by the look's colour, such as st-red, matching the four colour rules
// in the style sheet; it is not escaped.
std::string StatusClass(const status::Status& s) {
  return "st-" + std::string(display::Look(s).color);
}

std::string Joined(const std::vector<std::string>& items) {
  // The test is whether anything was written yet, so leading empty items add no separator: {"",
  // "a"} gives "a", and an empty list gives an empty string.
  std::string all;
  for (const auto& i : items) all += (all.empty() ? "" : ", ") + i;
  return all;
}

void WriteField(std::string& out, std::string_view label, std::string_view value) {
  out += fmt::format("<dt>{}</dt><dd><code>{}</code></dd>\n", HtmlText(label), HtmlText(value));
}

void WriteChain(std::string& out, const std::vector<report::Certificate>& chain) {
  // A chain of one certificate starts expanded; any longer chain starts folded behind its summary.
  out += fmt::format("<details class=\"chain\"{}>\n", chain.size() == 1 ? " open" : "");
  out += fmt::format("<summary>certificate chain ({})</summary>\n<ol>\n", chain.size());
  for (const auto& c : chain) {
    out += fmt::format("<li>\n<p class=\"subject\">{}{}</p>\n<dl>\n", HtmlText(display::SubjectText(c)),
                       c.is_ca ? " (CA)" : "");
    // The names row appears only when NamesLine returns text.
    if (std::string names = display::NamesLine(c); !names.empty()) WriteField(out, "names", names);
    WriteField(out, "issued by", c.issuer);
    WriteField(out, "sha256", c.fingerprint_sh_a256);
    WriteField(out, "valid", display::Timestamp(c.not_before) + " to " + display::Timestamp(c.not_after));
    out += "</dl>\n</li>\n";
  }
  out += "</ol>\n</details>\n";
}

void WriteFix(std::string& out, const report::Fix& fix) {
  // The elevation line comes before the command, so the rights needed are read before what to run.
  if (fix.requires_elevation) {
    out += fmt::format("<li class=\"elevation\">needs elevated rights: {}</li>\n", HtmlText(fix.elevation));
  }
  // The command sits in pre.cmd, which the style sheet makes selectable in one click and never
  // re-splits.
  out += fmt::format("<li>run:<pre class=\"cmd\">{}</pre></li>\n", HtmlText(fix.command));
  // Placeholders are listed only when the list exists and holds an entry; an absent list and an
  // empty one both write nothing.
  if (fix.placeholders && !fix.placeholders->empty()) {
    out += fmt::format("<li>replace first: <code>{}</code></li>\n", HtmlText(Joined(*fix.placeholders)));
  }
  if (!fix.caveat.empty()) out += fmt::format("<li>note: {}</li>\n", HtmlText(fix.caveat));
}

void WriteAuthority(std::string& out, const report::SigningAuthority& a) {
  out += fmt::format("<li>signed by: <code>{}</code></li>\n", HtmlText(a.issuer));
  out += fmt::format("<li>evidence: leaf fingerprint <code>{}</code></li>\n", HtmlText(a.leaf_fingerprint));
  out += fmt::format("<li>how widely this machine holds it: {}</li>\n", HtmlText(a.held_by.String()));
  if (a.trusting_stores && !a.trusting_stores->empty()) {
    out += fmt::format("<li>held by: <code>{}</code></li>\n", HtmlText(Joined(*a.trusting_stores)));
  }
  if (a.refusing_stores && !a.refusing_stores->empty()) {
    out += fmt::format("<li>not held by: <code>{}</code></li>\n", HtmlText(Joined(*a.refusing_stores)));
  }
  if (a.inspection) {
    out += fmt::format("<li>inspection product: {}, named in the issuer's {}</li>\n",
                       HtmlText(a.inspection->product), HtmlText(a.inspection->matched_attribute));
  }
  if (!a.caveat.empty()) out += fmt::format("<li class=\"caveat\">note: {}</li>\n", HtmlText(a.caveat));
}

void WriteFinding(std::string& out, const report::Finding& f) {
  // One paragraph holds the summary, the finding's value when FindingValue gives one, and the
  // source.
  out += "<article class=\"finding\">\n<p class=\"summary\">" + HtmlText(f.summary);
  if (auto value = display::FindingValue(f)) out += " <code>" + HtmlText(*value) + "</code>";
  out += " <span class=\"source\">" + HtmlText(f.source.String()) + "</span></p>\n";
  if (f.tls_handshake && f.tls_handshake->chain && !f.tls_handshake->chain->empty()) {
    WriteChain(out, *f.tls_handshake->chain);
  }
  // Detail items gather in their own string, so the surrounding list is written only when at least
  // one item exists, and no empty list appears.
  std::string detail;
  if (f.trust_store && f.trust_store->fix) WriteFix(detail, *f.trust_store->fix);
  if (f.signing_authority) WriteAuthority(detail, *f.signing_authority);
  if (const auto* list = display::Caveats(f)) {
    for (const auto& c : *list) detail += fmt::format("<li class=\"caveat\">note: {}</li>\n", HtmlText(c));
  }
  if (f.pac_script && f.pac_script->asked && !f.pac_script->asked->empty()) {
    detail += fmt::format("<li>asked a resolver about {} name(s):\n<ul class=\"asked\">\n",
                          f.pac_script->asked->size());
    for (const auto& name : *f.pac_script->asked) detail += "<li><code>" + HtmlText(name) + "</code></li>\n";
    detail += "</ul>\n</li>\n";
  }
  if (!detail.empty()) out += "<ul class=\"detail\">\n" + detail + "</ul>\n";
  out += "</article>\n";
}

// The anchor of a layer's section. IDs of a valid report are the registry's; escaped all the same.
std::string Anchor(const layer::ID& id) {
  // Both the table link and the section id come from here, so they match.
  return "layer-" + HtmlText(id.String());
}

bool HasFindings(const report::LayerResult& l) {
  // An absent list and an empty one both count as no findings. The same test decides the table
  // link and whether a section is written, so no link points at a missing section.
  return l.findings && !l.findings->empty();
}

void WriteLayers(std::string& out, const std::vector<report::LayerResult>& layers) {
  out += "<section class=\"layers\">\n<h2>Layers</h2>\n<table>\n";
  out +=
      "<thead><tr><th>Layer</th><th></th><th>Status</th><th>Reason</th><th>Detail</th></tr></thead>\n<tbody>\n";
  for (const auto& l : layers) {
    std::string id = HtmlText(l.id.String());
    if (HasFindings(l)) id = fmt::format("<a href=\"#{}\">{}</a>", Anchor(l.id), id);
    out += fmt::format(
        "<tr class=\"{}\"><td class=\"lid\">{}</td><td>{}</td><td class=\"status\">{} {}</td><td>{}</td><td>{}</td></tr>\n",
        StatusClass(l.status), id, HtmlText(l.id.Name()), display::Look(l.status).glyph,
        HtmlText(l.status.String()), HtmlText(l.reason.String()), HtmlText(l.detail));
  }
  out += "</tbody>\n</table>\n</section>\n";
}

void WriteFindings(std::string& out, const report::LayerResult& l) {
  out += fmt::format("<section class=\"findings\" id=\"{}\">\n<h2>{} - {}</h2>\n", Anchor(l.id),
                     HtmlText(l.id.String()), HtmlText(l.id.Name()));
  // findings is dereferenced unchecked; Page calls this only where HasFindings holds. Unset names
  // share one closing line: unset a and b give "not set default: a, b".
  auto gathered = display::GatherUnset(*l.findings);
  for (const auto* f : gathered.rows) WriteFinding(out, *f);
  if (!gathered.unset.empty()) {
    out += fmt::format(
        "<article class=\"finding\">\n<p class=\"summary\">not set <span class=\"source\">default</span>: {}</p>\n</article>\n",
        HtmlText(Joined(gathered.unset)));
  }
  out += "</section>\n";
}

void WriteNotes(std::string& out, const std::vector<report::Note>& notes) {
  out += "<section class=\"notes\">\n<h2>Notes</h2>\n";
  // With no notes the section still appears, with a sentence saying so, and no list is opened.
  if (notes.empty()) {
    out += "<p>nothing was skipped and nothing was left undetermined</p>\n</section>\n";
    return;
  }
  out += "<ul>\n";
  for (const auto& n : notes) {
    out += "<li>";
    // An empty layer or field is left out, so a note may begin at its bracketed kind.
    if (!n.layer.String().empty()) out += HtmlText(n.layer.String()) + " ";
    if (!n.field.empty()) out += HtmlText(n.field) + " ";
    out += fmt::format("[{}] {}</li>\n", HtmlText(n.kind.String()), HtmlText(n.detail));
  }
  out += "</ul>\n</section>\n";
}

}  // namespace

std::string HTML::Page(const report::Report& r) const {
  std::string out;
  std::size_t findings = 0;
  // The finding count sizes the reserve: the style sheet plus 4096 bytes plus 512 per finding, so
  // 10 findings reserve the sheet plus 9216 bytes.
  for (const auto& l : r.layers) findings += l.findings ? l.findings->size() : 0;
  out.reserve(kStyleSheet.size() + 4096 + 512 * findings);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += fmt::format("<title>{} {} - {}</title>\n", HtmlText(r.tool.name), HtmlText(r.tool.version),
                     HtmlText(r.run.target));
  out += fmt::format("<style>\n{}</style>\n</head>\n<body>\n", kStyleSheet);
  const auto& p = r.run.platform;
  out += fmt::format("<header>\n<h1>{} {}</h1>\n<p class=\"target\">{}</p>\n", HtmlText(r.tool.name),
                     HtmlText(r.tool.version), HtmlText(r.run.target));
  out += fmt::format("<p class=\"meta\">{} - {} - privilege: {} - took {}</p>\n</header>\n",
                     display::Timestamp(r.run.started_at), HtmlText(p.os + "/" + p.arch),
                     HtmlText(r.run.privilege_level.String()), display::CompactDuration(r.run.duration));
  const auto& v = r.verdict;
  out += fmt::format("<section class=\"verdict {}\">\n<p class=\"word\">{} {}</p>\n", StatusClass(v.status),
                     display::Look(v.status).glyph, HtmlText(v.status.String()));
  out += fmt::format("<p class=\"sentence\">{}</p>\n<p class=\"exit\">exit {} {}</p>\n</section>\n",
                     HtmlText(v.sentence), v.exit_code.Int(), HtmlText(v.exit_code.Name()));
  WriteLayers(out, r.layers);
  // Findings sections follow the table in layer order, only for layers with findings.
  for (const auto& l : r.layers) {
    if (HasFindings(l)) WriteFindings(out, l);
  }
  WriteNotes(out, r.notes);
  out += fmt::format("<footer><p>{}</p></footer>\n</body>\n</html>\n", kClosing);
  return out;
}

Result<void> HTML::Render(const Writer& writer, const report::Report& r) const {
  // A missing writer fails before the page is built; otherwise the writer's own result is
  // returned.
  if (!writer) return Fail("the HTML page has nowhere to be written");
  return writer(Page(r));
}

}  // namespace lv::render
