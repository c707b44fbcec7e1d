#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "adapter/dns/socket.h"
#include "core/netaddr/netaddr.h"

namespace lv::dns {
namespace {

using Clock = Context::Clock;

// Waits are cut into slices so a cancelled context is noticed without a descriptor to wake on.
constexpr auto kSlice = std::chrono::milliseconds(50);

struct endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

Result<endpoint> endpointOf(const std::string& address) {
  auto bad = [&] { return Fail(fmt::format("{} is not an IP address and port", address)); };
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return bad();
  std::string_view host(address.data(), colon), portText(address.data() + colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  auto ip = netaddr::ParseIP(host);
  if (ec != std::errc() || end != portText.data() + portText.size() || port > 65535 || !ip) return bad();
  endpoint e;
  if (ip->v4) {
    auto* in = reinterpret_cast<sockaddr_in*>(&e.addr);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in->sin_addr, ip->bytes.data() + 12, 4);
    e.len = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&e.addr);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in6->sin6_addr, ip->bytes.data(), 16);
    e.len = sizeof(sockaddr_in6);
  }
  return e;
}

Error sysError(std::string_view op, const std::string& address, int errnum) {
  return Error(fmt::format("{} udp {}: {}", op, address, std::strerror(errnum)));
}

class udpConn : public dial::Conn {
 public:
  udpConn(int fd, std::string address, Clock::time_point deadline)
      : fd_(fd), address_(std::move(address)), deadline_(deadline) {}
  ~udpConn() override { Close(); }

  Result<std::size_t> Read(const Context& ctx, std::span<char> into) override {
    return io(ctx, POLLIN, "read from", [&] { return ::recv(fd_, into.data(), into.size(), 0); });
  }
  Result<std::size_t> Write(const Context& ctx, std::string_view bytes) override {
    return io(ctx, POLLOUT, "write to",
              [&] { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
  }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Repeats op until it completes, fails, or the earlier of the two deadlines passes.
  template <class Op>
  Result<std::size_t> io(const Context& ctx, short events, std::string_view verb, Op op) {
    if (fd_ < 0) return Fail(fmt::format("{} udp {}: the socket is closed", verb, address_));
    for (;;) {
      if (auto err = ctx.Err())
        return Fail(err->Wrap(fmt::format("{} udp {}: {}", verb, address_, err->Text())));
      ssize_t n = op();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return Fail(sysError(verb, address_, errno));
      const auto until = std::min(deadline_, ctx.Deadline().value_or(Clock::time_point::max()));
      const auto now = Clock::now();
      if (now >= until) {
        return Fail(Error::Of(ErrDeadlineExceeded,
                              fmt::format("{} udp {}: the socket's deadline passed", verb, address_)));
      }
      const auto wait = std::min<Clock::duration>(until - now, kSlice);
      pollfd p{fd_, events, 0};
      const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
      if (::poll(&p, 1, ms) < 0 && errno != EINTR) return Fail(sysError("poll", address_, errno));
    }
  }

  int fd_;
  std::string address_;
  Clock::time_point deadline_;
};

}  // namespace

Result<std::unique_ptr<dial::Conn>> Socket(const Context& ctx, const std::string& address) {
  auto deadline = ctx.Deadline();
  if (!deadline) return Fail(Error::Of(errNoDeadline));
  auto e = endpointOf(address);
  if (!e) return Fail(e.error());
  int fd = ::socket(e->addr.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(sysError("open", address, errno));
  auto conn = std::make_unique<udpConn>(fd, address, *deadline);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&e->addr), e->len) != 0) {
    return Fail(sysError("dial", address, errno));
  }
  return conn;
}

}  // namespace lv::dns
