#include "adapter/tcp/connect.h"

#include <gtest/gtest.h>

#include <chrono>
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
bool readable(SocketHandle s, std::chrono::milliseconds wait) {
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), wait);
  const bool ready = dial::WaitFd(ctx, s, POLLIN).has_value();
  cancel();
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
  bool Pending(std::chrono::milliseconds wait) const { return readable(fd_, wait); }
  SocketHandle Accept() const { return ::accept(fd_, nullptr, nullptr); }

 private:
  SocketHandle fd_;
  int port_ = 0;
};

// Whether the peer of an accepted connection closed it without sending a byte; closes it too.
bool endsWithoutData(SocketHandle peer) {
  char b;
  bool ended = readable(peer, 2000ms) && ::recv(peer, &b, 1, 0) == 0;
  dial::CloseSocket(peer);
  return ended;
}

enum class Rule { AllowAll, DenyAll, Absent };

dial::Permission permissionFor(Rule rule, std::vector<std::string>& asked) {
  if (rule == Rule::Absent) return nullptr;
  return [rule, &asked](const std::string& address) -> lv::Result<void> {
    asked.push_back(address);
    if (rule == Rule::DenyAll) return Fail(dial::Refused(address));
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
      {"listening", "127.0.0.1", true, Rule::AllowAll, false, nullptr, true},
      {"mapped address dialled as IPv4", "::ffff:127.0.0.1", true, Rule::AllowAll, false, nullptr, true},
      {"closed port", "127.0.0.1", false, Rule::AllowAll, false, &ErrRefused, true},
      {"refused by rule", "127.0.0.1", true, Rule::DenyAll, false, &ErrRefusedByRule, true},
      {"no permission test", "127.0.0.1", true, Rule::Absent, false, &ErrRefusedByRule, false},
      {"not an address", "localhost", true, Rule::AllowAll, false, &ErrRefusedByRule, false},
      {"deadline already passed", "127.0.0.1", true, Rule::AllowAll, true, &ErrTimeout, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback server(c.listening);
    std::vector<std::string> asked;
    auto connect = Connect(permissionFor(c.rule, asked));
    auto [ctx, cancel] = c.expired ? Context::WithDeadline(Context::Background(), Context::Clock::now() - 1s)
                                   : Context::WithTimeout(Context::Background(), 5s);
    auto conn = connect(ctx, c.address, server.Port());
    cancel();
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
  auto conn =
      Connect(permissionFor(Rule::AllowAll, asked))(Context::Background(), "127.0.0.1", server.Port());
  ASSERT_TRUE(conn.has_value()) << conn.error().Text();
  auto* sock = dynamic_cast<Socket*>(conn->get());
  ASSERT_NE(sock, nullptr);
  EXPECT_NE(sock->Fd(), dial::kNoSocket);

  ASSERT_TRUE(server.Pending(2s));
  SocketHandle peer = server.Accept();
  ASSERT_NE(peer, dial::kNoSocket);
  (*conn)->Close();
  EXPECT_EQ(sock->Fd(), dial::kNoSocket);
  EXPECT_TRUE(endsWithoutData(peer));
}

// The layer over the live port: each connection it opens is closed at once, and only the permitted
// addresses are dialled.
TEST(Connect, UnderTheLayer) {
  Loopback server(true);
  std::vector<std::string> asked;
  auto allow = permissionFor(Rule::AllowAll, asked);
  Input in;
  in.Addresses = [] {
    return std::optional<std::vector<std::string>>(
        {"127.0.0.1", "127.0.0.2", "::ffff:127.0.0.1", "127.0.0.3"});
  };
  in.Port = server.Port();
  in.Connect = Connect([&](const std::string& address) -> lv::Result<void> {
    if (address.starts_with("127.0.0.3")) return Fail(dial::Refused(address));
    return allow(address);
  });
  in.PerAddress = 5s;
  tcp::Result r = Ask(Context::Background(), in);
  EXPECT_EQ(r.Status, status::PASS);
  EXPECT_EQ(r.Detail, "2 of 4 address(es) accepted a connection, across 3 IPv4 and 1 IPv6");
  EXPECT_EQ(r.Connected, (std::vector<std::string>{"127.0.0.1", "::ffff:127.0.0.1"}));
  std::vector<std::string> outcomes;
  for (const auto& f : r.Findings) outcomes.push_back(f.TCPConnect->Outcome.String());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"connected", "refused", "connected", "refused_by_rule"}));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(server.Pending(2s));
    EXPECT_TRUE(endsWithoutData(server.Accept()))
        << "the layer left connection " << i << " open or sent on it";
  }
  EXPECT_FALSE(server.Pending(100ms));
}

// Connects until the listener's queue is full and one connect hangs; true once that happened.
bool fillQueue(const Loopback& server, std::vector<std::unique_ptr<Socket>>& held) {
  for (int i = 0; i < 8; ++i) {
    auto [ctx, cancel] = Context::WithTimeout(Context::Background(), 200ms);
    auto s = Dial(ctx, "127.0.0.1", server.Port());
    cancel();
    if (!s) return s.error().Is(ErrDeadlineExceeded);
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
      {"deadline", true, &ErrDeadlineExceeded, &ErrTimeout},
      {"cancelled, no deadline", false, &ErrCanceled, &ErrReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback server(true, 0);
    std::vector<std::unique_ptr<Socket>> held;
    ASSERT_TRUE(fillQueue(server, held)) << "the queue never filled after " << held.size() << " connections";
    auto [ctx, cancel] = c.deadline ? Context::WithTimeout(Context::Background(), 300ms)
                                    : Context::WithCancel(Context::Background());
    std::jthread canceller;
    if (!c.deadline) {
      canceller = std::jthread([cancel] {
        std::this_thread::sleep_for(300ms);
        cancel();
      });
    }
    auto started = std::chrono::steady_clock::now();
    auto s = Dial(ctx, "127.0.0.1", server.Port());
    auto took = std::chrono::steady_clock::now() - started;
    cancel();
    ASSERT_FALSE(s.has_value());
    EXPECT_TRUE(s.error().Is(*c.err)) << s.error().Text();
    EXPECT_TRUE(Classify(s.error()).Is(*c.kind));
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
  }
}

}  // namespace
}  // namespace lv::tcp::live
