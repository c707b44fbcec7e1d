// What the proxy layer reads: the places this machine keeps proxy settings in, and the target.
#pragma once

#include "cmd/linkvetter/environment.h"
#include "cmd/linkvetter/options.h"
#include "core/proxy/layer.h"
#include "core/url/url.h"

namespace lv::cmd {

// The environment lens comes first, then the platform's own places in their order. The script
// evaluator and the proxy challenger are absent, and the layer says so in its findings.
proxy::Input ProxyInput(const Options& o, const url::URL& wire, const Environment& env);

}  // namespace lv::cmd
