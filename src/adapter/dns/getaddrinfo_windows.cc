/*
 * Resolves a name with the wide-character GetAddrInfoW once sockets are started, and builds each
 * IPv4 or IPv6 result into a netaddr::IP so it gets the same canonical text as the Linux build. A
 * failure returns only the call's code. kAnswerCodes gives the Winsock codes that stand for a
 * missing name, a name without data and a temporary failure.
 */
#include <algorithm>
#include <memory>

#include "adapter/dial/sockets.h"
#include "adapter/dns/system.h"
#include "adapter/file/wide.h"
#include "core/netaddr/netaddr.h"

namespace lv::dns {
namespace {

struct FreeInfo {
  void operator()(ADDRINFOW* ai) const { ::FreeAddrInfoW(ai); }
};

// The address in the same canonical text the direct view writes.
std::string TextOf(const ADDRINFOW& ai) {
  // Built by hand rather than through inet_ntop: both families go into the 16 bytes, and String
  // writes the text.
  netaddr::IP ip;
  if (ai.ai_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in*>(ai.ai_addr)->sin_addr;
    ip.v4 = true;
    ip.bytes[10] = ip.bytes[11] = 0xff;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&in), 4, ip.bytes.begin() + 12);
  } else {
    const auto& in6 = reinterpret_cast<const sockaddr_in6*>(ai.ai_addr)->sin6_addr;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&in6), 16, ip.bytes.begin());
  }
  return netaddr::String(ip);
}

}  // namespace

const AnswerCodes kAnswerCodes{
    .no_name = WSAHOST_NOT_FOUND, .no_data = WSANO_DATA, .try_again = WSATRY_AGAIN};

PlatformAnswer Getaddrinfo(const std::string& name) {
  // Sockets that will not start are reported as WSANOTINITIALISED, and the lookup call is never
  // made.
  if (!dial::StartSockets()) return PlatformAnswer{.code = WSANOTINITIALISED};
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* list = nullptr;
  const int code = ::GetAddrInfoW(file::Wide(name).c_str(), nullptr, &hints, &list);
  // Ownership is taken before the code is checked, so the list is freed on every return.
  std::unique_ptr<ADDRINFOW, FreeInfo> owned(list);
  if (code != 0) return PlatformAnswer{.code = code};
  PlatformAnswer got;
  for (const ADDRINFOW* ai = list; ai; ai = ai->ai_next) {
    // Other families are skipped. Every IPv4 or IPv6 entry is added, because TextOf cannot fail
    // here.
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    got.addresses.push_back(TextOf(*ai));
  }
  return got;
}

}  // namespace lv::dns
