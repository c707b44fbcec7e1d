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

// What a reading passes on, one event at a time, for a caller that keeps only what it needs.
class Visitor {
 public:
  virtual ~Visitor() = default;
  // A null, boolean, number or string, its text as Value::text would hold it.
  virtual void Scalar(Kind kind, std::string_view text) = 0;
  virtual void Key(std::string_view name) = 0;
  virtual void Open(Kind kind) = 0;  // an object or an array
  virtual void Close() = 0;
};

// Reads data as Parse does, and fails where Parse fails, but passes each part to visitor instead
// of building the value. On failure the visitor may have seen a part of the text.
Result<> Scan(std::string_view data, Visitor& visitor);

// Passes a value already read to visitor, in document order.
void Visit(const Value& v, Visitor& visitor);

// Reads one JSON value the way a program's printed answer is taken: the bytes of strings as they
// decode (a lone low surrogate escape included), nesting without limit, and numbers only within
// the range of a double. The error's text is the reader's own sentence, such as "Invalid value.".
Result<Value> ParseLenient(std::string_view data);

}  // namespace lv::jsontext
