#include <algorithm>

#include "core/resolve/walk.h"

namespace lv::resolve {

// The time left is spread evenly over the queries still to come, so a slow resolver cannot starve
// the ones after it; PerQuery bounds each query on its own.
// Queries are timed, and what is left measured, on the context's own monotonic clock.
QueryCap CapFor(const Context& ctx, const Input& in, int queries_left) {
  const bool per_query = in.per_query > std::chrono::nanoseconds::zero();
  auto deadline = ctx.Deadline();
  if (!deadline) return per_query ? QueryCap{true, in.per_query} : QueryCap{true, std::nullopt};
  auto share = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - ctx.Now());
  if (share <= std::chrono::nanoseconds::zero()) return QueryCap{false, std::nullopt};
  if (queries_left > 1) share /= queries_left;
  return QueryCap{true, per_query ? std::min(share, in.per_query) : share};
}

void AppendNew(std::vector<std::string>& into, const std::vector<std::string>& from) {
  for (const auto& a : from) {
    if (std::find(into.begin(), into.end(), a) == into.end()) into.push_back(a);
  }
}

bool NameSources::ConsultsHostsFile() const {
  return std::ranges::find(order, "files") != order.end();
}

}  // namespace lv::resolve
