// What the engine masks after the last layer: every detail, summary and note, and the text fields of
// each finding's body by its kind.
#pragma once

#include <vector>

#include "core/redact/redaction.h"
#include "core/report/model.h"

namespace lv::run {

void MaskAll(redact::Redaction& redaction, std::vector<report::LayerResult>& results,
             std::vector<report::Note>& notes);

// Credential masking over a report read back before any form of it is written: a saved one may have
// been edited by hand or written by an older build. Masked text comes through it unchanged.
void MaskReadBack(report::Report& report);

}  // namespace lv::run
