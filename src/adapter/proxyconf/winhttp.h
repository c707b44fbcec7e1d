// The two WinHTTP calls as this reader sees them, in the layout the platform publishes: strings are
// NUL-terminated UTF-16 the platform allocated, each released with the platform's global-memory free.
// The live library sits behind these ports on Windows; tests give fakes on every platform.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/proxy/lens.h"

namespace lv::proxyconf {

using Units = const std::uint16_t*;  // absent when null

struct RawIEConfig {
  std::int32_t auto_detect = 0;
  Units auto_config_url = nullptr;
  Units proxy = nullptr;
  Units proxy_bypass = nullptr;
};

struct RawProxyInfo {
  std::uint32_t access_type = 0;
  Units proxy = nullptr;
  Units proxy_bypass = nullptr;
};

// The call's platform error, when it returned FALSE.
struct CallFailed {
  std::uint32_t code = 0;
  Error error;  // the platform's words for it
};

struct WinHTTP {
  std::function<std::optional<CallFailed>(RawIEConfig&)> ie_config;
  std::function<std::optional<CallFailed>(RawProxyInfo&)> default_config;
  std::function<void(Units)> free;
};

// The platform error the Internet-settings call returns when the user has no such settings.
inline constexpr std::uint32_t kFileNotFound = 2;
// The most UTF-16 units a string is read up to its NUL.
inline constexpr std::size_t kMostUnits = 65536;

// The two lenses from the library, or both unreadable with why it could not be loaded.
std::vector<proxy::Lens> ReadWith(const Result<WinHTTP>& library);

// A string the platform returned, as UTF-8 (unpaired surrogates become U+FFFD); "" when absent,
// nullopt when no NUL comes within kMostUnits.
std::optional<std::string> Convert(Units units);

}  // namespace lv::proxyconf
