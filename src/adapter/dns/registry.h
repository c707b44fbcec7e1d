// The resolver lists Windows keeps in the registry under HKEY_LOCAL_MACHINE, read through a port that
// stands for the registry, so the walk is the same wherever it is tested.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lv::dns {

// Registry types: a plain and an expandable string.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;

// One value as the registry holds it: its type and, for a string type, its text up to the first NUL.
struct RegistryValue {
  std::uint32_t type = 0;
  std::string text;
};

// A key opened for reading.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The named value; an error when it cannot be read.
  virtual Result<RegistryValue> Value(const std::string& name) = 0;
  // The name of the sub-key at index; none past the last; an error when listing fails.
  virtual Result<std::optional<std::string>> SubKey(std::uint32_t index) = 0;
};

// Opens a key below HKEY_LOCAL_MACHINE for reading; null when it cannot be opened.
using OpenKey = std::function<std::unique_ptr<RegistryKey>(const std::string& path)>;

// The registry of this Windows machine (defined only in the Windows build).
OpenKey LiveRegistry();

// The servers the registry lists, and why the walk stopped early, when it did.
struct RegistryServers {
  std::vector<std::string> servers;
  std::optional<Error> error;
};

// NameServer then DhcpNameServer of the global Tcpip and Tcpip6 parameters, then of every interface
// below them. A key or value that cannot be read is passed over; a failure to list the interfaces
// ends the walk with what it found until then.
RegistryServers RegistryWalk(const OpenKey& open);

// The value's text when it is stored as a string (an expandable one is not expanded).
Result<std::string> StringValue(const std::string& name, const RegistryValue& value);

// A server list split at blanks (spaces and tabs), commas and semicolons, each piece trimmed, empty ones
// dropped.
std::vector<std::string> SplitServers(std::string_view list);

}  // namespace lv::dns
