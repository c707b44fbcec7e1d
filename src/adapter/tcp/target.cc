#include "adapter/tcp/target.h"

#include <fmt/format.h>

#include "base/text.h"
#include "core/netaddr/netaddr.h"
#include "core/tcp/literal.h"

namespace lv::tcp::live {

lv::Result<std::string> Target(std::string_view address, int port) {
  if (port < 1 || port > 65535) return Fail(fmt::format("{} is not a port", port));
  auto lit = ParseLiteral(address);
  if (!lit) return Fail(fmt::format("{} is not an IP address", text::Quote(address)));
  std::string host = netaddr::String(lit->IP);
  if (!lit->Zone.empty()) host += "%" + lit->Zone;
  return netaddr::JoinHostPort(host, std::to_string(port));
}

}  // namespace lv::tcp::live
