#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "adapter/dial/endpoint.h"

namespace lv::dial {
namespace {

// What the child found, as its exit status.
enum Outcome : int { kConnected = 0, kNoNamespace = 10, kNoLink, kNoEndpoint, kNoListener, kNoConnection };

// In a network namespace of its own, one end of a veth pair holds fe80::1; a listener bound to
// "fe80::1%<interface>" accepts a connection dialled to the same text, which only works when the zone
// became the right scope id (a link-local address means nothing without one).
int ConnectThroughTheZone() {
  if (::unshare(CLONE_NEWNET) != 0) return kNoNamespace;
  // Local delivery runs over lo, which a new namespace keeps down; the veth pair stands for a link.
  if (std::system("ip link set lo up && ip link add lvzone0 type veth peer name lvzone1 && "
                  "ip link set lvzone0 up && ip link set lvzone1 up && "
                  "ip -6 addr add fe80::1/64 dev lvzone0 nodad") != 0)
    return kNoLink;
  auto at = EndpointFor("fe80::1%lvzone0", 4433);
  if (!at || reinterpret_cast<const sockaddr_in6*>(&at->addr)->sin6_scope_id != ::if_nametoindex("lvzone0"))
    return kNoEndpoint;
  const int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&at->addr), at->len) != 0 ||
      ::listen(listener, 1) != 0)
    return kNoListener;
  const int client = ::socket(AF_INET6, SOCK_STREAM, 0);
  const timeval bound{3, 0};  // a connect that hears nothing gives up here
  ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  if (::connect(client, reinterpret_cast<const sockaddr*>(&at->addr), at->len) != 0) return kNoConnection;
  const int accepted = ::accept(listener, nullptr, nullptr);
  return accepted >= 0 ? kConnected : kNoConnection;
}

TEST(Zone, ConnectsThroughALinkLocalAddressInANamespace) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a network namespace needs root";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(ConnectThroughTheZone());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace || WEXITSTATUS(status) == kNoLink) {
    // CI runs as root with iproute2 from the bootstrap, as the lab does: there this is a fault.
    if (std::getenv("LV_LAB_REQUIRED"))
      FAIL() << "this machine would not make the namespace or its veth pair";
    GTEST_SKIP() << "this machine would not make the namespace or its veth pair";
  }
  EXPECT_EQ(WEXITSTATUS(status), kConnected);
}

}  // namespace
}  // namespace lv::dial
