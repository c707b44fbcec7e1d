// A report whose L2 row carries n findings, cycling through the given kinds: the load the page and
// document benchmarks measure.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/report/model.h"

namespace lv::bench {

inline report::Report WithManyFindings(report::Report r, const std::vector<report::Finding>& kinds,
                                       std::size_t n = 10'000) {
  std::vector<report::Finding> many;
  many.reserve(n);
  for (std::size_t i = 0; many.size() < n; ++i) many.push_back(kinds[i % kinds.size()]);
  r.layers[2].findings = std::move(many);
  return r;
}

}  // namespace lv::bench
