/*
 * Resolves a name with the system getaddrinfo and turns each IPv4 or IPv6 result into the
 * canonical text netaddr writes, so answers from here and from the direct view compare as text. A
 * failed call yields only its code, and the result list is released on every return path.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>

#include "adapter/dns/system.h"
#include "core/netaddr/netaddr.h"

namespace lv::dns {
namespace {

// Deleter that hands the list back to freeaddrinfo when the owning unique_ptr goes out of scope.
struct FreeInfo {
  void operator()(addrinfo* ai) const { ::freeaddrinfo(ai); }
};

// The address in the same canonical text the direct view writes.
std::string TextOf(const addrinfo& ai) {
  char buf[INET6_ADDRSTRLEN] = {};
  // The family picks which sockaddr layout holds the address bytes that inet_ntop reads.
  const void* raw =
      ai.ai_family == AF_INET
          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(ai.ai_addr)->sin_addr)
          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(ai.ai_addr)->sin6_addr);
  if (!::inet_ntop(ai.ai_family, raw, buf, sizeof buf)) return {};
  // Reparsing makes the text canonical; if netaddr refuses it, the inet_ntop text is kept as it
  // is.
  auto ip = netaddr::ParseIP(buf);
  return ip ? netaddr::String(*ip) : std::string(buf);
}

}  // namespace

PlatformAnswer Getaddrinfo(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int code = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
  // Ownership is taken before the code is checked, so no path leaks the list; a null list is never
  // passed to the deleter.
  std::unique_ptr<addrinfo, FreeInfo> owned(list);
  if (code != 0) return PlatformAnswer{.code = code};
  PlatformAnswer got;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    // Results of any other family, and any address inet_ntop cannot write, are skipped.
    if (std::string a = TextOf(*ai); !a.empty()) got.addresses.push_back(std::move(a));
  }
  return got;
}

}  // namespace lv::dns
