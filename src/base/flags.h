// A command-line switch parser: one or two leading dashes, name=value, and name value for switches
// that take a value; a bool switch takes only name or name=value. It reports problems as errors
// (naming the switch and the problem) and never prints or exits.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv {

// Reads a floating-point number the way a strict number reader does: the whole text, no spaces,
// decimal or hexadecimal, "NaN" and "Inf" accepted; a value too large for a double is refused.
std::optional<double> ParseFloat(std::string_view s);
// true, false and their short forms 1, t, T, TRUE, True, 0, f, F, FALSE, False.
std::optional<bool> ParseBool(std::string_view s);

class FlagSet {
 public:
  void Bool(const std::string& name, bool* target, bool def);
  void String(const std::string& name, std::string* target, std::string def);
  void Double(const std::string& name, double* target, double def);

  bool Knows(std::string_view name) const { return flags_.contains(std::string(name)); }
  bool IsBool(std::string_view name) const;

  // Reads switches until the first argument that is not one; returns the arguments left unread.
  // A lone "--" ends the switches and is consumed.
  Result<std::vector<std::string>> Parse(const std::vector<std::string>& args);
  // Names of the switches set by Parse, in the order they were seen (each once).
  const std::vector<std::string>& Seen() const { return seen_; }

 private:
  enum class Kind { kBool, kString, kDouble };
  struct Flag {
    Kind kind;
    std::function<std::optional<std::string>(std::string_view)> set;  // problem text or nothing
  };
  Result<void> Set(const std::string& spelling, const std::string& name, std::string_view value);
  std::map<std::string, Flag, std::less<>> flags_;
  std::vector<std::string> seen_;
};

}  // namespace lv
