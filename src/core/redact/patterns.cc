#include "core/redact/patterns.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace lv::redact {
namespace {

constexpr std::string_view kScheme = R"([a-zA-Z][a-zA-Z0-9+.\-]*://)";
// Closing punctuation that may stand between "://" and a host in prose.
constexpr std::string_view kClosers = R"([,.;!)\]}'"`>])";

const re2::RE2& Compiled(const re2::RE2& re) {
  if (!re.ok()) throw std::logic_error("redact: pattern does not compile: " + re.pattern());
  return re;
}

constexpr int kMaxGroups = 5;

}  // namespace

// A password that holds an unencoded "/" before its first "@": user:ab/cd@host. It runs on over
// further "@"s up to one followed by "/" or white space, so the host after it is what a proxy
// reader would dial and no piece of the password is taken for it. Digits alone before the "/" are a
// port ("h:8443/x?email=a@b") unless no "/", "?" or "#" follows up to the "@".
constexpr std::string_view kSlashedPassword =
    R"([^/:@\s]*:(?:[0-9]*[^0-9/@\s][^@\s]*/[^@\s]*|[0-9]*/[^/?#@\s]*)(?:@[^/@\s]*)*)";

// "//", with or without a scheme before it, then user information up to the last "@" before a
// "/" or the end of the line (it may hold spaces, quotes, "?" and "#"; "/" only in a password), then
// the host's first character, which group 3 hands back.
const re2::RE2& UserInfoPattern() {
  static const re2::RE2 kRe(R"(((?:[a-zA-Z][a-zA-Z0-9+.\-]*:)?//)()" + std::string(kSlashedPassword) +
                            R"(|[^/\r\n\t]+)@([^\s/@?#]))");
  return Compiled(kRe);
}

// user:password@host written without "//": the user name right after a boundary (group 1), the
// password up to the last "@" of the word (past a "/" in it as in kSlashedPassword, though never one that
// opens it, which makes a URL), then what stands where the host would (group 3), which a "," or ";" ends as
// it ends an entry of a list.
const re2::RE2& BareUserInfoPattern() {
  static const re2::RE2 kRe(
      R"((^|[\s"'(<\[=,;])([^\s/@:"'=(<\[,;]+:(?:[^\s@/][^\s@]*/[^\s@]*(?:@[^\s/@]*)*|[^\s/]*))@([^\s/?#@,;]+))");
  return Compiled(kRe);
}

// A double-quoted text with backslash escapes, as complaints quote what they were given.
const re2::RE2& QuotedPattern() {
  static const re2::RE2 kRe(R"re("((?:[^"\\]|\\.)*)")re");
  return Compiled(kRe);
}

const re2::RE2& SettingPattern() {
  static const re2::RE2 kRe(R"(([a-zA-Z0-9_.\-\[\]]+)(\s*=\s*)([^\s&;"']+))");
  return Compiled(kRe);
}

const re2::RE2& QueryPattern() {
  static const re2::RE2 kRe(R"(([?&])([^=&\s/#?:]*)(=)([^&\s]*))");
  return Compiled(kRe);
}

const re2::RE2& EnvironmentAssignmentPattern() {
  static const re2::RE2 kRe(R"(^[A-Z][A-Z0-9]*_[A-Z0-9_]*=)");
  return Compiled(kRe);
}

const re2::RE2& HeaderPattern() {
  static const re2::RE2 kRe(R"((?i)\b((?:proxy-)?authorization|(?:set-)?cookie)(\s*[:=]\s*)([^\r\n]*))");
  return Compiled(kRe);
}

// Capital B only: "the bearer of" in prose is no token.
const re2::RE2& BearerPattern() {
  static const re2::RE2 kRe(R"(\b(Bearer)(\s+)([A-Za-z0-9\-._~+/]+=*))");
  return Compiled(kRe);
}

const re2::RE2& HostInURLPattern() {
  static const re2::RE2 kRe("(" + std::string(kScheme) + R"((?:[^/\s@]+@)?)" + std::string(kClosers) + "*)" +
                            R"(([^,.;!)\]}'"`>/\s?#@][^/\s?#@]*))");
  return Compiled(kRe);
}

const re2::RE2& BracketedPattern() {
  static const re2::RE2 kRe(R"(\[[^\[\]\s]+\])");
  return Compiled(kRe);
}

void ReplaceIn(const re2::RE2& re, std::string_view s, std::size_t from, std::size_t to, std::string& out,
               const Edit& edit) {
  const int n = std::min(re.NumberOfCapturingGroups() + 1, kMaxGroups + 1);
  std::array<re2::StringPiece, kMaxGroups + 1> pieces;
  std::array<std::string_view, kMaxGroups + 1> groups;
  std::size_t at = from;
  while (at <= to && re.Match(s, at, to, re2::RE2::UNANCHORED, pieces.data(), n)) {
    auto start = static_cast<std::size_t>(pieces[0].data() - s.data());
    out.append(s.substr(at, start - at));
    for (int i = 0; i < n; ++i) groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
    edit(Groups(groups.data(), n), out);
    at = start + pieces[0].size();
    if (pieces[0].empty()) {
      // An empty match must not stall the walk.
      if (at < to) out.push_back(s[at]);
      ++at;
    }
  }
  if (at < to) out.append(s.substr(at, to - at));
}

std::string ReplaceAll(const re2::RE2& re, std::string_view s, const Edit& edit) {
  std::string out;
  out.reserve(s.size());
  ReplaceIn(re, s, 0, s.size(), out, edit);
  return out;
}

}  // namespace lv::redact
