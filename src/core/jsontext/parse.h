// A strict JSON reader for texts that must be shown or checked exactly as they were written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/jsontext/value.h"

namespace lv::jsontext {

inline constexpr std::size_t kMaxDepth = 64;

// A name that an object carries more than once.
struct Duplicate {
  std::string path;  // JSON Pointer of the object; empty for the top-level object
  std::string name;

  bool operator==(const Duplicate&) const = default;
};

// Why a text is not one JSON value. Carried as the detail of the lv::Error that Parse returns,
// whose text is Message().
struct Error final : ErrorDetail {
  std::size_t offset = 0;
  std::string problem;

  Error(std::size_t offset, std::string problem) : offset(offset), problem(std::move(problem)) {}
  std::string Message() const;
};

struct Parsed {
  jsontext::Value value;
  std::vector<Duplicate> duplicates;  // every repetition, in the order met
};

// Reads exactly one JSON value from valid UTF-8, with only white space after it.
Result<Parsed> Parse(std::string_view data);

// Reads one JSON value the way a program's printed answer is taken: the bytes of strings as they
// decode (a lone low surrogate escape included), nesting without limit, and numbers only within
// the range of a double. The error's text is the reader's own sentence, such as "Invalid value.".
Result<Value> ParseLenient(std::string_view data);

}  // namespace lv::jsontext
