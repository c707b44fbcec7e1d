// Where a connection to a host and port may go, settled before any packet leaves: the permission
// admits the host and port as written, and a host name's addresses derive from it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/dial/dial.h"
#include "base/context.h"
#include "base/error.h"

namespace lv::dial {

// A host name's addresses (IP literals), the way the platform hands them to a client about to connect.
using Lookup = std::function<Result<std::vector<std::string>>(const Context& ctx, const std::string& name)>;

// Told the addresses ("192.0.2.7:3128", "[2001:db8::7]:3128") an admitted name resolved to, before each
// is put to the permission: the run admits a proxy's addresses here, so they are checked like any dial.
using Vouch = std::function<void(const std::string& host_port, const std::vector<std::string>& places)>;

struct Places {
  std::vector<std::string> addresses;  // IP literals, to be tried in this order
  int port = 0;
};

// The places a connection to host_port ("proxy.example:3128", "192.0.2.1:3128", "[2001:db8::1]:3128")
// may be tried at. The permission sees host_port first, before it is read or looked up. An IP literal
// is then its own one place; an admitted name is looked up, vouch (when given) is told its addresses,
// and each of them must then be admitted too. Fails with the permission's Refusal, or with why
// host_port could not be read or the name not looked up.
Result<Places> PlacesOf(const Context& ctx, const Permission& permission, const Lookup& lookup,
                        std::string_view host_port, const Vouch& vouch = nullptr);

}  // namespace lv::dial
