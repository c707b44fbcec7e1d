// The resolvers this machine uses, as the enumeration found them.
#pragma once

#include <string>
#include <vector>

namespace lv::resolve {

struct Nameservers {
  std::vector<std::string> to_ask;  // the resolvers a run asks, in the platform's order
  std::vector<std::string> known;   // every resolver found anywhere, first occurrence kept
  std::string from;                 // where the list came from, as a phrase for reports
  int beyond_limit = 0;             // left out for being past the platform's limit
  int repeated = 0;                 // left out for repeating an address already listed
};

}  // namespace lv::resolve
