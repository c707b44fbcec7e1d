/*
 * Maps layer IDs to their names and summaries through one fixed table. Position finds an ID's
 * index by matching its text, and Name and Summary read that row. All returns the six constant IDs
 * in table order.
 */
#include "core/layer/layer.h"

#include <array>

namespace lv::layer {
namespace {

// The views point at string literals, so the table can be constexpr and needs no storage of its
// own.
struct Entry {
  std::string_view id, name, summary;
};

// A row's index is its Position, so the order of rows fixes each layer's number.
constexpr std::array<Entry, 6> kRegistry{{
    {"L0", "Context",
     "the machine itself - operating system, container, VPN, the clock, and the environment variables that decide trust and proxying"},
    {"L1", "Name resolution",
     "what the name resolves to, seen both the way this system sees it and the way linkvetter sees it"},
    {"L2", "Proxy", "which proxy will actually be used for this URL, and by which tool"},
    {"L3", "TCP", "whether each resolved address accepts a connection, and how it refuses when it does not"},
    {"L4", "TLS",
     "the handshake and the chain the server presented, including whether it was re-signed on the way here"},
    {"L5", "Trust matrix", "which runtimes on this machine trust that chain, one row per installed instance"},
}};

}  // namespace

// Exact, case-sensitive comparison over six rows. Any other text, such as "l1" or an empty ID,
// gives -1.
int ID::Position() const {
  for (std::size_t i = 0; i < kRegistry.size(); ++i) {
    if (kRegistry[i].id == value_) return static_cast<int>(i);
  }
  return -1;
}

// An unknown ID gets an empty name, not an error.
std::string_view ID::Name() const {
  int p = Position();
  return p < 0 ? std::string_view() : kRegistry[static_cast<std::size_t>(p)].name;
}

std::string_view ID::Summary() const {
  int p = Position();
  return p < 0 ? std::string_view() : kRegistry[static_cast<std::size_t>(p)].summary;
}

// A function-local static, so the span stays valid for the life of the program.
std::span<const ID> All() {
  static const std::array<ID, 6> kAll{kL0, kL1, kL2, kL3, kL4, kL5};
  return kAll;
}

}  // namespace lv::layer
