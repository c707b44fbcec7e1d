// Walks the six layers in order under an overall budget and a per-layer limit, holds each to the
// layer contract, masks what the report must not show, and assembles the report.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run/answer.h"
#include "base/context.h"
#include "base/error.h"
#include "core/redact/redaction.h"
#include "core/report/model.h"

namespace lv::run {

struct Options {
  report::Tool Tool;
  std::string Target;  // as shown
  report::Platform Platform;
  report::PrivilegeLevel Privilege;
  std::optional<redact::Redaction> Redaction;  // credential masking only when absent
  std::chrono::nanoseconds Budget{0};          // zero or less: no overall limit
  std::chrono::nanoseconds LayerBudget{0};     // zero or less: no per-layer limit
  // The wall clock, read once to stamp the start; budgets and the duration use the context's clock.
  std::function<report::Instant()> Now;
  run::Layers Layers;
  std::vector<report::Note> Notes;  // known before the run, placed first
};

// An error means no report at all: no clock, a layer without a function, or a context that was done
// before a layer's turn (the caller asks the context whether that was an interrupt).
Result<report::Report> Execute(const Context& ctx, Options options);

}  // namespace lv::run
