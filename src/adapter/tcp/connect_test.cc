#include "adapter/tcp/connect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"
#include "adapter/tcp/classify.h"
#include "adapter/tcp/socket.h"
#include "adapter/tcp/target.h"

namespace lv::tcp::live {
namespace {

using namespace std::chrono_literals;
using dial::SocketHandle;

// Whether the socket becomes ready to read within the given time.
bool Readable(SocketHandle s, std::chrono::milliseconds wait) {
  ScopedContext ctx{Context(), wait};
  const bool ready = dial::WaitFd(ctx, s, POLLIN).has_value();
  ctx.Cancel();
  return ready;
}

// A TCP socket on 127.0.0.1 with a port of the system's choosing, listening or just bound.
class Loopback {
 public:
  explicit Loopback(bool listening, int backlog = 8) : fd_(dial::OpenSocket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ == dial::kNoSocket || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        (listening && ::listen(fd_, backlog) != 0)) {
      ADD_FAILURE() << "no loopback socket: " << dial::SocketErrorText(dial::LastSocketError());
    }
    port_ = ntohs(a.sin_port);
  }
  ~Loopback() { dial::CloseSocket(fd_); }
  int Port() const { return port_; }
  // Whether a connection is waiting to be accepted within the given time.
  bool Pending(std::chrono::milliseconds wait) const { return Readable(fd_, wait); }
  SocketHandle Accept() const { return ::accept(fd_, nullptr, nullptr); }

 private:
  SocketHandle fd_;
  int port_ = 0;
};

// Whether the peer of an accepted connection closed it without sending a byte; closes it too.
bool EndsWithoutData(SocketHandle peer) {
  char b;
  bool ended = Readable(peer, 2000ms) && ::recv(peer, &b, 1, 0) == 0;
  dial::CloseSocket(peer);
  return ended;
}

enum class Rule { kAllowAll, kDenyAll, kAbsent };

dial::Permission PermissionFor(Rule rule, std::vector<std::string>& asked) {
  if (rule == Rule::kAbsent) return nullptr;
  return [rule, &asked](const std::string& address) -> lv::Result<void> {
    // The layer dials its addresses side by side, so the permission is asked from several threads.
    static std::mutex guard;
    {
      std::lock_guard lock(guard);
      asked.push_back(address);
    }
    if (rule == Rule::kDenyAll) return Fail(dial::Refused(address));
    return {};
  };
}

TEST(Connect, OnLoopback) {
  struct Case {
    std::string name;
    std::string address;
    bool listening;
    Rule rule;
    bool expired;
    const ErrorId* want;  // nullptr: connected
    bool asks;
  };
  const std::vector<Case> cases{
      {"listening", "127.0.0.1", true, Rule::kAllowAll, false, nullptr, true},
      {"mapped address dialled as IPv4", "::ffff:127.0.0.1", true, Rule::kAllowAll, false, nullptr, true},
      {"closed port", "127.0.0.1", false, Rule::kAllowAll, false, &kErrRefused, true},
      {"refused by rule", "127.0.0.1", true, Rule::kDenyAll, false, &kErrRefusedByRule, true},
      {"no permission test", "127.0.0.1", true, Rule::kAbsent, false, &kErrRefusedByRule, false},
      {"not an address", "localhost", true, Rule::kAllowAll, false, &kErrRefusedByRule, false},
      {"deadline already passed", "127.0.0.1", true, Rule::kAllowAll, true, &kErrTimeout, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback server(c.listening);
    std::vector<std::string> asked;
    auto connect = Connect(PermissionFor(c.rule, asked));
    ScopedContext ctx{Context(), c.expired ? Context::Clock::now() - 1s : Context::Clock::now() + 5s};
    auto conn = connect(ctx, c.address, server.Port());
    ctx.Cancel();
    ASSERT_EQ(conn.has_value(), c.want == nullptr) << (conn ? "" : conn.error().Text());
    if (c.want) {
      EXPECT_TRUE(conn.error().Is(*c.want)) << conn.error().Text();
      EXPECT_EQ(conn.error().Text(), c.want->text);
    }
    ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(asked[0], *Target(c.address, server.Port()));
    }
    // Nothing reaches the server unless a connection was handed back.
    if (c.listening) {
      EXPECT_EQ(server.Pending(c.want ? 100ms : 2s), c.want == nullptr);
    }
  }
}

TEST(Connect, HandsBackTheOpenSocketAndClosesIt) {
  Loopback server(true);
  std::vector<std::string> asked;
  auto conn = Connect(PermissionFor(Rule::kAllowAll, asked))(Context(), "127.0.0.1", server.Port());
  ASSERT_TRUE(conn.has_value()) << conn.error().Text();
  auto* sock = dynamic_cast<Socket*>(conn->get());
  ASSERT_NE(sock, nullptr);
  EXPECT_NE(sock->Fd(), dial::kNoSocket);

  ASSERT_TRUE(server.Pending(2s));
  SocketHandle peer = server.Accept();
  ASSERT_NE(peer, dial::kNoSocket);
  (*conn)->Close();
  EXPECT_EQ(sock->Fd(), dial::kNoSocket);
  EXPECT_TRUE(EndsWithoutData(peer));
}

// The layer over the live port: each connection it opens is closed at once, and only the permitted
// addresses are dialled.
TEST(Connect, UnderTheLayer) {
  Loopback server(true);
  std::vector<std::string> asked;
  auto allow = PermissionFor(Rule::kAllowAll, asked);
  Input in;
  in.addresses = [] {
    return std::optional<std::vector<std::string>>(
        {"127.0.0.1", "127.0.0.2", "::ffff:127.0.0.1", "127.0.0.3"});
  };
  in.port = server.Port();
  in.connect = Connect([&](const std::string& address) -> lv::Result<void> {
    if (address.starts_with("127.0.0.3")) return Fail(dial::Refused(address));
    return allow(address);
  });
  in.per_address = 5s;
  tcp::Result r = Ask(Context(), in);
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(r.detail, "2 of 4 address(es) accepted a connection, across 3 IPv4 and 1 IPv6");
  EXPECT_EQ(r.connected, (std::vector<std::string>{"127.0.0.1", "::ffff:127.0.0.1"}));
  std::vector<std::string> outcomes;
  for (const auto& f : r.findings) outcomes.push_back(f.tcp_connect->outcome.String());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"connected", "refused", "connected", "refused_by_rule"}));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(server.Pending(2s));
    EXPECT_TRUE(EndsWithoutData(server.Accept()))
        << "the layer left connection " << i << " open or sent on it";
  }
  EXPECT_FALSE(server.Pending(100ms));
}

