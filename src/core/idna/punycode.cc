#include "core/idna/punycode.h"

#include <cstdint>

namespace lv::idna {
namespace {

constexpr std::uint64_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint64_t kInitialBias = 72;
constexpr char32_t kInitialN = 128;

char Digit(std::uint64_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint64_t Adapt(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint64_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Appends delta as a generalised variable-length integer under the current bias.
void AppendDelta(std::string& out, std::uint64_t q, std::uint64_t bias) {
  for (std::uint64_t k = kBase;; k += kBase) {
    const std::uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
    if (q < t) break;
    out += Digit(t + (q - t) % (kBase - t));
    q = (q - t) / (kBase - t);
  }
  out += Digit(q);
}

// The smallest code point not below n, or nothing when none is left.
bool NextCodePoint(std::u32string_view cps, char32_t n, char32_t& m) {
  bool found = false;
  for (char32_t c : cps) {
    if (c >= n && (!found || c < m)) {
      m = c;
      found = true;
    }
  }
  return found;
}

}  // namespace

std::expected<std::string, Shortfall> EncodePunycode(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) {
    if (c < kInitialN) out += static_cast<char>(c);
  }
  const std::size_t basic = out.size();
  if (basic > 0) out += '-';

  // 64 bits hold every delta of any input that fits in memory, so no overflow check is needed.
  char32_t n = kInitialN;
  std::uint64_t delta = 0, bias = kInitialBias;
  for (std::size_t handled = basic; handled < cps.size(); ++delta, ++n) {
    char32_t m = 0;
    if (!NextCodePoint(cps, n, m)) return std::unexpected(Shortfall{handled, cps.size()});
    delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
    n = m;
    for (char32_t c : cps) {
      if (c < n) ++delta;
      if (c != n) continue;
      AppendDelta(out, delta, bias);
      bias = Adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
  }
  return out;
}

}  // namespace lv::idna
