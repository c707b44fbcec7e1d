/*
 * Registers typed switches as setter closures keyed by name, then walks an argument list, turning
 * each switch into a call to its closure and recording which names were set. ParseFloat and
 * ParseBool are the strict readers that the number and bool closures use. A closure returns
 * problem text, which Set wraps into an error naming the switch as typed. Register every switch
 * before Parse, and keep each target alive while Parse may run, since only its pointer is stored.
 */
#include "base/flags.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "base/text.h"

namespace lv {

// An empty text needs its own refusal: strtod would consume nothing, leaving end at the start,
// which for an empty copy is also its end, so "" would otherwise read as 0.
std::optional<double> ParseFloat(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    // strtod would also take leading spaces and "nan(...)"; a strict reader does not.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '(' || c == '\0')
      return std::nullopt;
  }
  // strtod needs a NUL-terminated string, which a string_view does not promise, so the text is
  // copied first.
  std::string copy(s);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(copy.c_str(), &end);
  // Anything left unread means the whole text was not a number; for example "1,5" stops at the
  // comma.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // Overflow sets ERANGE and returns infinity, so "1e400" is refused. Underflow never returns
  // infinity, so "1e-400" is kept as a value at or near zero. A literal "Inf" sets no ERANGE and
  // is accepted.
  if (errno == ERANGE && std::isinf(v)) return std::nullopt;
  return v;
}

// Only these exact spellings count; "yes" or "TRue" give nothing.
std::optional<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

void FlagSet::Bool(const std::string& name, bool* target, bool def) {
  *target = def;
  flags_[name] = {Kind::kBool, [target](std::string_view v) -> std::optional<std::string> {
                    auto b = ParseBool(v);
                    if (!b) return "it takes true or false";
                    *target = *b;
                    return std::nullopt;
                  }};
}

void FlagSet::String(const std::string& name, std::string* target, std::string def) {
  *target = std::move(def);
  flags_[name] = {Kind::kString, [target](std::string_view v) -> std::optional<std::string> {
                    *target = std::string(v);
                    return std::nullopt;
                  }};
}

void FlagSet::Double(const std::string& name, double* target, double def) {
  *target = def;
  flags_[name] = {Kind::kDouble, [target](std::string_view v) -> std::optional<std::string> {
                    auto d = ParseFloat(v);
                    if (!d) return "it takes a number";
                    *target = *d;
                    return std::nullopt;
                  }};
}

bool FlagSet::IsBool(std::string_view name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second.kind == Kind::kBool;
}

// name must already be registered, because the lookup result is used unchecked; Parse calls this
// only after finding the name.
Result<void> FlagSet::Set(const std::string& spelling, const std::string& name, std::string_view value) {
  auto problem = flags_.find(name)->second.set(value);
  if (problem) {
    return Fail(
        fmt::format("invalid value {} for the switch {}: {}", text::Quote(value), spelling, *problem));
  }
  // Erasing before appending moves a repeated name to the end, so each name appears once, at its
  // latest position.
  std::erase(seen_, name);
  seen_.push_back(name);
  return {};
}

Result<std::vector<std::string>> FlagSet::Parse(const std::vector<std::string>& args) {
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
    // A bare "-" or any argument without a leading dash ends the switches, and it is returned to
    // the caller with everything after it.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") {
      ++i;
      break;
    }
    std::size_t dashes = arg[1] == '-' ? 2 : 1;
    std::string body = arg.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return Fail(
          fmt::format("bad switch syntax in {}: a switch is one or two dashes and a name", text::Quote(arg)));
    }
    ++i;
    auto eq = body.find('=');
    std::string name = body.substr(0, eq);
    // The spelling keeps the dashes as typed, so messages say -json or --json to match the command
    // line.
    std::string spelling = std::string(dashes, '-') + name;
    auto it = flags_.find(name);
    if (it == flags_.end()) return Fail(fmt::format("the switch {} is not one this program knows", spelling));
    if (eq != std::string::npos) {
      auto r = Set(spelling, name, std::string_view(body).substr(eq + 1));
      if (!r) return std::unexpected(r.error());
    } else if (it->second.kind == Kind::kBool) {
      auto r = Set(spelling, name, "true");
      if (!r) return std::unexpected(r.error());
    } else {
      // A value switch takes the next argument whatever it looks like, so "--out -x" sets out to
      // "-x".
      if (i >= args.size()) return Fail(fmt::format("the switch {} needs a value after it", spelling));
      auto r = Set(spelling, name, args[i++]);
      if (!r) return std::unexpected(r.error());
    }
  }
  return std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
}

}  // namespace lv