// Connects until the listener's queue is full and one connect hangs; true once that happened.
bool FillQueue(const Loopback& server, std::vector<std::unique_ptr<Socket>>& held) {
  for (int i = 0; i < 8; ++i) {
    ScopedContext ctx{Context(), 200ms};
    auto s = Dial(ctx, "127.0.0.1", server.Port());
    ctx.Cancel();
    if (!s) return s.error().Is(kErrTimeout);
    held.push_back(std::move(*s));
  }
  return false;
}

// A listener whose queue is full drops new handshakes, so a connect hangs until its context ends,
// whether by deadline or by cancellation.
TEST(Dial, EndsWithItsContextWhenNothingAnswers) {
  struct Case {
    std::string name;
    bool deadline;
    const ErrorId* err;
    const ErrorId* kind;
  };
  const std::vector<Case> cases{
      {"deadline", true, &kErrTimeout, &kErrTimeout},
      {"cancelled, no deadline", false, &kErrCanceled, &kErrReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback server(true, 0);
    std::vector<std::unique_ptr<Socket>> held;
    ASSERT_TRUE(FillQueue(server, held)) << "the queue never filled after " << held.size() << " connections";
    ScopedContext ctx{Context(), c.deadline ? std::optional<Context::Clock::duration>(300ms) : std::nullopt};
    std::jthread canceller;
    if (!c.deadline) {
      canceller = std::jthread([&ctx] {
        std::this_thread::sleep_for(300ms);
        ctx.Cancel();
      });
    }
    auto started = std::chrono::steady_clock::now();
    auto s = Dial(ctx, "127.0.0.1", server.Port());
    auto took = std::chrono::steady_clock::now() - started;
    ctx.Cancel();
    ASSERT_FALSE(s.has_value());
    EXPECT_TRUE(s.error().Is(*c.err)) << s.error().Text();
    EXPECT_TRUE(Classify(s.error()).Is(*c.kind));
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
  }
}

}  // namespace
}  // namespace lv::tcp::live
