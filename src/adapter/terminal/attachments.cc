/*
 * Writes the blocks a finding can carry beneath its row on the terminal page: the TLS certificate
 * chain, a trust-store fix, signing-authority evidence, caveats, and the names a PAC script asked
 * a resolver about. WriteAttachments takes them in that fixed order and writes each one only when
 * its optional part is present and, for lists, non-empty. Every line goes through PageWriter, and
 * strings placed into fixed formats pass through display::Visible first.
 */
#include <fmt/format.h>

#include "adapter/terminal/page.h"
#include "core/display/certificate.h"
#include "core/display/clock.h"
#include "core/display/escape.h"
#include "core/display/value.h"

namespace lv::terminal {
namespace {

using display::Visible;

void WriteCertificate(PageWriter& w, const report::Certificate& c, std::size_t number, std::size_t digits) {
  // The number is left-aligned in a column digits wide, and each later line starts with a blank of
  // that same width. So in a chain of 10, entry 1 prints as "1 " and its detail lines sit one
  // column further right than in a chain of 9.
  std::string blank(digits, ' ');
  w.Trimmed(
      fmt::format("        {:<{}}  {}{}", number, digits, display::SubjectText(c), c.is_ca ? "  (CA)" : ""));
  // The names line is skipped only for a CA with no names; a leaf with no names still prints "none
  // presented".
  if (!c.dns_names.empty() || !c.is_ca) {
    std::string lead = "        " + blank + "  names      ";
    auto width = display::Width(lead);
    w.Flow(lead, width, width,
           c.dns_names.empty() ? std::vector<Piece>{{"none presented", 0}} : CommaList(c.dns_names));
  }
  w.Trimmed(fmt::format("        {}  issued by  {}", blank, Visible(c.issuer)));
  w.Trimmed(fmt::format("        {}  sha256     {}", blank, Visible(c.fingerprint_sh_a256)));
  w.Trimmed(fmt::format("        {}  valid      {} to {}", blank, display::Timestamp(c.not_before),
                        display::Timestamp(c.not_after)));
}

void WriteChain(PageWriter& w, const std::vector<report::Certificate>& chain) {
  // digits is the decimal width of the chain length: 9 gives 1 and 10 gives 2.
  auto digits = fmt::formatted_size("{}", chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) WriteCertificate(w, chain[i], i + 1, digits);
}

void WriteFix(PageWriter& w, const report::Fix& fix) {
  if (fix.requires_elevation) w.Labelled("needs elevated rights:", Words(fix.elevation));
  w.Labelled("run:", {Piece{Visible(fix.command), 0}});
  if (fix.placeholders && !fix.placeholders->empty())
    w.Labelled("replace first:", CommaList(*fix.placeholders));
  if (!fix.caveat.empty()) w.Labelled("note:", Words(fix.caveat));
}

void WriteAuthority(PageWriter& w, const report::SigningAuthority& a) {
  w.Labelled("evidence:", {Piece{"leaf", 0}, Piece{"fingerprint", 1}, Piece{Visible(a.leaf_fingerprint), 1}});
  if (a.trusting_stores && !a.trusting_stores->empty()) w.Labelled("held by:", CommaList(*a.trusting_stores));
  if (a.refusing_stores && !a.refusing_stores->empty())
    w.Labelled("not held by:", CommaList(*a.refusing_stores));
  if (a.inspection) {
    w.Labelled("inspection product:", Words(fmt::format("{}, named in the issuer's {}", a.inspection->product,
                                                        a.inspection->matched_attribute)));
  }
  // Unlike the note for a fix, this note is written even when the caveat is empty.
  w.Labelled("note:", Words(a.caveat));
}

void WriteAsked(PageWriter& w, const std::vector<std::string>& names) {
  w.Line(fmt::format("        asked a resolver about {} name(s):", names.size()));
  for (const auto& name : names) w.Trimmed("          " + Visible(name));
}

}  // namespace

void WriteAttachments(PageWriter& w, const report::Finding& f) {
  if (f.tls_handshake && f.tls_handshake->chain && !f.tls_handshake->chain->empty())
    WriteChain(w, *f.tls_handshake->chain);
  if (f.trust_store && f.trust_store->fix) WriteFix(w, *f.trust_store->fix);
  if (f.signing_authority) WriteAuthority(w, *f.signing_authority);
  if (const auto* list = display::Caveats(f)) {
    for (const auto& caveat : *list) w.Labelled("note:", Words(caveat));
  }
  if (f.pac_script && f.pac_script->asked && !f.pac_script->asked->empty())
    WriteAsked(w, *f.pac_script->asked);
}

}  // namespace lv::terminal
