/*
 * UTF-8 helpers built on utf8proc. DecodeRune and ValidAt decode one code point. ValidUTF8,
 * CodePoints, Quote and ToLower walk a string by each rune's width, taking an invalid byte as a
 * one-byte step. Quote combines ValidAt, DecodeRune, IsPrint and AppendHex to escape whatever
 * would not show plainly, while ToLowerASCII, EqualFoldASCII and TrimSpace work byte by byte.
 */
#include "base/text.h"

#include <utf8proc.h>

namespace lv::text {

// at must lie inside s. A failed decode or a negative code point gives kInvalid with width 1, so
// only ValidAt tells a bad byte apart from a genuinely encoded U+FFFD.
Rune DecodeRune(std::string_view s, std::size_t at) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + at);
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(s.size() - at), &cp);
  if (n <= 0 || cp < 0) return {kInvalid, 1};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

bool ValidAt(std::string_view s, std::size_t at) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + at);
  utf8proc_int32_t cp = 0;
  return utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(s.size() - at), &cp) > 0 && cp >= 0;
}

bool ValidUTF8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!ValidAt(s, i)) return false;
    i += DecodeRune(s, i).width;
  }
  return true;
}

std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  // n counts steps, not bytes: "a\xff\xfe" takes three one-byte steps, so the count is 3.
  for (std::size_t i = 0; i < s.size(); ++n) i += DecodeRune(s, i).width;
  return n;
}

void AppendRune(std::string& out, char32_t r) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(r), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// The ASCII space is the only separator admitted. No-break space and other space, line and
// paragraph separators return false, as do controls, format characters such as U+202E, surrogates,
// and private or unassigned code points.
bool IsPrint(char32_t r) {
  if (r == U' ') return true;
  if (r > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

namespace {
constexpr char kHex[] = "0123456789abcdef";

// Writes the given number of hex digits, most significant first: v=0x7F with digits 2 uses shifts
// 4 and 0, giving "7f".
void AppendHex(std::string& out, std::uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}
}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // Each byte of a malformed sequence is escaped on its own, so the encoded surrogate ED A0 80
    // becomes three \x escapes.
    if (b >= 0x80 && !ValidAt(s, i)) {
      out += "\\x";
      AppendHex(out, b, 2);
      ++i;
      continue;
    }
    Rune r = DecodeRune(s, i);
    i += r.width;
    // A continue inside this switch moves the loop to the next rune and skips the printable check
    // below.
    switch (r.value) {
      case U'\a':
        out += "\\a";
        continue;
      case U'\b':
        out += "\\b";
        continue;
      case U'\f':
        out += "\\f";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\v':
        out += "\\v";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'"':
        out += "\\\"";
        continue;
      default:
        break;
    }
    if (IsPrint(r.value)) {
      AppendRune(out, r.value);
    } else if (r.value < U' ' || r.value == 0x7F) {
      out += "\\x";
      AppendHex(out, r.value, 2);
    } else if (r.value < 0x10000) {
      out += "\\u";
      AppendHex(out, r.value, 4);
    } else {
      out += "\\U";
      AppendHex(out, r.value, 8);
    }
  }
  out += '"';
  return out;
}

std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Bytes below 0x80 fold without the library. A lowered rune can have a different byte length from
// the original, so the reserve is only a starting size.
std::string ToLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
      ++i;
      continue;
    }
    if (!ValidAt(s, i)) {
      out += s[i++];
      continue;
    }
    Rune r = DecodeRune(s, i);
    AppendRune(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r.value))));
    i += r.width;
  }
  return out;
}

// The lengths must match first, and bytes at or above 0x80 must be exactly equal.
bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The result is a view into s, valid only while the caller's text lives. Only the six ASCII
// whitespace characters are trimmed.
std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace lv::text
