// The bounded resolver: each evaluation may look up at most so many distinct names; a name asked
// again gets the remembered answer. Parent and child both keep one.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::pac {

inline constexpr ErrorId kErrLookupsExhausted{
    "this evaluation has already asked about as many distinct names as it may"};

// A name to the addresses it resolves to, as texts.
using Resolve = std::function<lv::Result<std::vector<std::string>>(std::string_view host)>;

class Bounded {
 public:
  Bounded(Resolve resolve, std::size_t max) : resolve_(std::move(resolve)), max_(max) {}

  lv::Result<std::vector<std::string>> operator()(const std::string& host);

  bool Available() const { return static_cast<bool>(resolve_); }
  const std::vector<std::string>& Asked() const { return asked_; }
  bool Exhausted() const { return exhausted_; }
  bool Failed() const { return failed_; }

 private:
  Resolve resolve_;
  std::size_t max_;
  std::map<std::string, lv::Result<std::vector<std::string>>> answers_;
  std::vector<std::string> asked_;
  bool exhausted_ = false;
  bool failed_ = false;
};

}  // namespace lv::pac
