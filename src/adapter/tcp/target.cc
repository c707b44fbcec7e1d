/*
 * Forwards to dial::AddressPort, whose checks and canonical form decide the text.
 */
#include "adapter/tcp/target.h"

#include "adapter/dial/endpoint.h"

namespace lv::tcp::live {

lv::Result<std::string> Target(std::string_view address, int port) {
  return dial::AddressPort(address, port);
}

}  // namespace lv::tcp::live
