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
std::string htmlText(std::string_view text) {
  std::string shown = display::Visible(text);
  std::string out;
  out.reserve(shown.size() + 16);
  for (char c : shown) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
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

std::string statusClass(const status::Status& s) {
  return "st-" + std::string(display::Look(s).Color);
}

std::string joined(const std::vector<std::string>& items) {
  std::string all;
  for (const auto& i : items) all += (all.empty() ? "" : ", ") + i;
  return all;
}

void writeField(std::string& out, std::string_view label, std::string_view value) {
  out += fmt::format("<dt>{}</dt><dd><code>{}</code></dd>\n", htmlText(label), htmlText(value));
}

void writeChain(std::string& out, const std::vector<report::Certificate>& chain) {
  out += fmt::format("<details class=\"chain\"{}>\n", chain.size() == 1 ? " open" : "");
  out += fmt::format("<summary>certificate chain ({})</summary>\n<ol>\n", chain.size());
  for (const auto& c : chain) {
    out += fmt::format("<li>\n<p class=\"subject\">{}{}</p>\n<dl>\n", htmlText(display::SubjectText(c)),
                       c.IsCA ? " (CA)" : "");
    if (std::string names = display::NamesLine(c); !names.empty()) writeField(out, "names", names);
    writeField(out, "issued by", c.Issuer);
    writeField(out, "sha256", c.FingerprintSHA256);
    writeField(out, "valid", display::Timestamp(c.NotBefore) + " to " + display::Timestamp(c.NotAfter));
    out += "</dl>\n</li>\n";
  }
  out += "</ol>\n</details>\n";
}

void writeFix(std::string& out, const report::Fix& fix) {
  if (fix.RequiresElevation) {
    out += fmt::format("<li class=\"elevation\">needs elevated rights: {}</li>\n", htmlText(fix.Elevation));
  }
  out += fmt::format("<li>run:<pre class=\"cmd\">{}</pre></li>\n", htmlText(fix.Command));
  if (fix.Placeholders && !fix.Placeholders->empty()) {
    out += fmt::format("<li>replace first: <code>{}</code></li>\n", htmlText(joined(*fix.Placeholders)));
  }
  if (!fix.Caveat.empty()) out += fmt::format("<li>note: {}</li>\n", htmlText(fix.Caveat));
}

void writeAuthority(std::string& out, const report::SigningAuthority& a) {
  out += fmt::format("<li>signed by: <code>{}</code></li>\n", htmlText(a.Issuer));
  out += fmt::format("<li>evidence: leaf fingerprint <code>{}</code></li>\n", htmlText(a.LeafFingerprint));
  out += fmt::format("<li>how widely this machine holds it: {}</li>\n", htmlText(a.HeldBy.String()));
  if (a.TrustingStores && !a.TrustingStores->empty()) {
    out += fmt::format("<li>held by: <code>{}</code></li>\n", htmlText(joined(*a.TrustingStores)));
  }
  if (a.RefusingStores && !a.RefusingStores->empty()) {
    out += fmt::format("<li>not held by: <code>{}</code></li>\n", htmlText(joined(*a.RefusingStores)));
  }
  if (a.Inspection) {
    out += fmt::format("<li>inspection product: {}, named in the issuer's {}</li>\n",
                       htmlText(a.Inspection->Product), htmlText(a.Inspection->MatchedAttribute));
  }
  if (!a.Caveat.empty()) out += fmt::format("<li class=\"caveat\">note: {}</li>\n", htmlText(a.Caveat));
}

void writeFinding(std::string& out, const report::Finding& f) {
  out += "<article class=\"finding\">\n<p class=\"summary\">" + htmlText(f.Summary);
  if (std::string value = display::FindingValue(f); !value.empty())
    out += " <code>" + htmlText(value) + "</code>";
  out += " <span class=\"source\">" + htmlText(f.Source.String()) + "</span></p>\n";
  if (f.TLSHandshake && f.TLSHandshake->Chain && !f.TLSHandshake->Chain->empty()) {
    writeChain(out, *f.TLSHandshake->Chain);
  }
  std::string detail;
  if (f.TrustStore && f.TrustStore->Fix) writeFix(detail, *f.TrustStore->Fix);
  if (f.SigningAuthority) writeAuthority(detail, *f.SigningAuthority);
  if (const auto* list = display::Caveats(f)) {
    for (const auto& c : *list) detail += fmt::format("<li class=\"caveat\">note: {}</li>\n", htmlText(c));
  }
  if (f.PACScript && f.PACScript->Asked && !f.PACScript->Asked->empty()) {
    detail += fmt::format("<li>asked a resolver about {} name(s):\n<ul class=\"asked\">\n",
                          f.PACScript->Asked->size());
    for (const auto& name : *f.PACScript->Asked) detail += "<li><code>" + htmlText(name) + "</code></li>\n";
    detail += "</ul>\n</li>\n";
  }
  if (!detail.empty()) out += "<ul class=\"detail\">\n" + detail + "</ul>\n";
  out += "</article>\n";
}

// The anchor of a layer's section. IDs of a valid report are the registry's; escaped all the same.
std::string anchor(const layer::ID& id) {
  return "layer-" + htmlText(id.String());
}

bool hasFindings(const report::LayerResult& l) {
  return l.Findings && !l.Findings->empty();
}

void writeLayers(std::string& out, const std::vector<report::LayerResult>& layers) {
  out += "<section class=\"layers\">\n<h2>Layers</h2>\n<table>\n";
  out +=
      "<thead><tr><th>Layer</th><th></th><th>Status</th><th>Reason</th><th>Detail</th></tr></"
      "thead>\n<tbody>\n";
  for (const auto& l : layers) {
    std::string id = htmlText(l.ID.String());
    if (hasFindings(l)) id = fmt::format("<a href=\"#{}\">{}</a>", anchor(l.ID), id);
    out += fmt::format(
        "<tr class=\"{}\"><td class=\"lid\">{}</td><td>{}</td><td class=\"status\">{} {}</td><td>{}</td>"
        "<td>{}</td></tr>\n",
        statusClass(l.Status), id, htmlText(l.ID.Name()), display::Look(l.Status).Glyph,
        htmlText(l.Status.String()), htmlText(l.Reason.String()), htmlText(l.Detail));
  }
  out += "</tbody>\n</table>\n</section>\n";
}

void writeFindings(std::string& out, const report::LayerResult& l) {
  out += fmt::format("<section class=\"findings\" id=\"{}\">\n<h2>{} - {}</h2>\n", anchor(l.ID),
                     htmlText(l.ID.String()), htmlText(l.ID.Name()));
  auto gathered = display::GatherUnset(*l.Findings);
  for (const auto* f : gathered.rows) writeFinding(out, *f);
  if (!gathered.unset.empty()) {
    out += fmt::format(
        "<article class=\"finding\">\n<p class=\"summary\">not set <span class=\"source\">default</span>: "
        "{}</p>\n</article>\n",
        htmlText(joined(gathered.unset)));
  }
  out += "</section>\n";
}

void writeNotes(std::string& out, const std::vector<report::Note>& notes) {
  out += "<section class=\"notes\">\n<h2>Notes</h2>\n";
  if (notes.empty()) {
    out += "<p>nothing was skipped and nothing was left undetermined</p>\n</section>\n";
    return;
  }
  out += "<ul>\n";
  for (const auto& n : notes) {
    out += "<li>";
    if (!n.Layer.String().empty()) out += htmlText(n.Layer.String()) + " ";
    if (!n.Field.empty()) out += htmlText(n.Field) + " ";
    out += fmt::format("[{}] {}</li>\n", htmlText(n.Kind.String()), htmlText(n.Detail));
  }
  out += "</ul>\n</section>\n";
}

}  // namespace

