#include "app/run/mask.h"

#include "core/redact/findings.h"

namespace lv::run {

void MaskAll(redact::Redaction& redaction, std::vector<report::LayerResult>& results,
             std::vector<report::Note>& notes) {
  for (auto& r : results) {
    r.Detail = redaction.Text(r.Detail);
    if (!r.Findings) continue;
    for (auto& f : *r.Findings) f = redact::MaskFinding(redaction, f);
  }
  for (auto& n : notes) n.Detail = redaction.Text(n.Detail);
}

}  // namespace lv::run
