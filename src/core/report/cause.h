// The single most useful cause of a failed run, in a fixed order of preference across layers;
// the verdict's sentence is built around it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/report/model.h"

namespace lv::report {

struct Cause {
  std::string text;
  layer::ID layer;     // may be named even when nothing was found
  bool found = false;  // text is a sentence to use
};

// Looks only at results whose status is FAIL; the first step that applies decides, even when it
// has nothing to say.
Cause CauseOf(std::span<const LayerResult> results);

// s with "." appended unless it already ends with one.
std::string EnsureFullStop(std::string s);
// s with its first byte upper-cased when it is an ASCII lower-case letter.
std::string Capitalise(std::string s);
// The result's findings, empty when it has none.
std::span<const Finding> FindingsOf(const LayerResult& r);

}  // namespace lv::report
