// One uniform reading of each place where this machine keeps proxy configuration: the servers it
// names, its exception list, an automatic configuration script and automatic discovery.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/proxy/rule.h"

namespace lv::proxy {

// Which place a lens reads.
inline constexpr std::string_view kStackEnvironment = "environment";
inline constexpr std::string_view kStackWinINet = "wininet";
inline constexpr std::string_view kStackWinHTTP = "winhttp";
inline constexpr std::string_view kStackMacOSSystem = "macos_system";
// The sentence a stack stands for in summaries; empty for an unknown stack.
std::string_view StackMeaning(std::string_view stack);

enum class Tristate : std::uint8_t { kUndetermined = 0, kOff = 1, kOn = 2 };

struct Server {
  std::string protocol;  // the URL scheme it serves, lower-cased; empty: every scheme
  std::string scheme;    // written in front of the address, lower-cased; empty when none
  std::string address;   // host and port as written
  bool carried_credentials = false;

  bool IsDefault() const { return protocol.empty(); }
  bool operator==(const Server&) const = default;
};

struct Lens {
  std::string stack;
  std::string source;
  bool read = false;
  std::string detail;
  std::vector<Server> servers;
  std::string bypass;
  bool bypass_set = false;
  proxy::Rule rule;
  std::string pacurl;
  Tristate auto_detect = Tristate::kUndetermined;

  bool NamesAProxy() const { return !servers.empty(); }
};

// The current user's Internet settings, as the Windows reader fills them.
struct IEProxyConfig {
  bool present = false;
  bool auto_detect = false;
  std::string auto_config_url;
  std::string proxy;
  std::string proxy_bypass;
  bool proxy_bypass_set = false;
};

// The machine's default WinHTTP configuration, as the Windows reader fills it.
struct WinHTTPProxyInfo {
  std::uint32_t access_type = 0;
  std::string proxy;
  std::string proxy_bypass;
  bool proxy_bypass_set = false;
};

// Reads one environment variable: nullopt when it is not set, which differs from set to "".
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

Lens EnvironmentLens(const EnvironmentLookup& lookup, const std::vector<std::string_view>& names);
std::vector<Server> ParseServerList(std::string_view list);
std::optional<Server> ServerFor(const std::vector<Server>& servers, std::string_view protocol);
Lens UnreadableLens(std::string_view stack, std::string_view source, std::string_view detail);
Lens LensFromIEProxyConfig(const IEProxyConfig& cfg);
Lens LensFromWinHTTPProxyInfo(const WinHTTPProxyInfo& info);

// One server entry ("https=user:pw@host:port/path"); nullopt when it names no server.
std::optional<Server> ParseServer(std::string_view entry);

}  // namespace lv::proxy
