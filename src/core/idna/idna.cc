/*
 * ToASCII returns an all-ASCII host untouched. Otherwise it lower-cases the whole host with
 * utf8proc's simple mapping, splits it on '.', and copies ASCII labels as they are. Each other
 * label goes through ConvertLabel: CodePoints decodes it and refuses invalid UTF-8, too many code
 * points or a combining mark, then the label is Punycode-encoded, given "xn--", and refused if
 * longer than kMaxLabel. The first label that fails decides the error for the whole host.
 */
#include "core/idna/idna.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>

#include "base/text.h"
#include "core/idna/punycode.h"

namespace lv::idna {
namespace {

// Checked on the decoded label before encoding, so a huge label is refused without running the
// encoder, which scans every code point once per insertion.
constexpr std::size_t kMaxCodePoints = 512;
constexpr std::size_t kMaxLabel = 63;

bool IsAscii(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Simple Unicode lower-casing; bytes that are not UTF-8 are kept so the label check can name them.
std::string LowerCase(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    // A byte that starts no valid UTF-8 sequence is copied alone; being 0x80 or above, it keeps
    // its label non-ASCII, so CodePoints reports it quoted inside that label.
    if (!text::ValidAt(s, i)) {
      out += s[i++];
      continue;
    }
    const auto rune = text::DecodeRune(s, i);
    // Lower-casing can yield ASCII: KELVIN SIGN becomes 'k', so "Kelvin.example" written with it
    // ends as an all-ASCII label and is copied, not encoded.
    text::AppendRune(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(rune.value))));
    i += rune.width;
  }
  return out;
}

bool IsCombiningMark(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return true;
    default:
      return false;
  }
}

Result<std::u32string> CodePoints(std::string_view label) {
  if (!text::ValidUTF8(label)) {
    return Fail(fmt::format("the label {} is not valid UTF-8, so there is no name in it to convert",
                            text::Quote(label)));
  }
  std::u32string cps;
  for (std::size_t i = 0; i < label.size();) {
    const auto rune = text::DecodeRune(label, i);
    cps += rune.value;
    i += rune.width;
  }
  // Counts code points, not bytes: 513 copies of the two-byte ü is 1026 bytes and 513 characters,
  // and fails here.
  if (cps.size() > kMaxCodePoints) {
    return Fail(fmt::format("the label {} holds {} characters, which is past anything a DNS label can carry",
                            text::Quote(label), cps.size()));
  }
  // Without normalisation a decomposed name would encode to something no browser sends.
  if (std::any_of(cps.begin(), cps.end(), IsCombiningMark)) {
    // Checked on every code point, since composition is never attempted.
    return Fail(fmt::format(
        "the name carries a combining mark in {}, and linkvetter converts international names without composing them first - give the name in its xn-- form, which is what your browser sends",
        text::Quote(label)));
  }
  return cps;
}

Result<std::string> ConvertLabel(std::string_view label) {
  auto cps = CodePoints(label);
  if (!cps) return Fail(cps.error());
  auto encoded = EncodePunycode(*cps);
  if (!encoded) {
    return Fail(fmt::format("converting {} ran out of code points with {} of {} done", text::Quote(label),
                            encoded.error().done, encoded.error().total));
  }
  std::string out = "xn--" + *encoded;
  // 57 ü encode to "td" and 57 'a', so with the prefix 4 + 2 + 57 = 63 octets pass; 58 give 64 and
  // fail.
  if (out.size() > kMaxLabel) {
    return Fail(
        fmt::format("the label {} becomes {}, which is {} octets and {} is the most a DNS label may carry",
                    text::Quote(label), out, out.size(), kMaxLabel));
  }
  return out;
}

}  // namespace

Result<std::string> ToASCII(std::string_view host) {
  if (IsAscii(host)) return std::string(host);
  const std::string lower = LowerCase(host);
  std::string out;
  std::string_view rest = lower;
  for (;;) {
    const auto dot = rest.find('.');
    // With no dot, substr takes the rest; an empty label from ".." or a trailing dot is ASCII and
    // is copied as empty, so dots survive.
    const auto label = rest.substr(0, dot);
    if (IsAscii(label)) {
      out += label;
    } else {
      auto converted = ConvertLabel(label);
      if (!converted) return Fail(converted.error());
      out += *converted;
    }
    if (dot == std::string_view::npos) return out;
    out += '.';
    rest.remove_prefix(dot + 1);
  }
}

}  // namespace lv::idna
