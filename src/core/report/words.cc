#include "core/report/words.h"

#include <utf8proc.h>

#include <string>

#include "base/text.h"

namespace lv::report {
namespace {

bool IsWordRune(char32_t r) {
  if (r == text::kInvalid) return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
      return true;
    default:
      return false;
  }
}

// The rune that ends just before byte position at (which is > 0).
char32_t RuneBefore(std::string_view s, std::size_t at) {
  // A UTF-8 sequence is at most four bytes; step back over continuation bytes to its start and
  // accept it only if it ends exactly at `at`.
  for (std::size_t back = 1; back <= 4 && back <= at; ++back) {
    unsigned char c = static_cast<unsigned char>(s[at - back]);
    if ((c & 0xC0) == 0x80) continue;
    text::Rune r = text::DecodeRune(s, at - back);
    return r.width == back ? r.value : text::kInvalid;
  }
  return text::kInvalid;
}

bool Contains(std::string_view value, std::string_view word, bool bound_end) {
  if (word.empty()) return false;
  const std::string v = Lower(value), w = Lower(word);
  for (std::size_t at = v.find(w); at != std::string::npos; at = v.find(w, at + 1)) {
    bool start_bounded = at == 0 || !IsWordRune(RuneBefore(v, at));
    std::size_t end = at + w.size();
    bool end_bounded = !bound_end || end == v.size() || !IsWordRune(text::DecodeRune(v, end).value);
    if (start_bounded && end_bounded) return true;
  }
  return false;
}

}  // namespace

std::string Lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    text::Rune r = text::DecodeRune(s, i);
    text::AppendRune(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r.value))));
    i += r.width;
  }
  return out;
}

bool ContainsWord(std::string_view value, std::string_view word) {
  return Contains(value, word, true);
}

bool ContainsWordStem(std::string_view value, std::string_view word) {
  return Contains(value, word, false);
}

}  // namespace lv::report
