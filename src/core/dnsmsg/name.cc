/*
 * Converts DNS names between text and wire form. EncodeName splits a name into dot-separated
 * labels and writes each as a length byte followed by its bytes, ends with a zero byte, and
 * enforces the 63-byte label and 255-byte name limits. SkipName walks labels in a received packet
 * to find where a name ends, treating a compression pointer as a two-byte end. SameName compares
 * an uncompressed packet name label by label against text, ignoring ASCII case. One trailing dot
 * is ignored by both encoding and comparison.
 */
#include "core/dnsmsg/name.h"

#include <fmt/format.h>

#include "base/text.h"

namespace lv::dnsmsg {
namespace {

constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxName = 255;
// A length byte with both top bits set starts a two-byte compression pointer.
constexpr std::uint8_t kPointer = 0xC0;

std::string_view WithoutTrailingDot(std::string_view name) {
  // Only one dot is removed, so "a.b.." still ends in an empty label and is refused.
  if (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

// Calls each(label) for every dot-separated label of name, stopping at the first false.
template <class Fn>
bool EachLabel(std::string_view name, Fn each) {
  // The last label is the text after the final dot; an empty name yields a single empty label.
  for (;;) {
    const auto dot = name.find('.');
    if (!each(name.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

}  // namespace

Result<Bytes> EncodeName(std::string_view name) {
  const auto bare = WithoutTrailingDot(name);
  if (bare.empty()) return Fail("an empty name cannot be asked about");
  Bytes out;
  Error err;
  const bool ok = EachLabel(bare, [&](std::string_view label) {
    if (label.empty()) {
      err = Error(fmt::format("{} has an empty label, so it is not a name a resolver would accept",
                              text::Quote(name)));
      return false;
    }
    if (label.size() > kMaxLabel) {
      err = Error(fmt::format("{} has a label of {} bytes and 63 is the most a name may carry",
                              text::Quote(name), label.size()));
      return false;
    }
    // For example, "Ab.c" becomes 2 'A' 'b' 1 'c', followed by the terminator.
    out.push_back(static_cast<std::uint8_t>(label.size()));
    out.insert(out.end(), label.begin(), label.end());
    return true;
  });
  if (!ok) return Fail(err);
  // The terminator counts toward the 255-byte limit: three 63-byte labels and one of 61 encode to
  // exactly 255 bytes.
  out.push_back(0);
  if (out.size() > kMaxName) {
    return Fail(fmt::format("{} encodes to {} bytes and 255 is the most a name may carry", text::Quote(name),
                            out.size()));
  }
  return out;
}

Result<std::size_t> SkipName(std::span<const std::uint8_t> msg, std::size_t at) {
  for (;;) {
    if (at >= msg.size())
      return Fail(fmt::format("a name runs past the end of a {} byte answer", msg.size()));
    const std::size_t len = msg[at];
    if (len == 0) return at + 1;
    if (len >= kPointer) return at + 2;
    if (len > kMaxLabel) {
      // Lengths 64 to 191 carry the top-bit pairs 01 or 10; shifting right by 6 reports that pair,
      // giving 1 for 0x40 and 2 for 0x80.
      return Fail(fmt::format("a label announces the reserved type {}, so this is not a name", len >> 6));
    }
    if (at + 1 + len > msg.size()) {
      return Fail(fmt::format("a label of {} bytes runs past the end of a {} byte answer", len, msg.size()));
    }
    at += 1 + len;
  }
}

bool SameName(std::span<const std::uint8_t> msg, std::size_t at, std::string_view want) {
  const bool labels_match = EachLabel(WithoutTrailingDot(want), [&](std::string_view label) {
    if (at >= msg.size()) return false;
    const std::size_t len = msg[at];
    // A compressed question name never matches: the question is the first name in the packet.
    if (len == 0 || len > kMaxLabel || at + 1 + len > msg.size()) return false;
    const std::string_view got(reinterpret_cast<const char*>(msg.data() + at + 1), len);
    at += 1 + len;
    return text::EqualFoldASCII(got, label);
  });
  // Every wanted label must match and the packet name must end right there, so a packet name with
  // extra trailing labels fails.
  return labels_match && at < msg.size() && msg[at] == 0;
}

}  // namespace lv::dnsmsg
