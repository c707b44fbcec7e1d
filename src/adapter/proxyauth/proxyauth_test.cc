/*
 * Tests the parsing of Proxy-Authenticate values, and tests Ask against loopback listeners that
 * stand in for proxies. Each Proxy runs a thread that accepts one connection and keeps the request
 * up to the blank line that ends its head. The thread then sends fixed bytes, or stays silent
 * until the asker gives up. Its destructor cancels a context to wake that thread, joins it and
 * closes the listener. The tests cover the two question forms, unreadable and silent replies,
 * refused dials, permission refusals and proxies named by host name with and without vouching.
 */
#include "adapter/proxyauth/proxyauth.h"

#include <thread>

#include <gtest/gtest.h>

#include "adapter/dial/sockets.h"
#include "adapter/dial/wait.h"

namespace lv::proxyauth {
namespace {

using namespace std::chrono_literals;

// The cases show quoted realms with escaped quotes, several schemes in one value, a REALM key in
// capitals beside other parameters, a realm after a comma that belongs to no scheme, and values
// holding nothing.
TEST(ParseSchemes, SchemesAndRealms) {
  struct Case {
    std::vector<std::string> values;
    std::vector<std::pair<std::string, std::string>> want;
  };
  // clang-format off
  const Case cases[] = {
    {{"Basic realm=\"corp \\\"proxy\\\", west\"", "Negotiate"}, {{"Basic", "corp \"proxy\", west"}, {"Negotiate", ""}}},
    {{"NTLM, Negotiate, Basic realm=x"}, {{"NTLM", ""}, {"Negotiate", ""}, {"Basic", "x"}}},
    {{"Digest REALM=\"a\", nonce=\"n\", Basic realm=\"b\""}, {{"Digest", "a"}, {"Basic", "b"}}},
    {{"Basic, realm=\"later\""}, {{"Basic", ""}}},
    {{" , ", ""}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto got = ParseSchemes(c.values);
    ASSERT_EQ(got.size(), c.want.size()) << c.values.front();
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].scheme, c.want[i].first);
      EXPECT_EQ(got[i].realm, c.want[i].second);
    }
  }
}

// A loopback listener that answers one connection with fixed bytes (or holds it silent) and keeps the
// question it was asked.
class Proxy {
 public:
  // The address is zeroed, so the port is 0 and the system picks a free one. getsockname then
  // reads the port back into address.
  explicit Proxy(std::string reply, bool silent = false) {
    fd_ = dial::OpenSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    // The thread holds its own copy of the stop context, so cancelling stop_ ends both of its
    // waits.
    thread_ = std::thread([this, stop = Context(stop_), reply, silent] {
      if (!dial::WaitFd(stop, fd_, POLLIN)) return;
      const dial::SocketHandle c = ::accept(fd_, nullptr, nullptr);
      if (c == dial::kNoSocket) return;
      char buf[4096];
      // Each read waits first: the accepted socket may not block, and the test's end wakes the wait.
      const auto read = [&] {
        return dial::WaitFd(stop, c, POLLIN) ? dial::Receive(c, buf, sizeof buf) : -1;
      };
      // Reads until the blank line that ends the request head, or until the peer closes or the
      // wait is cancelled.
      while (question.find("\r\n\r\n") == std::string::npos) {
        const long n = read();
        if (n <= 0) break;
        question.append(buf, static_cast<std::size_t>(n));
      }
      if (silent) {
        (void)read();  // until the asker gives up
      } else {
        (void)dial::Send(c, reply.data(), reply.size());
      }
      dial::CloseSocket(c);
    });
  }
  ~Proxy() {
    // Cancelling first wakes the thread from WaitFd, so join can return. The listener is closed
    // only after the thread no longer waits on it.
    stop_.Cancel();
    thread_.join();
    dial::CloseSocket(fd_);
  }
  std::string address;
  std::string question;

 private:
  dial::SocketHandle fd_ = dial::kNoSocket;
  ScopedContext stop_{Context()};
  std::thread thread_;
};

// A permission that admits every place.
dial::Permission Any() {
  return [](const std::string&) -> lv::Result<void> { return {}; };
}

TEST(Ask, QuestionsAndAnswers) {
  const auto ctx = Context();
  {
    Proxy p(
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"lab\"\r\n"
        "proxy-authenticate: Negotiate\r\n\r\n");
    // Both header spellings, "Proxy-Authenticate" and the lower-case form, are expected among the
    // two schemes.
    auto a = Ask(Any(), 2s)(ctx, {p.address, "connect", "www.example:443"});
    EXPECT_TRUE(a.asked);
    EXPECT_EQ(a.status, 407);
    ASSERT_EQ(a.schemes.size(), 2u);
    EXPECT_EQ(a.schemes[0].realm, "lab");
    EXPECT_EQ(a.schemes[1].scheme, "Negotiate");
    EXPECT_EQ(p.question, "CONNECT www.example:443 HTTP/1.1\r\nHost: www.example:443\r\n\r\n");
  }
  {
    Proxy p("HTTP/1.0 200 OK\r\n\r\n");
    auto a = Ask(Any(), 2s)(ctx, {p.address, "absolute_form", "www.example:80"});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(p.question,
              "HEAD http://www.example:80/ HTTP/1.1\r\nHost: www.example:80\r\nConnection: close\r\n\r\n");
  }
  {
    // The reply ends in a blank line but is not an HTTP status line, so parsing fails for a reason
    // other than a cut-short head.
    Proxy p("SSH-2.0-OpenSSH\r\n\r\n");
    auto a = Ask(Any(), 2s)(ctx, {p.address, "connect", "www.example:443"});
    EXPECT_FALSE(a.asked);
    EXPECT_EQ(a.detail, "this proxy answered with something linkvetter could not read as an HTTP response");
    EXPECT_EQ(a.unreached, "");
  }
  {
    Proxy p("", true);
    // The short deadline ends the exchange while the silent proxy still waits, so the tag is
    // "silent".
    auto a = Ask(Any(), 300ms)(ctx, {p.address, "connect", "www.example:443"});
    EXPECT_EQ(a.detail,
              "this proxy accepted the connection and did not answer within the time this run allows");
    EXPECT_EQ(a.unreached, "silent");
  }
}

