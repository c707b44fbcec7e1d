// The finding of one address.
#pragma once

#include <optional>
#include <string>

#include "core/handshake/internal.h"

namespace lv::handshake {

// How a completed handshake compares with the first chain; the carrier of that chain has no
// MatchesFirst.
struct Comparison {
  std::optional<bool> matches_first;  // same leaf
  bool same_chain = true;
};

// Empty without a chain.
std::string LeafFingerprint(const Presented& p);

report::Finding FailedRow(const Outcome& o, int port);
report::Finding CompletedRow(const Outcome& o, int port, const Comparison& cmp, bool chain_whole);

}  // namespace lv::handshake
