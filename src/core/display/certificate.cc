#include "core/display/certificate.h"

#include "core/display/escape.h"

namespace lv::display {

std::string SubjectText(const report::Certificate& c) {
  if (!c.Subject.empty()) return Visible(c.Subject);
  if (!c.DNSNames.empty()) return "(no subject - identified by the names below, which RFC 5280 requires)";
  return "(no subject and no names - this certificate does not say what it is for)";
}

std::string NamesLine(const report::Certificate& c) {
  if (c.DNSNames.empty()) return c.IsCA ? "" : "none presented";
  std::string out;
  for (const auto& name : c.DNSNames) {
    if (!out.empty()) out += ", ";
    AppendVisible(out, name);
  }
  return out;
}

}  // namespace lv::display
