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

}  // namespace lv::run
