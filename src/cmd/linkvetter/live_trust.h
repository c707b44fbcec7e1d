// The live trust-store probes of this build.
#pragma once

#include <map>
#include <string>

#include "core/trust/trust.h"

namespace lv::cmd {

// Files probes read are capped at this size.
inline constexpr std::int64_t kProbeFileLimit = 8388608;

// The probes by family; addressed tells that the target's host is an address literal.
std::map<std::string, trust::Probe> LiveTrustProbes(bool addressed);

}  // namespace lv::cmd
