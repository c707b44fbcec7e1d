#include "core/jsonwrite/escape.h"

#include <array>
#include <cstdint>

namespace lv::jsonwrite {
namespace {

// What a byte needs: 0 nothing, 1 a fixed or \u escape, 2 html-only escape, 3 a UTF-8 lead byte.
constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 0x20; ++b) t[b] = 1;
  t['"'] = t['\\'] = t[0x7F] = 1;
  t['<'] = t['>'] = t['&'] = 2;
  for (int b = 0x80; b < 0x100; ++b) t[b] = 3;
  return t;
}();

constexpr char kHex[] = "0123456789abcdef";

void AppendU(std::string& out, char32_t cp) {
  const char buf[6] = {
      '\\', 'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF], kHex[cp & 0xF]};
  out.append(buf, 6);
}

void AppendControl(std::string& out, unsigned char b) {
  switch (b) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      AppendU(out, b);
  }
}

// Length of the well-formed UTF-8 sequence at s[i] (no overlongs, surrogates or values past
// U+10FFFF), or 0 when the byte does not start one.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  auto cont = [&](std::size_t k) { return i + k < s.size() && (at(k) & 0xC0) == 0x80; };
  unsigned char b = at(0);
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (b == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b == 0xF4 && at(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

void AppendString(std::string& out, std::string_view s, bool html) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::uint8_t cls = kClass[b];
    if (cls == 0 || (cls == 2 && !html)) {
      ++i;
      continue;
    }
    if (cls == 3) {
      std::size_t n = SequenceAt(s, i);
      bool line_end = n == 3 && b == 0xE2 && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9');
      if (n != 0 && !line_end) {
        i += n;
        continue;
      }
      out.append(s.substr(run, i - run));
      AppendU(out, n == 0 ? 0xFFFD : (s[i + 2] == '\xA8' ? 0x2028 : 0x2029));
      i += n == 0 ? 1 : n;
      run = i;
      continue;
    }
    out.append(s.substr(run, i - run));
    AppendControl(out, b);
    run = ++i;
  }
  out.append(s.substr(run));
  out += '"';
}

}  // namespace lv::jsonwrite
