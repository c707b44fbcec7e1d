/*
 * Turns a script address into the host and port it would be fetched from. The address is refused
 * when it does not parse as a URL, when its scheme is not http or https, when it names no host, or
 * when its port is not a whole number from 1 to 65535. A missing port takes the scheme's default.
 */
#include "adapter/pac/target.h"

#include <charconv>

#include <fmt/format.h>

#include "base/text.h"
#include "core/netaddr/netaddr.h"
#include "core/url/url.h"

namespace lv::pac {

lv::Result<std::string> Target(std::string_view address) {
  auto u = url::Parse(address);
  if (!u) {
    return Fail(fmt::format("{} is not an address an automatic configuration script could be fetched from",
                            text::Quote(address)));
  }
  if (u->scheme != "http" && u->scheme != "https") return std::unexpected(Error::Of(kErrSchemeRefused));
  std::string host = u->Hostname();
  if (host.empty()) {
    return Fail(
        fmt::format("{} names no host, so there is nowhere to fetch an automatic configuration script from",
                    text::Quote(address)));
  }
  std::string port = u->Port();
  if (port.empty()) port = u->scheme == "http" ? "80" : "443";
  int n = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  // from_chars must consume the whole port text. "70000" parses completely but fails the upper
  // bound.
  if (ec != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535) {
    return Fail(
        fmt::format("{} asks for port {}, which is not a port", text::Quote(address), text::Quote(port)));
  }
  return netaddr::JoinHostPort(host, port);
}

}  // namespace lv::pac
