/*
 * Reads the iat, nbf and exp claims of a decoded payload into Moments, turning a numeric value
 * within the kFirst..kLast range into whole seconds plus nanoseconds.
 */
#include <cmath>
#include <cstdlib>

#include "tool/jwt/internal.h"

namespace lv::jwt {
namespace {

constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
constexpr std::int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z

// A JSON number as whole seconds and nanoseconds, when it lies within the years 1 to 9999.
bool SecondsOf(const std::string& literal, std::int64_t& secs, std::int64_t& nanos) {
  char* end = nullptr;
  long double v = std::strtold(literal.c_str(), &end);
  // The whole literal must parse and be finite, so trailing text or an infinite value is not read.
  if (end != literal.c_str() + literal.size() || !std::isfinite(v)) return false;
  if (v < kFirst || v > kLast) return false;
  long double whole = std::trunc(v);
  long double frac = std::round((v - whole) * 1e9L);
  secs = static_cast<std::int64_t>(whole);
  nanos = static_cast<std::int64_t>(frac);
  if (nanos >= 1'000'000'000) {
    ++secs;
    nanos -= 1'000'000'000;
  } else if (nanos <= -1'000'000'000) {
    --secs;
    nanos += 1'000'000'000;
  }
  // Example: -1.25 gives whole -1 and nanos -250000000, which become -2 seconds plus 750000000.
  if (nanos < 0) {  // a time before 1970 with a fraction: the second before, plus the rest
    --secs;
    nanos += 1'000'000'000;
  }
  return true;
}

}  // namespace

std::vector<Moment> ReadTimes(const jsontext::Value& claims) {
  static const std::pair<std::string_view, std::string_view> kClaims[] = {
      {"iat", "Issued"}, {"nbf", "Not before"}, {"exp", "Expires"}};
  std::vector<Moment> out;
  for (auto [claim, label] : kClaims) {
    const jsontext::Value* v = Last(claims, claim);
    if (v == nullptr) continue;
    // A claim of any other kind still yields a Moment with ok false, so callers can report it as
    // unreadable; a missing claim yields none.
    Moment m{.claim = std::string(claim), .label = std::string(label), .kind = v->kind};
    std::int64_t secs = 0, nanos = 0;
    if (v->kind == jsontext::Kind::kNumber && SecondsOf(v->text, secs, nanos)) {
      m.at = prose::Time{std::chrono::seconds(secs)};
      m.nanos = nanos;
      m.ok = true;
    }
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace lv::jwt
