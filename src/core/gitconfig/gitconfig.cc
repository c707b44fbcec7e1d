/*
 * Parses git config text in one forward pass over a Reader that folds CRLF into LF and counts
 * lines. Parse skips blanks and comments and hands '[' to Header, and Subsection for a quoted
 * part, to set the current section. It then reads each key and its optional value through Value.
 * Each entry takes the section current when it is read. The first malformed construct stops
 * parsing and records the line it started on, keeping the entries before it. Boolean, Split and
 * CanonicalKey work on single values or keys, apart from the parser.
 */
#include "core/gitconfig/gitconfig.h"

#include <cctype>
#include <charconv>

namespace lv::gitconfig {
namespace {

// Lies outside 0..255, the range Next returns for real characters, so it never collides with a
// byte; KeyChar and Space reject it before any ctype call.
constexpr int kEnd = -1;

bool KeyChar(int c) {
  return c != kEnd && (std::isalnum(c) || c == '-');
}
bool Space(int c) {
  return c != kEnd && std::isspace(c);
}
char Lower(int c) {
  return static_cast<char>(std::tolower(c));
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character, with a carriage return before a line feed dropped.
  int Next() {
    if (at_ >= text_.size()) {
      ++at_;  // so Back after the end is balanced
      return kEnd;
    }
    // The cast through unsigned char keeps bytes above 127 non-negative for the ctype calls and
    // distinct from kEnd.
    int c = static_cast<unsigned char>(text_[at_++]);
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n')
      c = static_cast<unsigned char>(text_[at_++]), crlf_ = true;
    else
      crlf_ = false;
    // Lines are counted on LF after CRLF folding, so a CRLF file numbers its lines the same as an
    // LF one.
    if (c == '\n') ++line_;
    return c;
  }
  void Back(int c) {
    if (c == '\n') --line_;
    at_ -= (c == '\n' && crlf_) ? 2 : 1;
    crlf_ = false;
  }
  int Line() const { return line_; }
  std::size_t At() const { return at_; }
  void Skip(std::size_t n) { at_ += n; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool crlf_ = false;
};

bool Subsection(Reader& r, std::string& out) {
  int c;
  do c = r.Next();
  while (c == ' ' || c == '\t');
  // After the blanks only a double quote may start a subsection, so "[s x]" is refused.
  if (c != '"') return false;
  // The subsection joins the section with a dot and, unlike the section, keeps its case.
  out += '.';
  for (;;) {
    c = r.Next();
    if (c == kEnd || c == '\n') return false;
    if (c == '"') break;
    // A backslash keeps the next character literally, so \" adds a quote; a backslash at end of
    // line or input fails.
    if (c == '\\') {
      c = r.Next();
      if (c == kEnd || c == '\n') return false;
    }
    out += static_cast<char>(c);
  }
  // The closing quote must be followed directly by ']', so "[s \"a\" ]" is refused.
  return r.Next() == ']';
}

bool Header(Reader& r, std::string& section) {
  section.clear();
  for (;;) {
    int c = r.Next();
    if (c == kEnd) return false;
    if (c == ']') return true;
    // A blank ends the section name; the rest of the header must be a quoted subsection.
    if (Space(c)) return Subsection(r, section);
    if (!KeyChar(c) && c != '.') return false;
    section += Lower(c);
  }
}

bool Value(Reader& r, std::string& out) {
  // quote flips at each unescaped double quote, comment swallows the rest of the line after ; or #
  // outside quotes, and space counts blanks not yet written.
  bool quote = false, comment = false;
  std::size_t space = 0;
  for (;;) {
    int c = r.Next();
    // An open quote at end of line or input makes the value, and so the key, unreadable.
    if (c == kEnd || c == '\n') {
      if (quote) return false;
      return true;
    }
    if (comment) continue;
    if (Space(c) && !quote) {
      // Leading blanks are dropped and inner ones only counted, so blanks before line end or a
      // comment vanish: "a\t\tb   " yields "a  b".
      if (!out.empty()) ++space;
      continue;
    }
    if (!quote && (c == ';' || c == '#')) {
      comment = true;
      continue;
    }
    // Pending blanks are written only once a non-blank character follows, each as one space.
    for (; space; --space) out += ' ';
    if (c == '\\') {
      c = r.Next();
      switch (c) {
        // A backslash before a newline continues the value on the next line, and that line's
        // leading blanks count because out is already non-empty.
        case '\n':
          continue;
        case 't':
          c = '\t';
          break;
        case 'b':
          c = '\b';
          break;
        case 'n':
          c = '\n';
          break;
        case '\\':
        case '"':
          break;
        // Any other escape, including a backslash at end of input, is an error.
        default:
          return false;
      }
      out += static_cast<char>(c);
      continue;
    }
    if (c == '"') {
      quote = !quote;
      continue;
    }
    out += static_cast<char>(c);
  }
}

}  // namespace

Parsed Parse(std::string_view text) {
  Parsed parsed;
  Reader r(text);
  static constexpr std::string_view kBOM = "\xEF\xBB\xBF";
  if (!text.empty() && text[0] == kBOM[0]) {
    if (!text.starts_with(kBOM)) {
      parsed.error = SyntaxError{1, "a partial byte order mark"};
      return parsed;
    }
    r.Skip(kBOM.size());
  }
  std::string section;
  for (;;) {
    // The line is taken before reading so an error names the line on which the item starts.
    int line = r.Line();
    int c = r.Next();
    if (c == kEnd) return parsed;
    // Blanks and empty lines between items are skipped; this also lets a key follow "]" on the
    // same line.
    if (c == '\n' || Space(c)) continue;
    if (c == '#' || c == ';') {
      while (c != kEnd && c != '\n') c = r.Next();
      continue;
    }
    if (c == '[') {
      if (!Header(r, section)) {
        parsed.error = SyntaxError{line, "a section header git cannot read"};
        return parsed;
      }
      continue;
    }
    // A key must start with a letter, so "9k = 1" is refused.
    if (!std::isalpha(c)) {
      parsed.error = SyntaxError{line, "a line git cannot read"};
      return parsed;
    }
    Entry e;
    e.line = line;
    std::string name;
    while (KeyChar(c)) name += Lower(c), c = r.Next();
    while (c == ' ' || c == '\t') c = r.Next();
    bool ok = true;
    // With '=' the value is read through the end of the line; without it only a newline or the end
    // may follow, and the value stays absent for a bare key.
    if (c == '=') {
      e.value.emplace();
      ok = Value(r, *e.value);
    } else if (c != '\n' && c != kEnd) {
      ok = false;
    }
    if (!ok) {
      parsed.error = SyntaxError{line, "a key git cannot read"};
      return parsed;
    }
    // A key read before any header gets no section prefix.
    e.key = section.empty() ? name : section + "." + name;
    parsed.entries.push_back(std::move(e));
  }
}

std::optional<bool> Boolean(std::string_view value) {
  std::string lower;
  // git's boolean words match in any case.
  for (char c : value) lower += Lower(static_cast<unsigned char>(c));
  if (lower == "true" || lower == "yes" || lower == "on") return true;
  if (lower.empty() || lower == "false" || lower == "no" || lower == "off") return false;
  std::string_view digits = lower;
  // The sign is stripped because from_chars rejects a leading '+'; "-2" then reads as 2, which is
  // fine since only zero versus non-zero matters.
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  long long n = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Trailing characters such as "1x", or a number too large for long long, give nullopt.
  if (err != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n != 0;
}

Key Split(std::string_view key) {
  Key k;
  auto first = key.find('.');
  auto last = key.rfind('.');
  if (first == std::string_view::npos) {
    k.name = key;
    return k;
  }
  k.section = key.substr(0, first);
  k.name = key.substr(last + 1);
  if (last > first) {
    k.has_subsection = true;
    k.subsection = key.substr(first + 1, last - first - 1);
  }
  return k;
}

Result<std::string> CanonicalKey(std::string_view key) {
  if (key.empty()) return Fail("is empty");
  auto first = key.find('.');
  auto last = key.rfind('.');
  if (first == std::string_view::npos || first == 0) return Fail("has no section");
  // A trailing dot leaves an empty variable name.
  if (last + 1 >= key.size()) return Fail("has no variable name");
  auto section = key.substr(0, first), name = key.substr(last + 1);
  // The name must start with a letter, and section and name may hold only letters, digits and '-'.
  bool ok = std::isalpha(static_cast<unsigned char>(name[0]));
  for (char c : section) ok = ok && KeyChar(static_cast<unsigned char>(c));
  for (char c : name) ok = ok && KeyChar(static_cast<unsigned char>(c));
  if (last > first && key.substr(first + 1, last - first - 1).find('\n') != std::string_view::npos)
    ok = false;
  if (!ok) return Fail("is not a valid key");
  std::string out;
  for (char c : section) out += Lower(static_cast<unsigned char>(c));
  out += key.substr(first, last - first + 1);
  for (char c : name) out += Lower(static_cast<unsigned char>(c));
  return out;
}

}  // namespace lv::gitconfig
