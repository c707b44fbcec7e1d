// The contract between the engine and a layer: what one layer function returns.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/context.h"
#include "core/layer/layer.h"
#include "core/report/answer.h"
#include "core/status/status.h"

namespace lv::run {

// A layer that returns no finding is recorded without any.
using Answer = report::Answer;

// One layer: it must return promptly once its context is done, saying what it managed.
using Layer = std::function<Answer(const Context&)>;
using Layers = std::map<layer::ID, Layer>;

// The first rule answer breaks, as the rest of a sentence about the layer; nullopt when it keeps them
// all.
std::optional<std::string> ContractBreach(const Answer& answer);

}  // namespace lv::run
