// git's configuration file syntax, read the way git reads it: sections, quoted subsections,
// entries with or without a value, quoting, escapes, comments and continued lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::gitconfig {

struct Entry {
  std::string key;                   // section[.subsection].name, section and name in lower case
  std::optional<std::string> value;  // absent: the key stands alone
  int line = 0;
};

struct SyntaxError {
  int line = 0;
  std::string what;  // "a partial byte order mark", "a section header git cannot read", ...
};

struct Parsed {
  std::vector<Entry> entries;
  std::optional<SyntaxError> error;  // parsing stopped there; the entries before it stay
};

Parsed Parse(std::string_view text);

// git's booleans: true, yes, on / false, no, off, empty (any case), or a decimal integer.
std::optional<bool> Boolean(std::string_view value);

// The key split after its section (before the first dot) and before its name (after the last dot).
struct Key {
  std::string section, subsection, name;
  bool has_subsection = false;
};
Key Split(std::string_view key);

// A key as given to git in the environment, made canonical; the error's text is the reason it is not
// one ("is empty", "has no section", "has no variable name", "is not a valid key").
Result<std::string> CanonicalKey(std::string_view key);

}  // namespace lv::gitconfig
