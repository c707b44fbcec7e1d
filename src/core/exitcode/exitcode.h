// The process exit codes, in the order the help lists them.
#pragma once

#include <span>
#include <string_view>

namespace lv::exitcode {

class Code {
 public:
  constexpr Code() = default;
  constexpr explicit Code(int v) : value_(v) {}

  bool Valid() const { return !Name().empty(); }
  std::string_view Name() const;
  std::string_view Meaning() const;
  constexpr int Int() const { return value_; }

  constexpr bool operator==(const Code&) const = default;

 private:
  int value_ = 0;
};

inline constexpr Code kOk{0};
inline constexpr Code kRuntime{1};
inline constexpr Code kUsage{2};
inline constexpr Code kConfig{3};
inline constexpr Code kDiagnosis{4};
inline constexpr Code kInconclusive{5};
inline constexpr Code kIo{6};
inline constexpr Code kInterrupted{130};
inline constexpr Code kTerminated{143};

// Every code in registry order.
std::span<const Code> All();

}  // namespace lv::exitcode
