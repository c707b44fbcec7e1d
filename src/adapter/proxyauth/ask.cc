#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"
#include "adapter/proxyauth/proxyauth.h"
#include "base/text.h"

#if !defined(_WIN32)
#include <netdb.h>
#endif

namespace lv::proxyauth {

namespace {

constexpr std::size_t kMaxResponse = 64 * 1024;
constexpr std::size_t kBuffer = 4096;

proxy::ChallengeAnswer NotAsked(std::string detail, std::string unreached = "") {
  proxy::ChallengeAnswer a;
  a.detail = std::move(detail);
  a.unreached = std::move(unreached);
  return a;
}

class Socket {
 public:
  explicit Socket(dial::SocketHandle fd = dial::kNoSocket) : fd_(fd) {}
  Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, dial::kNoSocket)) {}
  Socket& operator=(Socket&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Socket() { dial::CloseSocket(fd_); }
  dial::SocketHandle Fd() const { return fd_; }

 private:
  dial::SocketHandle fd_;
};

// Waits for events until the exchange's context ends; false when it did (its deadline passed, or
// the run was cancelled). A failure of the wait itself lets the next call report the socket's error.
bool Wait(const Context& exchange, dial::SocketHandle fd, short events) {
  auto ready = dial::WaitFd(exchange, fd, events);
  return ready || !exchange.Done();
}

enum class Dialed { kOk, kRefused, kTimedOut };

// Connects to the first address of host:port that accepts before the exchange's context ends.
Dialed Dial(const Context& exchange, const std::string& endpoint, Socket& out) {
  const auto colon = endpoint.rfind(':');
  if (colon == std::string::npos) return Dialed::kRefused;
  std::string host = endpoint.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port = endpoint.substr(colon + 1);
  if (!dial::StartSockets()) return Dialed::kRefused;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return Dialed::kRefused;
  Dialed result = Dialed::kRefused;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    Socket s(dial::OpenSocket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (s.Fd() == dial::kNoSocket) continue;
    if (::connect(s.Fd(), a->ai_addr, static_cast<socklen_t>(a->ai_addrlen)) != 0 &&
        !dial::ConnectPending(dial::LastSocketError())) {
      continue;
    }
    if (!Wait(exchange, s.Fd(), POLLOUT)) {
      result = Dialed::kTimedOut;
      break;
    }
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(s.Fd(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    if (err == 0) {
      out = std::move(s);
      result = Dialed::kOk;
      break;
    }
  }
  ::freeaddrinfo(list);
  return result;
}

struct Head {
  int status = 0;
  std::vector<std::string> authenticate;
};

// The status and the Proxy-Authenticate values of one response head; nothing when it is not one.
std::optional<Head> ParseHead(std::string_view head) {
  Head h;
  bool first = true;
  while (!head.empty()) {
    const auto end = head.find("\r\n");
    std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
    if (first) {
      first = false;
      if (!line.starts_with("HTTP/1.") || line.size() < 12 || line[8] != ' ') return std::nullopt;
      auto [p, ec] = std::from_chars(line.data() + 9, line.data() + 12, h.status);
      if (ec != std::errc() || p != line.data() + 12 || h.status < 100) return std::nullopt;
      continue;
    }
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    if (text::EqualFoldASCII(text::TrimSpace(line.substr(0, colon)), "proxy-authenticate")) {
      h.authenticate.emplace_back(text::TrimSpace(line.substr(colon + 1)));
    }
  }
  return h;
}

proxy::ChallengeAnswer Exchange(const Context& ctx, const Context& exchange,
                                const proxy::ChallengeRequest& r) {
  Socket s;
  switch (Dial(exchange, r.endpoint, s)) {
    case Dialed::kOk:
      break;
    case Dialed::kTimedOut:
      return NotAsked("this proxy could not be reached: the dial failed", ctx.Done() ? "" : "silent");
    case Dialed::kRefused:
      return NotAsked("this proxy could not be reached: the dial failed", ctx.Done() ? "" : "refused");
  }
  const std::string question =
      r.query == "connect" ? fmt::format("CONNECT {} HTTP/1.1\r\nHost: {}\r\n\r\n", r.authority, r.authority)
                           : fmt::format("HEAD http://{}/ HTTP/1.1\r\nHost: {}\r\nConnection: close\r\n\r\n",
                                         r.authority, r.authority);
  std::string_view rest = question;
  // clang-format off
  const auto unsent = [] {
    return NotAsked("the question could not be put to this proxy: the connection opened and the request could not be sent");
  };
  // clang-format on
  while (!rest.empty()) {
    if (!Wait(exchange, s.Fd(), POLLOUT)) return unsent();
    const long n = dial::Send(s.Fd(), rest.data(), rest.size());
    if (n <= 0 && !dial::WouldBlock(dial::LastSocketError())) return unsent();
    if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string got;
  for (;;) {
    if (auto end = got.find("\r\n\r\n"); end != std::string::npos) {
      auto head = ParseHead(std::string_view(got).substr(0, end + 2));
      if (!head) break;
      proxy::ChallengeAnswer a;
      a.asked = true;
      a.status = head->status;
      a.schemes = ParseSchemes(head->authenticate);
      return a;
    }
    if (got.size() >= kMaxResponse) break;
    // clang-format off
    if (!Wait(exchange, s.Fd(), POLLIN)) {
      return NotAsked("this proxy accepted the connection and did not answer within the time this run allows", "silent");
    }
    // clang-format on
    char buf[kBuffer];
    const long n = dial::Receive(s.Fd(), buf, std::min(sizeof buf, kMaxResponse - got.size()));
    if (n < 0 && dial::WouldBlock(dial::LastSocketError())) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return NotAsked("this proxy answered with something linkvetter could not read as an HTTP response");
}

proxy::ChallengeAnswer Bounded(const Context& ctx, const proxy::ChallengeRequest& r,
                               std::chrono::nanoseconds per_endpoint) {
  // The deadline is perEndpoint from now, or the run's own when that is earlier.
  ScopedContext exchange{ctx, std::chrono::duration_cast<Context::Clock::duration>(per_endpoint)};
  return Exchange(ctx, exchange, r);
}

}  // namespace

proxy::ChallengePort Ask(dial::Permission may_reach, std::chrono::nanoseconds per_endpoint) {
  // clang-format off
  return [may_reach = std::move(may_reach), per_endpoint](const Context& ctx, const proxy::ChallengeRequest& r) {
    if (!may_reach) {
      return NotAsked("no permission rule was supplied, so no proxy was asked whether it wants credentials, which is a gap in linkvetter rather than anything about this machine");
    }
    if (r.endpoint.empty() || r.authority.empty()) {
      return NotAsked("this run did not work out both which proxy to ask and which host and port to ask it about, which is a gap in linkvetter rather than anything about this machine");
    }
    if (!may_reach(r.endpoint)) {
      return NotAsked("linkvetter did not ask this proxy, because its address is not one of the places this run derived from the question it was asked");
    }
    return Bounded(ctx, r, per_endpoint);
  };
  // clang-format on
}

}  // namespace lv::proxyauth
