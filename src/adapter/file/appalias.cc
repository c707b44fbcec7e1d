/*
 * Parses an app execution alias's reparse data: an 8-byte header holding the tag and a
 * little-endian length, a 4-byte version, then zero-ended UTF-16LE strings. The first string is
 * returned as UTF-8. A failed check yields kErrNotAnAppAlias; every check after the first also
 * gives a reason.
 */
#include "adapter/file/appalias.h"

#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "adapter/file/errors.h"
#include "base/text.h"

namespace lv::file {

namespace {

constexpr std::uint32_t kAppExecLinkTag = 0x8000001B;
constexpr std::uint32_t kVersion = 3;
constexpr std::size_t kHeader = 8;

// Reads little-endian from the highest byte down, so 0x34 0x12 with bytes=2 gives 0x1234; callers
// keep at+bytes inside d.
std::uint32_t Le(std::string_view d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
  return v;
}

// Decodes UTF-16LE units, pairing surrogates; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    bool high = c >= 0xD800 && c < 0xDC00;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // A high surrogate followed by a low one becomes one rune: D83D DE00 gives 0x10000 + (0x3D
      // << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = text::kInvalid;
    }
    text::AppendRune(out, c);
  }
  return out;
}

// The zero-ended strings of body; units after the last zero belong to no string.
std::vector<std::string> Strings(std::string_view body) {
  std::vector<std::string> out;
  std::vector<std::uint16_t> units;
  // A trailing odd byte never forms a unit and is dropped.
  for (std::size_t at = 0; at + 1 < body.size(); at += 2) {
    auto u = static_cast<std::uint16_t>(Le(body, at, 2));
    if (u != 0) {
      units.push_back(u);
      continue;
    }
    out.push_back(Utf8(units));
    units.clear();
  }
  return out;
}

}  // namespace

Error NotAnAppAlias(const std::string& why) {
  return Error::Of(kErrNotAnAppAlias, fmt::format("{}: {}", kErrNotAnAppAlias.text, why));
}

Result<std::string> AppAliasPackage(std::string_view data) {
  if (data.size() < kHeader || Le(data, 0, 4) != kAppExecLinkTag) return Fail(Error::Of(kErrNotAnAppAlias));
  std::size_t length = Le(data, 4, 2);
  // size is at least kHeader here, so the subtraction cannot wrap.
  if (length > data.size() - kHeader) {
    return Fail(NotAnAppAlias(
        fmt::format("the data says it is {} bytes long and {} arrived", length, data.size() - kHeader)));
  }
  // A length of three or less cannot hold the four version bytes, so it gets the version message.
  if (length <= 3 || Le(data, kHeader, 4) != kVersion) {
    return Fail(NotAnAppAlias(fmt::format("its version is not {}", kVersion)));
  }
  auto found = Strings(data.substr(kHeader + 4, length - 4));
  // At least three strings and a nonempty first are required; the message reports the count even
  // when only the first string is empty.
  if (found.size() <= 2 || found.front().empty()) {
    return Fail(NotAnAppAlias(fmt::format("it holds {} of the strings an alias holds", found.size())));
  }
  return found.front();
}

}  // namespace lv::file
