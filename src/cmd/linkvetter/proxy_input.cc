#include "cmd/linkvetter/proxy_input.h"

#include "core/machine/machine.h"

namespace lv::cmd {

proxy::Input ProxyInput(const Options& o, const url::URL& wire, const Environment& env) {
  proxy::Input in;
  in.Lenses = [lookup = env.lookupEnv](const Context&) {
    proxy::EnvironmentLookup read;
    if (lookup) read = lookup;
    return std::vector<proxy::Lens>{proxy::EnvironmentLens(read, machine::ProxyVariables())};
  };
  in.Target = proxy::Target{wire.scheme, wire.Hostname(), wire.Port()};
  in.ScriptURL = o.pacURL;
  return in;
}

}  // namespace lv::cmd
