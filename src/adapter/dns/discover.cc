/*
 * Combines the Windows resolver report with a registry walk into one Nameservers value. The report
 * alone decides whom to ask, while the known list gathers the report's and the registry's texts,
 * each once.
 */
#include "adapter/dns/discover.h"

#include <algorithm>

#include <fmt/format.h>

namespace lv::dns {
namespace {

// Appends each non-empty text not yet present, so the order of first appearance is kept; each
// check is a linear search.
void AddKnown(std::vector<std::string>& known, const std::vector<std::string>& from) {
  for (const auto& a : from) {
    if (!a.empty() && std::find(known.begin(), known.end(), a) == known.end()) known.push_back(a);
  }
}

}  // namespace

Result<resolve::Nameservers> Discover(const ResolverSources& sources) {
  // A source without a report function fails the same way as a report that cannot be read.
  Result<std::vector<std::string>> reported = Fail("this build has no way to ask GetNetworkParams");
  if (sources.reported) reported = sources.reported();
  if (!reported) return Fail(Wrapf("asking Windows which resolvers the stack uses", reported.error()));
  RegistryServers registry{.error = Error("this build has no way to read the registry")};
  if (sources.registry) registry = RegistryWalk(sources.registry);
  resolve::Nameservers ns{.to_ask = *reported, .from = "GetNetworkParams and the registry"};
  if (registry.error) {
    ns.from = fmt::format("GetNetworkParams only, because the registry could not be read: {}",
                          registry.error->Text());
  }
  AddKnown(ns.known, *reported);
  AddKnown(ns.known, registry.servers);
  return ns;
}

}  // namespace lv::dns
