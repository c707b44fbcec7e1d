/*
 * Turns the two raw WinHTTP answers into lenses. ReadWith either marks both lenses unreadable with
 * the load error, or asks InternetSettings and then DefaultConfiguration. Each of those calls its
 * port and converts every returned string through Strings and Convert. When Strings goes out of
 * scope, every non-null string is released through the port's free. A failed call, or a string
 * with no terminator within kMostUnits, gives an unreadable lens. A file-not-found failure on the
 * Internet-settings call instead gives the lens of an empty configuration.
 */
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

bool IsHigh(std::uint16_t u) {
  // These are the UTF-16 high and low surrogate ranges.
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(std::uint16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Converts each string in order, then releases every one the platform returned.
struct Strings {
  // This is a reference, so the library must outlive this Strings.
  const WinHTTP& lib;
  std::vector<Units> held;
  bool whole = true;

  std::string Take(Units units) {
    if (units == nullptr) return {};
    // The string is recorded before it is converted, so it is released even when Convert rejects
    // it.
    held.push_back(units);
    auto text = Convert(units);
    // Once false, `whole` stays false, so one bad string makes the whole lens unreadable.
    if (!text) whole = false;
    return text.value_or("");
  }
  ~Strings() {
    for (auto u : held) lib.free(u);
  }
};

proxy::Lens InternetSettings(const WinHTTP& lib) {
  RawIEConfig raw;
  auto failed = lib.ie_config(raw);
  // Whatever the call left behind is released, also when it failed half-way.
  Strings s{lib};
  proxy::IEProxyConfig cfg;
  if (failed) {
    // On failure these strings are taken only so they get released. The comma operator evaluates
    // them left to right.
    s.Take(raw.auto_config_url), s.Take(raw.proxy), s.Take(raw.proxy_bypass);
    // Here cfg is still default with `present` false, so a user with no settings reads as an empty
    // configuration, not a failure.
    if (failed->code == kFileNotFound) return proxy::LensFromIEProxyConfig(cfg);
    return proxy::UnreadableLens(proxy::kStackWinINet, kIESource,
                                 fmt::format(fmt::runtime(kIEFailed), failed->error.Text()));
  }
  cfg.present = true;
  cfg.auto_detect = raw.auto_detect != 0;
  cfg.auto_config_url = s.Take(raw.auto_config_url);
  cfg.proxy = s.Take(raw.proxy);
  cfg.proxy_bypass = s.Take(raw.proxy_bypass);
  // This is set separately because Take returns "" for both a null and an empty string.
  cfg.proxy_bypass_set = raw.proxy_bypass != nullptr;
  if (!s.whole) return proxy::UnreadableLens(proxy::kStackWinINet, kIESource, kNoTerminator);
  return proxy::LensFromIEProxyConfig(cfg);
}

proxy::Lens DefaultConfiguration(const WinHTTP& lib) {
  RawProxyInfo raw;
  auto failed = lib.default_config(raw);
  Strings s{lib};
  if (failed) {
    s.Take(raw.proxy), s.Take(raw.proxy_bypass);
    return proxy::UnreadableLens(proxy::kStackWinHTTP, kDefaultSource,
                                 fmt::format(fmt::runtime(kDefaultFailed), failed->error.Text()));
  }
  proxy::WinHTTPProxyInfo info;
  info.access_type = raw.access_type;
  info.proxy = s.Take(raw.proxy);
  info.proxy_bypass = s.Take(raw.proxy_bypass);
  info.proxy_bypass_set = raw.proxy_bypass != nullptr;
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
      // For D83D DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
      text::AppendRune(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      // This covers a high surrogate at the end or before a non-low unit, and a lone low
      // surrogate.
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
  // Elements of a braced list are evaluated in order, so the Internet-settings call runs first.
  return {InternetSettings(*library), DefaultConfiguration(*library)};
}

}  // namespace lv::proxyconf
