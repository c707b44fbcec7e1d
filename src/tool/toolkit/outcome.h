// What every tool returns: notes on how the input was read, checks, a data record for programs and
// a view made of blocks for people; and the refusal of input a tool cannot read at all.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/jsontext/value.h"
#include "core/status/status.h"

namespace lv::toolkit {

struct Check {
  std::string id;  // fixed within the tool
  status::Status status;
  std::string summary;
};

struct Field {
  std::string label;
  std::string value;
  std::string note;       // empty when none
  status::Status status;  // empty when the field is not judged
};

inline constexpr std::string_view kFields = "fields";
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kText = "text";

struct Block {
  std::string kind;  // kFields, kCode or kText
  std::string title;
  std::vector<Field> fields;  // fields
  std::string language;       // code
  std::string body;           // code (line breaks kept) or text (flowed)
};

struct Outcome {
  std::vector<std::string> notes;
  std::vector<Check> checks;
  jsontext::Value data;  // the tool's own record, members in its order
  std::vector<Block> view;
};

// Input a tool cannot read at all; the error's text is the reason, a complete sentence.
struct Refusal : ErrorDetail {
  std::string reason;
  explicit Refusal(std::string r) : reason(std::move(r)) {}
};
Error Refuse(std::string reason);
// The refusal inside err, or null when err is some other failure.
const Refusal* RefusalOf(const Error& err);

// A stable sort: FAIL, WARN, UNKNOWN, PASS, any other word last; within a status, the position of
// the ID in order (IDs not listed after every listed one); otherwise the order they came in.
std::vector<Check>& SortChecks(std::vector<Check>& checks, std::span<const std::string_view> order);

}  // namespace lv::toolkit