TEST(Ask, WhatIsNotAsked) {
  const auto ctx = Context();
  std::string closed;
  {
    Proxy p("", false);
    // Once this scope ends, the listener at this address is closed, so the later dial to it is
    // refused.
    closed = p.address;
    (void)Ask(Any(), 1s)(ctx, {p.address, "connect", "a:443"});
  }
  auto refused = Ask(Any(), 1s)(ctx, {closed, "connect", "a:443"});
  EXPECT_EQ(refused.detail, "this proxy could not be reached: the dial failed");
  EXPECT_EQ(refused.unreached, "refused");
  // A rule refusal is reported as not derived, not as unreachable.
  auto deny = [](const std::string& a) -> lv::Result<void> { return Fail(dial::Refused(a)); };
  EXPECT_EQ(
      Ask(deny, 1s)(ctx, {closed, "connect", "a:443"}).detail,
      "linkvetter did not ask this proxy, because its address is not one of the places this run derived from the question it was asked");
  // An empty permission and an empty authority are each answered without asking.
  EXPECT_FALSE(Ask(nullptr, 1s)(ctx, {closed, "connect", "a:443"}).asked);
  EXPECT_FALSE(Ask(Any(), 1s)(ctx, {closed, "connect", ""}).asked);
}

// A proxy named by host name is dialled at the addresses the name resolves to once the run admits the
// name; a name the run did not admit sees no connection at all.
TEST(Ask, AProxyNamedByHostName) {
  const auto ctx = Context();
  dial::Lookup lookup = [](const Context&, const std::string& name) -> Result<std::vector<std::string>> {
    if (name != "proxy.test") return Fail("no such name");
    return std::vector<std::string>{"127.0.0.1"};
  };
  // Builds a permission whose targets admit exactly the given places, each for proxy use.
  const auto admitting = [](std::vector<std::string> places) {
    auto targets = std::make_shared<allowed::Targets>();
    for (const auto& p : places) EXPECT_TRUE(targets->Allow(p, allowed::kProxy));
    return dial::MakePermission(targets);
  };
  const std::string reply = "HTTP/1.1 407 No\r\nProxy-Authenticate: NTLM\r\n\r\n";
  {
    // The name alone is not enough: the address it resolves to is dialled, so it is checked too.
    Proxy p(reply);
    // The proxy's name joined to the listener's port, for example "proxy.test:41234".
    const std::string named = "proxy.test" + p.address.substr(p.address.find(':'));
    auto a = Ask(admitting({named}), lookup, 1s)(ctx, {named, "connect", "www.example:443"});
    EXPECT_FALSE(a.asked);
    EXPECT_EQ(
        a.detail,
        "linkvetter did not ask this proxy, because its address is not one of the places this run derived from the question it was asked");
    EXPECT_EQ(p.question, "");
  }
  {
    // The run vouches for the addresses of the proxy it admitted by name.
    Proxy p(reply);
    const std::string named = "proxy.test" + p.address.substr(p.address.find(':'));
    auto targets = std::make_shared<allowed::Targets>();
    ASSERT_TRUE(targets->Allow(named, allowed::kProxy));
    std::vector<std::string> vouched;
    // The vouch hook receives the resolved places and admits each one, so the permission then
    // passes the address about to be dialled.
    dial::Vouch vouch = [&](const std::string&, const std::vector<std::string>& places) {
      vouched = places;
      for (const auto& place : places) EXPECT_TRUE(targets->Allow(place, allowed::kProxy));
    };
    auto a =
        Ask(dial::MakePermission(targets), lookup, 2s, vouch)(ctx, {named, "connect", "www.example:443"});
    EXPECT_EQ(vouched, std::vector<std::string>{p.address});
    EXPECT_TRUE(a.asked);
    EXPECT_EQ(a.status, 407);
    ASSERT_EQ(a.schemes.size(), 1u);
    EXPECT_EQ(a.schemes[0].scheme, "NTLM");
  }
  {
    Proxy p(reply);
    const std::string named = "proxy.test" + p.address.substr(p.address.find(':'));
    // Only the address is admitted here, not the name the run was asked about, so nothing is
    // derived and no connection is made.
    auto a = Ask(admitting({p.address}), lookup, 2s)(ctx, {named, "connect", "www.example:443"});
    EXPECT_FALSE(a.asked);
    EXPECT_EQ(
        a.detail,
        "linkvetter did not ask this proxy, because its address is not one of the places this run derived from the question it was asked");
    EXPECT_EQ(p.question, "");
  }
  // The name is admitted, but the lookup fails. That failure is not a rule refusal, so it is
  // reported as an unreachable proxy with the tag "refused".
  auto unknown =
      Ask(admitting({"nowhere.test:3128"}), lookup, 1s)(ctx, {"nowhere.test:3128", "connect", "a:443"});
  EXPECT_EQ(unknown.detail, "this proxy could not be reached: the dial failed");
  EXPECT_EQ(unknown.unreached, "refused");
}

}  // namespace
}  // namespace lv::proxyauth
