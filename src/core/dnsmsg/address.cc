/*
 * Renders raw A or AAAA record data as address text. Four bytes become a dotted quad. Sixteen
 * bytes are folded into eight big-endian groups, the longest zero run is found, and the groups are
 * printed in lower-case hex with that run replaced by "::".
 */
#include "core/dnsmsg/address.h"

#include <fmt/format.h>

#include <array>

namespace lv::dnsmsg {
namespace {

std::string Ipv4Text(std::span<const std::uint8_t> b) {
  return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
}

struct Run {
  std::size_t start = 0, length = 0;
};

// The longest run of zero groups; a run of one group is not worth compressing.
Run LongestZeroRun(const std::array<unsigned, 8>& groups) {
  Run best, cur;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i] != 0) {
      cur.length = 0;
      continue;
    }
    if (cur.length == 0) cur.start = i;
    // Strict > keeps the earliest run on a tie.
    if (++cur.length > best.length) best = cur;
  }
  // A lone zero group stays as "0", as in 2001:db8:0:1:1:1:1:1.
  if (best.length < 2) best.length = 0;
  return best;
}

std::string Ipv6Text(std::span<const std::uint8_t> b) {
  std::array<unsigned, 8> groups{};
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = (b[2 * i] << 8) | b[2 * i + 1];
  const Run zeros = LongestZeroRun(groups);
  std::string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (zeros.length > 0 && i == zeros.start) {
      out += "::";
      // Jumps to the run's last group so that ++i lands just past it. For "1::" the run starts at
      // 1 with length 7, so i becomes 7 and the loop ends.
      i += zeros.length - 1;
      continue;
    }
    if (!out.empty() && !out.ends_with(':')) out += ':';
    out += fmt::format("{:x}", groups[i]);
  }
  return out;
}

}  // namespace

std::string AddressText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() == 4) return Ipv4Text(bytes);
  if (bytes.size() == 16) return Ipv6Text(bytes);
  return {};
}

}  // namespace lv::dnsmsg
