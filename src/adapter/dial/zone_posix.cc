#include <net/if.h>

#include "adapter/dial/zone.h"

namespace lv::dial {

unsigned InterfaceIndex(const std::string& name) {
  return ::if_nametoindex(name.c_str());
}

}  // namespace lv::dial
