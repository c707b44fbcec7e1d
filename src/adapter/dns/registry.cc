/*
 * Collects DNS server addresses from the registry through the OpenKey port. It reads the
 * NameServer and DhcpNameServer values of the global Tcpip and Tcpip6 parameter keys, then those
 * of every adapter sub-key under each Interfaces key. Keys that do not open, and values that are
 * missing or not strings, are skipped without error. Only a failure while listing adapter sub-keys
 * ends the walk, returning the servers found so far with that error. Repeats are kept in the order
 * read.
 */
#include "adapter/dns/registry.h"

#include <array>

#include <fmt/format.h>

#include "base/text.h"

namespace lv::dns {
namespace {

constexpr std::array<std::string_view, 2> kGlobalKeys{
    R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters)",
    R"(SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters)",
};
constexpr std::array<std::string_view, 2> kInterfaceKeys{
    R"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces)",
    R"(SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters\Interfaces)",
};
// Within each key, NameServer is read before DhcpNameServer.
constexpr std::array<std::string_view, 2> kValues{"NameServer", "DhcpNameServer"};

// The servers of both values under path, when the key opens.
void ReadServers(const OpenKey& open, const std::string& path, std::vector<std::string>& into) {
  auto key = open(path);
  if (!key) return;
  for (auto name : kValues) {
    auto value = key->Value(std::string(name));
    if (!value) continue;
    auto text = StringValue(std::string(name), *value);
    if (!text) continue;
    for (auto& s : SplitServers(*text)) into.push_back(std::move(s));
  }
}

// The sub-key names of path in index order; none when the key does not open.
Result<std::vector<std::string>> SubKeys(const OpenKey& open, const std::string& path) {
  std::vector<std::string> names;
  auto key = open(path);
  if (!key) return names;
  // Indexes count up until SubKey returns an empty optional, which marks the end of the list.
  for (std::uint32_t i = 0;; ++i) {
    auto name = key->SubKey(i);
    if (!name) return Fail(Wrapf(fmt::format("listing adapters under {}", path), name.error()));
    if (!*name) return names;
    names.push_back(std::move(**name));
  }
}

}  // namespace

RegistryServers RegistryWalk(const OpenKey& open) {
  RegistryServers got;
  for (auto key : kGlobalKeys) ReadServers(open, std::string(key), got.servers);
  for (auto key : kInterfaceKeys) {
    auto names = SubKeys(open, std::string(key));
    // The walk stops here, so neither the rest of this key nor the second Interfaces key is read.
    if (!names) {
      got.error = names.error();
      return got;
    }
    // Each adapter path is the Interfaces key, a backslash and the sub-key name.
    for (const auto& name : *names) ReadServers(open, fmt::format("{}\\{}", key, name), got.servers);
  }
  return got;
}

Result<std::string> StringValue(const std::string& name, const RegistryValue& value) {
  // Only REG_SZ and REG_EXPAND_SZ are accepted, and the text is returned as stored.
  if (value.type != kRegSz && value.type != kRegExpandSz) {
    // clang-format off
    return Fail(fmt::format("{} is stored as registry type {} rather than as a string, so reading it as one would invent an answer", name, value.type));
    // clang-format on
  }
  return value.text;
}

std::vector<std::string> SplitServers(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const auto end = list.find_first_of(" \t,;");
    std::string_view piece = text::TrimSpace(list.substr(0, end));
    if (!piece.empty()) out.emplace_back(piece);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace lv::dns
