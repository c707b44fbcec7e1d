#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "adapter/tcp/classify.h"
#include "adapter/tcp/socket.h"
#include "adapter/tcp/target.h"
#include "core/tcp/literal.h"

namespace lv::tcp::live {
namespace {

using namespace std::chrono_literals;

// A poll never waits longer than this, so a cancelled context is noticed even without a deadline.
constexpr auto kSlice = 100ms;

struct Endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_UNSPEC;
};

bool isMapped(const netaddr::IP& ip) {
  return std::all_of(ip.bytes.begin(), ip.bytes.begin() + 10, [](auto b) { return b == 0; }) &&
         ip.bytes[10] == 0xff && ip.bytes[11] == 0xff;
}

lv::Result<unsigned> zoneIndex(const std::string& zone) {
  if (zone.empty()) return 0u;
  if (unsigned i = ::if_nametoindex(zone.c_str()); i != 0) return i;
  unsigned n = 0;
  auto [end, ec] = std::from_chars(zone.data(), zone.data() + zone.size(), n);
  if (ec == std::errc() && end == zone.data() + zone.size() && n != 0) return n;
  return Fail(SystemFailure(ENODEV, fmt::format("the zone {} names no interface of this machine", zone)));
}

lv::Result<Endpoint> endpointFor(std::string_view address, int port) {
  auto target = Target(address, port);
  if (!target) return Fail(target.error());
  auto lit = ParseLiteral(address);  // Target accepted it, so it parses
  Endpoint ep;
  // A mapped address is dialled as the IPv4 address it stands for, which also works where IPv6
  // sockets are not allowed to reach IPv4.
  if (lit->IP.v4 || isMapped(lit->IP)) {
    auto* in = reinterpret_cast<sockaddr_in*>(&ep.addr);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in->sin_addr, lit->IP.bytes.data() + 12, 4);
    ep.len = sizeof(sockaddr_in);
    ep.family = AF_INET;
    return ep;
  }
  auto zone = zoneIndex(lit->Zone);
  if (!zone) return Fail(zone.error());
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ep.addr);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(static_cast<std::uint16_t>(port));
  in6->sin6_scope_id = *zone;
  std::memcpy(&in6->sin6_addr, lit->IP.bytes.data(), 16);
  ep.len = sizeof(sockaddr_in6);
  ep.family = AF_INET6;
  return ep;
}

int pollWait(const Context& ctx) {
  auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(kSlice);
  if (auto left = ctx.Remaining()) {
    // Rounded up, so the last wait does not spin on zero-length polls.
    slice = std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(*left));
  }
  return static_cast<int>(slice.count());
}

// The connect is under way; waits for it to settle while the context lasts.
lv::Result<void> settle(const Context& ctx, int fd, const std::string& where) {
  for (;;) {
    if (auto err = ctx.Err()) return Fail(Wrapf("connecting to " + where, *err));
    pollfd p{fd, POLLOUT, 0};
    int n = ::poll(&p, 1, pollWait(ctx));
    if (n < 0 && errno != EINTR) return Fail(SystemFailure(errno, "waiting for " + where));
    if (n <= 0) continue;
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) soErr = errno;
    if (soErr != 0) return Fail(SystemFailure(soErr, "connecting to " + where));
    return {};
  }
}

}  // namespace

Socket::~Socket() {
  Close();
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Socket::Release() {
  return std::exchange(fd_, -1);
}

lv::Result<std::unique_ptr<Socket>> Dial(const Context& ctx, std::string_view address, int port) {
  auto ep = endpointFor(address, port);
  if (!ep) return Fail(ep.error());
  std::string where = *Target(address, port);
  if (auto err = ctx.Err()) return Fail(Wrapf("connecting to " + where, *err));

  int fd = ::socket(ep->family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(SystemFailure(errno, "opening a socket for " + where));
  auto sock = std::make_unique<Socket>(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&ep->addr), ep->len) == 0) return sock;
  // An interrupted connect goes on in the background, just like one in progress.
  if (errno != EINPROGRESS && errno != EINTR) return Fail(SystemFailure(errno, "connecting to " + where));
  if (auto ok = settle(ctx, fd, where); !ok) return Fail(ok.error());
  return sock;
}

}  // namespace lv::tcp::live
