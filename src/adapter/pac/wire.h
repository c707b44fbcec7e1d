// The lines the parent and the sandbox child exchange: one JSON object per line, byte fields in
// Base64, empty lists as null, keys in a fixed order. Readers refuse anything else, so that a line
// from a misbehaving peer is that peer's failure and never a crash of the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::pac::wire {

inline constexpr int kProtocol = 1;

struct Request {
  int Protocol = kProtocol;
  std::string Program;
  std::string Source;
  std::string URL;
  std::string Host;
  std::int64_t BudgetNs = 0;
  std::uint64_t Ceiling = 0;
  std::int64_t MaxSource = 0;
  std::int64_t MaxStack = 0;
  std::int64_t MaxLookups = 0;
  std::int64_t MaxAnswer = 0;
  std::int64_t MaxDirectives = 0;
  bool Resolver = false;
  bool Clock = false;
  std::int64_t NowUnixNs = 0;  // written only with Clock

  bool operator==(const Request&) const = default;
};

// An evaluation's record as the child reports it.
struct Record {
  std::string Outcome;
  std::string Raw;
  std::string Detail;
  bool UsedRandomness = false;
  bool UsedClock = false;
  std::vector<std::string> Unanswered;
  std::vector<std::string> Asked;
  bool LookupsExhausted = false;
  bool LookupsFailed = false;

  bool operator==(const Record&) const = default;
};

enum class LineKind { Lookup, Result, Refused };

// One line from the child: exactly one of a lookup, a result or a refusal.
struct ChildLine {
  LineKind Kind = LineKind::Result;
  std::string Lookup;
  wire::Record Result;
  std::string Refused;

  bool operator==(const ChildLine&) const = default;
};

struct LookupAnswer {
  std::vector<std::string> Addresses;
  std::string Failure;  // empty when the lookup did not fail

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
