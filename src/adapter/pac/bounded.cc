/*
 * Answers a repeated name from memory, failures included and even past the limit. A new name goes
 * to the resolver only while fewer than max names have been asked.
 */
#include "adapter/pac/bounded.h"

namespace lv::pac {

lv::Result<std::vector<std::string>> Bounded::operator()(const std::string& host) {
  if (auto it = answers_.find(host); it != answers_.end()) return it->second;
  if (!resolve_) return Fail("no resolver is behind this evaluation");
  if (asked_.size() >= max_) {
    exhausted_ = true;
    return Fail(Error::Of(kErrLookupsExhausted));
  }
  auto answer = resolve_(host);
  if (!answer) failed_ = true;
  asked_.push_back(host);
  answers_.emplace(host, answer);
  return answer;
}

}  // namespace lv::pac
