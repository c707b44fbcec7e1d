// The steps of the layer, apart so they can be checked one at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/handshake/handshake.h"

namespace lv::handshake {

// The row of an address that was not tried (kErrNotAttempted) because the layer's time ran out.
inline constexpr std::string_view kNoBudgetLeft = "there was no budget left to try this address";

// What one attempt came back with.
struct Outcome {
  std::string address;
  handshake::Presented presented;
  std::optional<Error> err;

  bool Completed() const { return !err && presented.completed; }
};

// The handshakes that were not heard, and why, for the status when none completed.
struct NotHeard {
  int skipped = 0, refused = 0, ended = 0, unopened = 0;
  std::string ended_words, unopened_words;  // of the first of each

  void Count(const Error& err);
};

// Which leaves do not cover the name, and the certificate the name detail speaks of.
struct NameTally {
  std::string host;
  int with_leaf = 0, not_covered = 0, common_only = 0;
  const Certificate* first = nullptr;

  void Count(const Presented& p);
};

Outcome TryOne(const Context& ctx, const Input& in, const std::string& address);

// Why one address did not complete a handshake, as its row says it.
std::string ReasonFor(const Outcome& o);
std::string NotFinishedDetail(int skipped, int refused, int addresses);
std::string NameDetail(const NameTally& names);
// "a, b, c and 2 more": DNS names, then addresses.
std::string NameList(const Certificate& leaf);

report::Certificate ToReport(const Certificate& c);

}  // namespace lv::handshake
