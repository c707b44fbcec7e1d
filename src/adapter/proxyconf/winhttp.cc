#include "adapter/proxyconf/winhttp.h"

#include <fmt/format.h>

#include "base/text.h"

namespace lv::proxyconf {
namespace {

constexpr const char* kIESource = "winhttp.dll!WinHttpGetIEProxyConfigForCurrentUser";
constexpr const char* kDefaultSource = "winhttp.dll!WinHttpGetDefaultProxyConfiguration";

// clang-format off
constexpr const char* kNotLoaded = "winhttp.dll could not be loaded from the system directory, so neither of this machine's proxy stacks could be asked: {}";
constexpr const char* kNoTerminator = "a string this call returned had no terminator within the length this program will read, so what it held was not established";
constexpr const char* kIEFailed = "the call returned FALSE with {}, so what Edge and .NET would do here is unknown";
constexpr const char* kDefaultFailed = "the call returned FALSE with {}, so what a service on WinHTTP would do here is unknown";
// clang-format on

bool IsHigh(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Converts each string in order, then releases every one the platform returned.
struct Strings {
  const WinHTTP& lib;
  std::vector<Units> held;
  bool whole = true;

  std::string Take(Units units) {
    if (units == nullptr) return {};
    held.push_back(units);
    auto text = Convert(units);
    if (!text) whole = false;
    return text.value_or("");
  }
  ~Strings() {
    for (auto u : held) lib.Free(u);
  }
};

proxy::Lens InternetSettings(const WinHTTP& lib) {
  RawIEConfig raw;
  auto failed = lib.IEConfig(raw);
  // Whatever the call left behind is released, also when it failed half-way.
  Strings s{lib};
  proxy::IEProxyConfig cfg;
  if (failed) {
    s.Take(raw.autoConfigURL), s.Take(raw.proxy), s.Take(raw.proxyBypass);
    if (failed->code == kFileNotFound) return proxy::LensFromIEProxyConfig(cfg);
    return proxy::UnreadableLens(proxy::kStackWinINet, kIESource,
                                 fmt::format(fmt::runtime(kIEFailed), failed->error.Text()));
  }
  cfg.Present = true;
  cfg.AutoDetect = raw.autoDetect != 0;
  cfg.AutoConfigURL = s.Take(raw.autoConfigURL);
  cfg.Proxy = s.Take(raw.proxy);
  cfg.ProxyBypass = s.Take(raw.proxyBypass);
  cfg.ProxyBypassSet = raw.proxyBypass != nullptr;
  if (!s.whole) return proxy::UnreadableLens(proxy::kStackWinINet, kIESource, kNoTerminator);
  return proxy::LensFromIEProxyConfig(cfg);
}

proxy::Lens DefaultConfiguration(const WinHTTP& lib) {
  RawProxyInfo raw;
  auto failed = lib.DefaultConfig(raw);
  Strings s{lib};
  if (failed) {
    s.Take(raw.proxy), s.Take(raw.proxyBypass);
    return proxy::UnreadableLens(proxy::kStackWinHTTP, kDefaultSource,
                                 fmt::format(fmt::runtime(kDefaultFailed), failed->error.Text()));
  }
  proxy::WinHTTPProxyInfo info;
  info.AccessType = raw.accessType;
  info.Proxy = s.Take(raw.proxy);
  info.ProxyBypass = s.Take(raw.proxyBypass);
  info.ProxyBypassSet = raw.proxyBypass != nullptr;
  if (!s.whole) return proxy::UnreadableLens(proxy::kStackWinHTTP, kDefaultSource, kNoTerminator);
  return proxy::LensFromWinHTTPProxyInfo(info);
}

}  // namespace

std::optional<std::string> Convert(Units units) {
  if (units == nullptr) return std::string();
  std::size_t n = 0;
  while (n < kMostUnits && units[n] != 0) ++n;
  if (n == kMostUnits) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t u = units[i];
    if (IsHigh(u) && i + 1 < n && IsLow(units[i + 1])) {
      text::AppendRune(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      text::AppendRune(out, text::kInvalid);
    } else {
      text::AppendRune(out, u);
    }
  }
  return out;
}

std::vector<proxy::Lens> ReadWith(const Result<WinHTTP>& library) {
  if (!library) {
    auto detail = fmt::format(fmt::runtime(kNotLoaded), library.error().Text());
    return {proxy::UnreadableLens(proxy::kStackWinINet, kIESource, detail),
            proxy::UnreadableLens(proxy::kStackWinHTTP, kDefaultSource, detail)};
  }
  return {InternetSettings(*library), DefaultConfiguration(*library)};
}

}  // namespace lv::proxyconf
