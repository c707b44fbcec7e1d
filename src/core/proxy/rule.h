// The named readings of proxy exception lists: one per program (and per version where the reading
// changed), each with the texts that say whose reading it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lv::proxy {

class Rule {
 public:
  Rule() = default;
  explicit Rule(std::string name) : name_(std::move(name)) {}

  const std::string& String() const { return name_; }
  bool Empty() const { return name_.empty(); }
  bool Valid() const;
  std::string_view Meaning() const;
  std::string_view Program() const;
  std::string_view ProgramKey() const;
  std::string_view Versions() const;
  std::string_view Condition() const;

  bool operator==(const Rule&) const = default;

 private:
  std::string name_;
};

// Every rule, in vocabulary order.
const std::vector<Rule>& AllRules();
// The readings of the NO_PROXY environment variable: the first fourteen of AllRules.
const std::vector<Rule>& NoProxyRules();
// The readings this machine's own environment list is judged under (curl and .NET).
const std::vector<Rule>& EnvironmentRules();

}  // namespace lv::proxy
