/*
 * Scans text rune by rune and reports the first byte, counted from one, where it stops being valid
 * UTF-8.
 */
#include "cmd/linkvetter/not_utf8.h"

#include <fmt/format.h>

#include "base/text.h"

namespace lv::cmd {

std::optional<Fault> NotUTF8(std::string_view name, std::string_view text, exitcode::Code code) {
  for (std::size_t at = 0; at < text.size();) {
    if (!text::ValidAt(text, at)) {
      // at is zero-based, so a bad first byte is reported as byte 1.
      return Fault{code,
                   fmt::format("the {} is not UTF-8 text (it stops being UTF-8 at byte {})", name, at + 1)};
    }
    at += text::DecodeRune(text, at).width;
  }
  return std::nullopt;
}

}  // namespace lv::cmd
