// The JWT decoder's working records. Internal to the package.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/jsontext/parse.h"
#include "tool/prose/prose.h"
#include "tool/toolkit/outcome.h"

namespace lv::jwt {

struct PartIssue {
  int part = 0;  // 1-based
  bool padded = false, standard = false, loose = false;
};

struct Token {
  bool encrypted = false;  // five parts
  std::vector<std::string> parts;
  std::size_t length = 0;
  std::vector<std::string> notes;
  std::vector<PartIssue> issues;
};

struct Moment {
  std::string claim, label;
  jsontext::Kind kind = jsontext::Kind::kNull;
  prose::Time at{};
  std::int64_t nanos = 0;
  bool ok = false;
};

struct Named {
  std::string in;  // "header" or "payload"
  jsontext::Duplicate dup;
};

Result<Token> Prepare(std::string_view raw);
// The bytes of part n (1-based), recording how it strays from strict base64url.
Result<std::string> DecodePart(Token& t, int n);
// The last member of that name: of a repeated name the last one counts.
const jsontext::Value* Last(const jsontext::Value& object, std::string_view name);
std::vector<Moment> ReadTimes(const jsontext::Value& claims);

}  // namespace lv::jwt
