/*
 * Turns a certificate's subject and DNS names into page text, escaping each through Visible or
 * AppendVisible, and puts a sentence or a fixed word where the certificate leaves the field empty.
 */
#include "core/display/certificate.h"

#include "core/display/escape.h"

namespace lv::display {

std::string SubjectText(const report::Certificate& c) {
  if (!c.subject.empty()) return Visible(c.subject);
  if (!c.dns_names.empty()) return "(no subject - identified by the names below, which RFC 5280 requires)";
  return "(no subject and no names - this certificate does not say what it is for)";
}

std::string NamesLine(const report::Certificate& c) {
  if (c.dns_names.empty()) return c.is_ca ? "" : "none presented";
  std::string out;
  for (const auto& name : c.dns_names) {
    if (!out.empty()) out += ", ";
    AppendVisible(out, name);
  }
  return out;
}

}  // namespace lv::display
