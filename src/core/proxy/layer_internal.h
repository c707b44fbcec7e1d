// What the steps of the proxy layer share.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/proxy/layer.h"

namespace lv::proxy::layer_internal {

// scheme://host, or the host alone when there is no scheme.
std::string TargetText(const Target& t);
// Each applicable reading of the lens's exception list and whether it sends the target past the
// proxy; empty when the lens holds no list or no reading could answer.
std::vector<report::ProxyBypassRule> BypassRows(const Lens& lens, const Target& t);
// At least one reading and every one of them sends the target past the proxy.
bool AllBypass(const std::vector<report::ProxyBypassRule>& rows);

bool Settled(const Script& s);
std::optional<pac::Directive> FirstUsable(const Script& s);

report::Finding StackFinding(const Lens& lens, const Target& t);
report::Finding DivergenceFinding(const std::vector<Lens>& lenses, const Comparison& c);
report::Finding ScriptFinding(const Script& s, const Target& t);

struct Grade {
  status::Status status;
  status::Reason reason;
  std::string detail;
};
Grade GradeOf(const std::vector<Lens>& lenses, const std::vector<Script>& scripts, const Comparison& c,
              const Target& t);

std::vector<Endpoint> EndpointsOf(const std::vector<Lens>& lenses, const std::vector<Script>& scripts,
                                  const Target& t);

}  // namespace lv::proxy::layer_internal
