#include <fmt/format.h>

#include "adapter/terminal/page.h"
#include "core/display/certificate.h"
#include "core/display/clock.h"
#include "core/display/escape.h"
#include "core/display/value.h"

namespace lv::terminal {
namespace {

using display::Visible;

void writeCertificate(PageWriter& w, const report::Certificate& c, std::size_t number, std::size_t digits) {
  std::string blank(digits, ' ');
  w.Trimmed(
      fmt::format("        {:<{}}  {}{}", number, digits, display::SubjectText(c), c.IsCA ? "  (CA)" : ""));
  if (!c.DNSNames.empty() || !c.IsCA) {
    std::string lead = "        " + blank + "  names      ";
    auto width = display::Width(lead);
    w.Flow(lead, width, width,
           c.DNSNames.empty() ? std::vector<Piece>{{"none presented", 0}} : CommaList(c.DNSNames));
  }
  w.Trimmed(fmt::format("        {}  issued by  {}", blank, Visible(c.Issuer)));
  w.Trimmed(fmt::format("        {}  sha256     {}", blank, Visible(c.FingerprintSHA256)));
  w.Trimmed(fmt::format("        {}  valid      {} to {}", blank, display::Timestamp(c.NotBefore),
                        display::Timestamp(c.NotAfter)));
}

void writeChain(PageWriter& w, const std::vector<report::Certificate>& chain) {
  auto digits = fmt::formatted_size("{}", chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) writeCertificate(w, chain[i], i + 1, digits);
}

void writeFix(PageWriter& w, const report::Fix& fix) {
  if (fix.RequiresElevation) w.Labelled("needs elevated rights:", Words(fix.Elevation));
  w.Labelled("run:", {Piece{Visible(fix.Command), 0}});
  if (fix.Placeholders && !fix.Placeholders->empty())
    w.Labelled("replace first:", CommaList(*fix.Placeholders));
  if (!fix.Caveat.empty()) w.Labelled("note:", Words(fix.Caveat));
}

void writeAuthority(PageWriter& w, const report::SigningAuthority& a) {
  w.Labelled("evidence:", {Piece{"leaf", 0}, Piece{"fingerprint", 1}, Piece{Visible(a.LeafFingerprint), 1}});
  if (a.TrustingStores && !a.TrustingStores->empty()) w.Labelled("held by:", CommaList(*a.TrustingStores));
  if (a.RefusingStores && !a.RefusingStores->empty())
    w.Labelled("not held by:", CommaList(*a.RefusingStores));
  if (a.Inspection) {
    w.Labelled("inspection product:", Words(fmt::format("{}, named in the issuer's {}", a.Inspection->Product,
                                                        a.Inspection->MatchedAttribute)));
  }
  w.Labelled("note:", Words(a.Caveat));
}

void writeAsked(PageWriter& w, const std::vector<std::string>& names) {
  w.Line(fmt::format("        asked a resolver about {} name(s):", names.size()));
  for (const auto& name : names) w.Trimmed("          " + Visible(name));
}

}  // namespace

void WriteAttachments(PageWriter& w, const report::Finding& f) {
  if (f.TLSHandshake && f.TLSHandshake->Chain && !f.TLSHandshake->Chain->empty())
    writeChain(w, *f.TLSHandshake->Chain);
  if (f.TrustStore && f.TrustStore->Fix) writeFix(w, *f.TrustStore->Fix);
  if (f.SigningAuthority) writeAuthority(w, *f.SigningAuthority);
  if (const auto* list = display::Caveats(f)) {
    for (const auto& caveat : *list) w.Labelled("note:", Words(caveat));
  }
  if (f.PACScript && f.PACScript->Asked && !f.PACScript->Asked->empty()) writeAsked(w, *f.PACScript->Asked);
}

}  // namespace lv::terminal
