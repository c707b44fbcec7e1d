/*
 * Builds the proxy layer's input: a lens list rebuilt for each context, the wire URL split into
 * scheme, host and port, and the PAC script URL as configured.
 */
#include "cmd/linkvetter/proxy_input.h"

#include "core/machine/machine.h"

namespace lv::cmd {

proxy::Input ProxyInput(const Options& o, const url::URL& wire, const Environment& env) {
  proxy::Input in;
  in.lenses = [lookup = env.lookup_env, platform = env.platform_lenses](const Context& ctx) {
    proxy::EnvironmentLookup read;
    // An absent lookup stays empty, so the environment lens reports that it could not read.
    if (lookup) read = lookup;
    std::vector<proxy::Lens> lenses{proxy::EnvironmentLens(read, machine::ProxyVariables())};
    if (platform) {
      for (auto& lens : platform(ctx)) lenses.push_back(std::move(lens));
    }
    return lenses;
  };
  in.target = proxy::Target{wire.scheme, wire.Hostname(), wire.Port()};
  in.script_url = o.pac_url;
  return in;
}

}  // namespace lv::cmd
