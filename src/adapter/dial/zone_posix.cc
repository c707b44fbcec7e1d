/*
 * Looks up an interface's index by name, and whether an index exists, with the POSIX net/if.h
 * calls.
 */
#include <net/if.h>

#include "adapter/dial/zone.h"

namespace lv::dial {

Result<unsigned> InterfaceIndex(const std::string& name) {
  return ::if_nametoindex(name.c_str());
}

Result<bool> InterfaceExists(unsigned index) {
  char name[IF_NAMESIZE];
  return ::if_indextoname(index, name) != nullptr;
}

}  // namespace lv::dial