std::string HTML::Page(const report::Report& r) const {
  std::string out;
  std::size_t findings = 0;
  for (const auto& l : r.Layers) findings += l.Findings ? l.Findings->size() : 0;
  out.reserve(kStyleSheet.size() + 4096 + 512 * findings);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += fmt::format("<title>{} {} - {}</title>\n", htmlText(r.Tool.Name), htmlText(r.Tool.Version),
                     htmlText(r.Run.Target));
  out += fmt::format("<style>\n{}</style>\n</head>\n<body>\n", kStyleSheet);
  const auto& p = r.Run.Platform;
  out += fmt::format("<header>\n<h1>{} {}</h1>\n<p class=\"target\">{}</p>\n", htmlText(r.Tool.Name),
                     htmlText(r.Tool.Version), htmlText(r.Run.Target));
  out += fmt::format("<p class=\"meta\">{} - {} - privilege: {} - took {}</p>\n</header>\n",
                     display::Timestamp(r.Run.StartedAt), htmlText(p.OS + "/" + p.Arch),
                     htmlText(r.Run.PrivilegeLevel.String()), display::CompactDuration(r.Run.Duration));
  const auto& v = r.Verdict;
  out += fmt::format("<section class=\"verdict {}\">\n<p class=\"word\">{} {}</p>\n", statusClass(v.Status),
                     display::Look(v.Status).Glyph, htmlText(v.Status.String()));
  out += fmt::format("<p class=\"sentence\">{}</p>\n<p class=\"exit\">exit {} {}</p>\n</section>\n",
                     htmlText(v.Sentence), v.ExitCode.Int(), htmlText(v.ExitCode.Name()));
  writeLayers(out, r.Layers);
  for (const auto& l : r.Layers) {
    if (hasFindings(l)) writeFindings(out, l);
  }
  writeNotes(out, r.Notes);
  out += fmt::format("<footer><p>{}</p></footer>\n</body>\n</html>\n", kClosing);
  return out;
}

Result<void> HTML::Render(const Writer& writer, const report::Report& r) const {
  if (!writer) return Fail("the HTML page has nowhere to be written");
  return writer(Page(r));
}

}  // namespace lv::render
