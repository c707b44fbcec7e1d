// Reading a report document, already held to its schema, back into the report it was written from.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/render/json_flat.h"
#include "base/error.h"
#include "core/jsontext/value.h"
#include "core/report/model.h"

namespace lv::render {

struct ReadReport {
  report::Report report;
  // Numbers that are not whole, or do not fit where they stand: the document could not have been
  // written from any report.
  std::vector<std::string> wrong_kinds;
  // Texts and numbers of the right kind that do not hold what they claim (a time that is no time).
  std::vector<std::string> bad_values;
};

// The problems of a document in byte order: the first few kept, and how many there were in all.
// Those past the first few are counted and let go, so a document with a great many problems holds
// no more than one with a few.
class ProblemList {
 public:
  explicit ProblemList(std::size_t keep);
  // Copies the text only when it is among the first keep so far.
  void Add(std::string_view problem);
  // True when every problem that starts with start sorts after the first keep already held: such a
  // problem need not be written out, only counted with AddPast.
  bool Past(std::string_view start) const;
  void AddPast() { ++count_; }
  void Merge(ProblemList&& other);
  std::size_t Count() const { return count_; }
  // The kept problems, sorted.
  std::vector<std::string> First() &&;

 private:
  void Keep(std::string_view problem);

  std::size_t keep_;
  std::size_t count_ = 0;
  std::vector<std::string> first_;  // a max-heap: the last of the kept problems comes first
};

inline constexpr std::size_t kEveryProblem = static_cast<std::size_t>(-1);

// What one reading of a document tells of its shape without keeping the document.
struct Version {
  jsontext::Kind kind;
  std::string text;
};
struct Shape {
  jsontext::Kind root;
  std::optional<Version> schema_version;  // the root's last member of that name
  ProblemList problems;
};

// Reads a document and checks it against the schema, keeping the first keep problems; fails
// where jsontext::Parse fails.
Result<Shape> ScanShape(std::string_view document, std::size_t keep);

// Problems one per line, the first five and a line saying how many more there were.
std::string FewOf(ProblemList problems);

// ValidateDocument on a document already read.
Result<> ValidateValue(const jsontext::Value& doc);

// doc must already have passed ValidateValue.
ReadReport ReportFrom(const FlatDocument& doc);
ReadReport ReportFrom(const jsontext::Value& doc);

// RFC 3339 with optional fractional seconds, in nanoseconds since 1970; false when text is not one
// or lies beyond what the clock can count.
bool ParseTime(std::string_view text, std::chrono::system_clock::time_point& out);
// The same in whole seconds since 1970 and the nanoseconds past them, for dates far from now.
bool ParseTime(std::string_view text, std::int64_t& secs, std::int64_t& ns);

// One value of a flat document.
struct FlatValue {
  const FlatDocument* doc;
  FlatDocument::Index at;
};

// The path of the first place where two readings of a document differ, keys in byte order; the
// root is "the document". Numbers differ by their spelling, texts by their value.
std::optional<std::string> FirstDifference(const std::string& path, FlatValue was, FlatValue now);

}  // namespace lv::render
