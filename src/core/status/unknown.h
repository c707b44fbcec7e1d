// The answers every layer gives when it cannot assess anything. A layer's Result begins with the
// fields of every answer (Status, Reason, Detail, Findings), which is all these fill in.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/status/status.h"

namespace lv::status {

template <class Result>
Result Unknown(const Reason& reason, std::string detail) {
  Result r{};
  r.status = kUnknown;
  r.reason = reason;
  r.detail = std::move(detail);
  return r;
}

// One port of a layer's input: whether it was supplied, and the sentence saying what its absence cost.
struct Port {
  bool wired;
  std::string_view missing;
};

// The answer for the first port that was not supplied, in the order given; none when all were.
template <class Result>
std::optional<Result> Unwired(std::initializer_list<Port> ports) {
  for (const auto& p : ports) {
    if (!p.wired) return Unknown<Result>(kProbeError, std::string(p.missing));
  }
  return std::nullopt;
}

// The answer of a layer whose attempts could not all be run.
template <class Result>
Result Unfinished(const Error& err) {
  return Unknown<Result>(kProbeError, "this layer could not finish: " + err.Text());
}

}  // namespace lv::status
