#include "adapter/dns/enumerate.h"
#include "adapter/dns/system.h"

namespace lv::dns {

PlatformResolvers ResolvConfResolvers(file::Source source) {
  return [source = std::move(source)]() -> Result<std::vector<std::string>> {
    auto ns = Enumerate(source);
    if (!ns) return Fail(ns.error());
    return ns->ToAsk;
  };
}

}  // namespace lv::dns
