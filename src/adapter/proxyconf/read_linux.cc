#include "adapter/proxyconf/proxyconf.h"

namespace lv::proxyconf {

// Linux keeps no proxy settings of its own beyond the environment, which the environment lens reads.
std::vector<proxy::Lens> Read(const Context&, const Command&) {
  return {};
}

}  // namespace lv::proxyconf
