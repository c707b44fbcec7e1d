// The resolver-list reader takes any file text without a fault, and every address it keeps is an IP
// address (an IPv6 link-local one may carry its zone, as glibc accepts it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/dns/enumerate.h"
#include "core/netaddr/netaddr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& address : lv::dns::NameserverLines(text)) {
    if (!lv::netaddr::IsLiteral(address.substr(0, address.find('%')))) std::abort();
  }
  return 0;
}

std::vector<std::string> LvFuzzSeeds() {
  return {
      "nameserver 192.0.2.53\nnameserver 2001:db8::53\nsearch example.test\n",
      "# comment\n; other\nnameserver\t127.0.0.53\noptions edns0 trust-ad\n",
      "nameserver 192.0.2.1 192.0.2.2\nnameserver fe80::1%eth0\nnameserver not-an-address\n",
  };
}
