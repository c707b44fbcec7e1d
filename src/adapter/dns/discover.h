// Which resolvers a Windows machine uses: the network-parameters report says whom the stack asks,
// and the registry adds every server configured anywhere, for the allowed targets and redaction.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "adapter/dns/registry.h"
#include "base/error.h"
#include "core/resolve/nameservers.h"

namespace lv::dns {

struct ResolverSources {
  // The DNS servers GetNetworkParams reports, in its order.
  std::function<Result<std::vector<std::string>>()> reported;
  OpenKey registry;
};

// ToAsk is the report as it stands (never trimmed, so nothing is counted as left out); Known is the
// report followed by the registry, empty and repeated texts dropped. A registry walk that failed part
// of the way still contributes what it found, and From says why the list may be short.
Result<resolve::Nameservers> Discover(const ResolverSources& sources);

}  // namespace lv::dns
