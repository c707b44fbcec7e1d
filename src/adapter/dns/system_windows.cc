#include "adapter/dns/enumerate.h"
#include "adapter/dns/system.h"

namespace lv::dns {

// The DNS Client asks what GetNetworkParams reports, in its order.
PlatformResolvers SystemResolvers(file::Source source) {
  return [source = std::move(source)]() -> Result<std::vector<std::string>> {
    auto ns = Enumerate(source);
    if (!ns) return Fail(ns.error());
    return ns->to_ask;
  };
}

}  // namespace lv::dns
