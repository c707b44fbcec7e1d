// The NO_PROXY tester's strict reading of its two inputs. Internal to the package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::noproxy {

struct List {
  std::string text;
  std::vector<std::string> notes;
};

struct Address {
  std::string scheme;  // "http" or "https"
  std::string host;    // as written, without the brackets of an IPv6 address
  std::string port;    // as written; empty when none
  std::optional<int> port_number;
  std::vector<std::string> notes;
};

Result<List> ReadList(std::string_view raw);
Result<Address> ReadAddress(std::string_view raw);

}  // namespace lv::noproxy
