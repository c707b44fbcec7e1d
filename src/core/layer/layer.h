// The six diagnostic layers, in the order a run walks them and a report lists them.
#pragma once

#include <compare>
#include <span>
#include <string>
#include <string_view>

namespace lv::layer {

// A layer identifier. It may hold a word outside the registry (read from a saved report);
// Valid tells.
class ID {
 public:
  ID() = default;
  explicit ID(std::string v) : value_(std::move(v)) {}

  bool Valid() const { return Position() >= 0; }
  std::string_view Name() const;
  std::string_view Summary() const;
  // 0 for L0 up to 5 for L5; -1 outside the registry.
  int Position() const;
  const std::string& String() const { return value_; }

  bool operator==(const ID&) const = default;
  auto operator<=>(const ID&) const = default;

 private:
  std::string value_;
};

inline const ID kL0{"L0"};
inline const ID kL1{"L1"};
inline const ID kL2{"L2"};
inline const ID kL3{"L3"};
inline const ID kL4{"L4"};
inline const ID kL5{"L5"};

// Every ID in registry order.
std::span<const ID> All();

}  // namespace lv::layer
