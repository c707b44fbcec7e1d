// shExpMatch: the shell pattern of PAC scripts, matched code point by code point.
#include <string>

#include "core/pac/helpers.h"

namespace lv::pac {
namespace {

// UTF-8 to code points; a byte that does not start a valid sequence stands for itself.
std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (!ok) {
      out.push_back(b);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Whether the class opening at pattern[p] holds c; end is set past its "]". nullopt when the "["
// has no closing "]" and so is an ordinary character.
std::optional<bool> ClassHolds(const std::u32string& pattern, std::size_t p, char32_t c, std::size_t& end) {
  std::size_t i = p + 1;
  bool negate = i < pattern.size() && pattern[i] == U'^';
  if (negate) ++i;
  std::size_t first = i;
  if (i < pattern.size() && pattern[i] == U']') ++i;
  while (i < pattern.size() && pattern[i] != U']') ++i;
  if (i >= pattern.size()) return std::nullopt;
  end = i + 1;
  bool held = false;
  for (std::size_t k = first; k < i; ++k) {
    if (k + 2 < i && pattern[k + 1] == U'-') {
      held = held || (pattern[k] <= c && c <= pattern[k + 2]);
      k += 2;
    } else {
      held = held || pattern[k] == c;
    }
  }
  return held != negate;
}

}  // namespace

std::optional<bool> ShExpMatchUntil(std::string_view text_in, std::string_view pattern_in,
                                    const std::function<bool()>& stop) {
  const std::u32string text = CodePoints(text_in), pattern = CodePoints(pattern_in);
  std::size_t t = 0, p = 0, star = std::u32string::npos, resume = 0;
  for (std::uint64_t steps = 1;; ++steps) {
    if (steps % 1024 == 0 && stop && stop()) return std::nullopt;
    if (t == text.size()) {
      while (p < pattern.size() && pattern[p] == U'*') ++p;
      return p == pattern.size();
    }
    bool advanced = false;
    if (p < pattern.size()) {
      char32_t pc = pattern[p];
      std::size_t end = p + 1;
      if (pc == U'*') {
        star = p++;
        resume = t;
        continue;
      }
      bool one = pc == U'?' || pc == text[t];
      if (pc == U'[') {
        if (auto held = ClassHolds(pattern, p, text[t], end)) one = *held;
      }
      if (one) {
        p = end;
        ++t;
        advanced = true;
      }
    }
    if (advanced) continue;
    if (star == std::u32string::npos) return false;
    p = star + 1;
    t = ++resume;
  }
}

}  // namespace lv::pac
