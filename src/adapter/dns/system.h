// The system view: a name resolved the way the runtimes on this machine resolve it (getaddrinfo: on
// Linux glibc's, which honours nsswitch.conf and /etc/hosts; on Windows Winsock's GetAddrInfoW, which
// hands the name to the DNS Client).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "adapter/dial/dial.h"
#include "adapter/file/ports.h"
#include "core/resolve/resolve.h"

namespace lv::dns {

// What the blocking platform lookup handed back: its addresses, or its answer code.
struct PlatformAnswer {
  std::vector<std::string> addresses;
  int code = 0;  // 0, or an EAI_ code (on Windows a WSA error number)
};

// The answer codes of this platform's lookup that are answers or a passing failure rather than a
// failure of the lookup itself.
struct AnswerCodes {
  int no_name;    // the name does not exist
  int no_data;    // the name exists without an address
  int try_again;  // no answer in time: try again
};
extern const AnswerCodes kAnswerCodes;
using PlatformLookup = std::function<PlatformAnswer(const std::string& name)>;

// The resolvers the platform lookup will send to, if it sends anything.
using PlatformResolvers = std::function<Result<std::vector<std::string>>()>;

// getaddrinfo for any address family and stream sockets, the way a client about to connect asks.
// On Windows it starts Winsock first.
PlatformAnswer Getaddrinfo(const std::string& name);

// The resolvers the platform lookup will use. On Linux glibc's, from the resolv.conf that source
// reads: the first three, or the loopback it falls back to when none is listed or the file is not
// there. On Windows those GetNetworkParams reports (source is not used); with none, the DNS Client
// sends nothing.
PlatformResolvers SystemResolvers(file::Source source);

// The lookup runs only when mayReach permits every resolver it could send to, because neither glibc
// nor the DNS Client can be made to dial through our permission test. It runs on a thread of its own that
// owns all it touches, so the answer is abandoned, not awaited, once ctx is done.
resolve::SystemLookup System(dial::Permission may_reach, PlatformResolvers resolvers,
                             PlatformLookup lookup = Getaddrinfo);

}  // namespace lv::dns
