#include "core/display/escape.h"

#include "base/text.h"

namespace lv::display {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

// Controls, and the format characters that hide in a line or turn it around: zero-width spaces,
// joiners and direction marks, embeddings and overrides, isolates, and the byte-order mark.
bool Unsafe(char32_t r) {
  return r < 0x20 || (r >= 0x7F && r <= 0x9F) || (r >= 0x200B && r <= 0x200F) ||
         (r >= 0x202A && r <= 0x202E) || (r >= 0x2066 && r <= 0x2069) || r == 0xFEFF;
}

// Printable ASCII needs no decoding at all; most report text is nothing else.
bool PlainAscii(unsigned char b) {
  return b >= 0x20 && b < 0x7F;
}

void AppendEscaped(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (PlainAscii(b)) {
      out += s[i++];
      continue;
    }
    if (b >= 0x80 && !text::ValidAt(s, i)) {
      out += "\\x";
      AppendHex(out, b, 2);
      ++i;
      continue;
    }
    text::Rune r = text::DecodeRune(s, i);
    if (Unsafe(r.value)) {
      out += "\\u";
      AppendHex(out, r.value, 4);
    } else {
      out.append(s.substr(i, r.width));
    }
    i += r.width;
  }
}

// The length of the prefix of s that needs no change.
std::size_t CleanPrefix(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (PlainAscii(b)) {
      ++i;
      continue;
    }
    if (b >= 0x80 && !text::ValidAt(s, i)) break;
    text::Rune r = text::DecodeRune(s, i);
    if (Unsafe(r.value)) break;
    i += r.width;
  }
  return i;
}

}  // namespace

std::string Visible(std::string_view s) {
  std::size_t clean = CleanPrefix(s);
  std::string out(s.substr(0, clean));
  if (clean < s.size()) AppendEscaped(out, s.substr(clean));
  return out;
}

void AppendVisible(std::string& out, std::string_view s) {
  AppendEscaped(out, s);
}

std::ptrdiff_t Width(std::string_view s) {
  return static_cast<std::ptrdiff_t>(text::CodePoints(s));
}

}  // namespace lv::display
