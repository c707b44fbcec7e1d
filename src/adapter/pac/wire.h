// The lines the parent and the sandbox child exchange: one JSON object per line, byte fields in
// Base64, empty lists as null, keys in a fixed order. Readers refuse anything else, so that a line
// from a misbehaving peer is that peer's failure and never a crash of the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::pac::wire {

inline constexpr int kProtocol = 1;

struct Request {
  int protocol = kProtocol;
  std::string program;
  std::string source;
  std::string url;
  std::string host;
  std::int64_t budget_ns = 0;
  std::uint64_t ceiling = 0;
  std::int64_t max_source = 0;
  std::int64_t max_stack = 0;
  std::int64_t max_lookups = 0;
  std::int64_t max_answer = 0;
  std::int64_t max_directives = 0;
  bool resolver = false;
  bool clock = false;
  std::int64_t now_unix_ns = 0;  // written only with Clock

  bool operator==(const Request&) const = default;
};

// An evaluation's record as the child reports it.
struct Record {
  std::string outcome;
  std::string raw;
  std::string detail;
  bool used_randomness = false;
  bool used_clock = false;
  std::vector<std::string> unanswered;
  std::vector<std::string> asked;
  bool lookups_exhausted = false;
  bool lookups_failed = false;

  bool operator==(const Record&) const = default;
};

enum class LineKind { kLookup, kResult, kRefused };

// One line from the child: exactly one of a lookup, a result or a refusal.
struct ChildLine {
  LineKind kind = LineKind::kResult;
  std::string lookup;
  wire::Record result;
  std::string refused;

  bool operator==(const ChildLine&) const = default;
};

struct LookupAnswer {
  std::vector<std::string> addresses;
  std::optional<std::string> failure;  // nullopt when the lookup did not fail; never empty

  bool operator==(const LookupAnswer&) const = default;
};

// Each ends with a line feed.
std::string Encode(const Request& r);
std::string Encode(const ChildLine& l);
std::string Encode(const LookupAnswer& a);

// Each reads one line without its line feed.
lv::Result<Request> DecodeRequest(std::string_view line);
lv::Result<ChildLine> DecodeChildLine(std::string_view line);
lv::Result<LookupAnswer> DecodeLookupAnswer(std::string_view line);

}  // namespace lv::pac::wire
