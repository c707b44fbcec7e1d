#include "app/run/mask.h"

#include "core/redact/findings.h"

namespace lv::run {

void MaskAll(redact::Redaction& redaction, std::vector<report::LayerResult>& results,
             std::vector<report::Note>& notes) {
  for (auto& r : results) {
    r.detail = redaction.Text(r.detail);
    if (!r.findings) continue;
    for (auto& f : *r.findings) f = redact::MaskFinding(redaction, f);
  }
  for (auto& n : notes) n.detail = redaction.Text(n.detail);
}

void MaskReadBack(report::Report& report) {
  redact::Redaction credentials;
  MaskAll(credentials, report.layers, report.notes);
  report.run.target = credentials.Text(report.run.target);
  report.verdict.sentence = credentials.Text(report.verdict.sentence);
}

}  // namespace lv::run
