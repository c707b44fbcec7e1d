#include "core/redact/names.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

#include "base/text.h"

namespace lv::redact {
namespace {

// A name is split into segments before it is matched, and its segments run together count too:
// private_key is matched as "privatekey", key.pass as "pass".
constexpr std::array<std::string_view, 17> kCredentialWords{
    "token",      "secret",  "password",   "passwd",    "pwd",           "pass",
    "passphrase", "pw",      "signature",  "auth",      "authorization", "credential",
    "apikey",     "api_key", "privatekey", "accesskey", "secretkey"};
// Too common as setting names to mask there, but in a query string they are signing material.
constexpr std::array<std::string_view, 2> kQueryOnlyWords{"key", "sig"};

// Every word, and every word with "s" appended.
std::vector<std::string> WithPlurals(std::initializer_list<std::span<const std::string_view>> lists) {
  std::vector<std::string> words;
  for (auto list : lists) {
    for (auto w : list) {
      words.emplace_back(w);
      words.push_back(std::string(w) + "s");
    }
  }
  return words;
}

enum class Class { kOther, kUpper, kLower, kOtherLetter, kDigit };

Class ClassOf(char32_t r) {
  if (r > 0x10FFFF) return Class::kOther;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
      return Class::kUpper;
    case UTF8PROC_CATEGORY_LL:
      return Class::kLower;
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return Class::kOtherLetter;
    case UTF8PROC_CATEGORY_ND:
      return Class::kDigit;
    default:
      return Class::kOther;
  }
}

struct Char {
  char32_t rune;
  Class cls;
};

std::vector<Char> Decode(std::string_view s) {
  std::vector<Char> out;
  for (std::size_t i = 0; i < s.size();) {
    auto r = text::DecodeRune(s, i);
    out.push_back({r.value, ClassOf(r.value)});
    i += r.width;
  }
  return out;
}

// A new segment starts before chars[i] inside a run of letters and digits.
bool StartsSegment(const std::vector<Char>& chars, std::size_t i) {
  if (chars[i].cls != Class::kUpper) return false;
  if (chars[i - 1].cls != Class::kUpper) return true;
  // The last capital of an acronym begins the word that follows it: APIKey -> API, Key.
  return i + 1 < chars.size() && chars[i + 1].cls == Class::kLower;
}

}  // namespace

std::span<const std::string> SettingSecretWords() {
  static const auto kWords = WithPlurals({kCredentialWords});
  return kWords;
}

std::span<const std::string> QuerySecretWords() {
  static const auto kWords = WithPlurals({kCredentialWords, kQueryOnlyWords});
  return kWords;
}

std::vector<std::string> SegmentsOf(std::string_view name) {
  auto chars = Decode(name);
  std::vector<std::string> segments;
  bool open = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].cls == Class::kOther) {
      open = false;
      continue;
    }
    if (!open || StartsSegment(chars, i)) segments.emplace_back();
    open = true;
    text::AppendRune(segments.back(),
                     static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(chars[i].rune))));
  }
  return segments;
}

bool NamesASecret(std::string_view name, std::span<const std::string> words) {
  auto is_word = [&](std::string_view s) { return std::find(words.begin(), words.end(), s) != words.end(); };
  std::string joined;
  for (const auto& seg : SegmentsOf(name)) {
    if (is_word(seg)) return true;
    joined += seg;
  }
  return is_word(joined);
}

std::string_view SettingName(std::string_view raw) {
  auto stripped = raw.substr(std::min(raw.find_first_not_of('-'), raw.size()));
  if (stripped.size() == raw.size() || stripped.empty()) return raw;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  if (stripped.size() >= 2 && upper(stripped[0]) && lower(stripped[1])) return stripped.substr(1);
  return stripped;
}

bool SettingIsSecret(std::string_view raw) {
  auto words = SettingSecretWords();
  auto name = SettingName(raw);
  if (NamesASecret(name, words)) return true;
  auto stripped = raw.substr(std::min(raw.find_first_not_of('-'), raw.size()));
  return stripped.size() != name.size() && !stripped.empty() && NamesASecret(stripped, words);
}

}  // namespace lv::redact
