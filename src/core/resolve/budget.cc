#include <algorithm>

#include "core/resolve/walk.h"

namespace lv::resolve {

// The time left is spread evenly over the queries still to come, so a slow resolver cannot starve
// the ones after it; PerQuery bounds each query on its own.
// Queries are timed, and what is left measured, on the context's own monotonic clock.
queryCap capFor(const Context& ctx, const Input& in, int queriesLeft) {
  const bool perQuery = in.PerQuery > std::chrono::nanoseconds::zero();
  auto deadline = ctx.Deadline();
  if (!deadline) return perQuery ? queryCap{true, in.PerQuery} : queryCap{true, std::nullopt};
  auto share = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - ctx.Now());
  if (share <= std::chrono::nanoseconds::zero()) return queryCap{false, std::nullopt};
  if (queriesLeft > 1) share /= queriesLeft;
  return queryCap{true, perQuery ? std::min(share, in.PerQuery) : share};
}

std::pair<Context, Context::CancelFunc> contextFor(const Context& ctx, const queryCap& cap) {
  if (!cap.limit) return {ctx, [] {}};
  return Context::WithTimeout(ctx, *cap.limit);
}

void appendNew(std::vector<std::string>& into, const std::vector<std::string>& from) {
  for (const auto& a : from) {
    if (std::find(into.begin(), into.end(), a) == into.end()) into.push_back(a);
  }
}

bool NameSources::ConsultsHostsFile() const {
  return std::ranges::find(Order, "files") != Order.end();
}

}  // namespace lv::resolve
