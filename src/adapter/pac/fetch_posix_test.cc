#include "adapter/pac/fetch.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include <gtest/gtest.h>

namespace lv::pac {
namespace {

using namespace std::chrono_literals;

// A loopback server answering each path with fixed bytes and recording the requests it got; a path
// it does not know is never answered.
class Server {
 public:
  // The port is left at zero so the system picks a free one; getsockname then reads it back before
  // the loop thread starts using the socket.
  explicit Server(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~Server() {
    // Setting stop_ and shutting the listening socket makes the pending accept fail, so Loop
    // returns and join does not hang.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests;

 private:
  void Loop() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[4096];
      // Reads only up to the blank line ending the headers; a request with a body would leave that
      // body unread.
      while (req.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      requests.push_back(req);
      const auto sp = req.find(' ');
      // For "GET /p.pac HTTP/1.1", sp is 3 and the next space is at 10, so the path is the 6
      // characters "/p.pac".
      const std::string path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
      if (auto it = replies_.find(path); it != replies_.end()) {
        (void)!::write(c, it->second.data(), it->second.size());
        ::close(c);
      } else {
        // The client sees neither an answer nor a close, so it waits until its own time limit ends
        // the fetch.
        silent_.push_back(c);  // held open, never answered
      }
    }
    for (int c : silent_) ::close(c);
  }

  std::map<std::string, std::string> replies_;
  std::vector<int> silent_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// extra must end with its own "\r\n", as the Location header below does.
std::string Reply(const std::string& status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
         "Connection: close\r\n\r\n" + body;
}

// Allows one exact "host:port" text and refuses every other address with dial::Refused.
dial::Permission Only(std::string allowed) {
  return [allowed](const std::string& a) -> lv::Result<void> {
    if (a == allowed) return {};
    return Fail(dial::Refused(a));
  };
}

TEST(Fetch, ScriptsStatusesRedirectsAndCaps) {
  const std::string script = "function FindProxyForURL(u, h) { return \"DIRECT\"; }";
  Server s({{"/p.pac", Reply("200 OK", script)},
            {"/gone.pac", Reply("404 Not Found", "no")},
            {"/moved.pac", Reply("302 Found", "", "Location: http://127.0.0.1:1/elsewhere.pac\r\n")},
            {"/big.pac", Reply("200 OK", std::string(5000, 'x'))}});
  auto fetch = Fetch(Only(s.Address()), 1024);
  const auto ctx = Context();
  EXPECT_EQ(fetch(ctx, s.Base() + "/p.pac").value_or("?"), script);
  EXPECT_EQ(fetch(ctx, s.Base() + "/gone.pac").error().Text(),
            "the server answered 404 rather than 200, so there was no script to read");
  auto moved = fetch(ctx, s.Base() + "/moved.pac");
  ASSERT_FALSE(moved);
  EXPECT_TRUE(Is(moved.error(), kErrRedirectRefused));
  // The 5000-byte body is cut at max + 1 = 1025 bytes, so the caller can tell the script was too
  // long.
  EXPECT_EQ(fetch(ctx, s.Base() + "/big.pac").value_or("").size(), 1025u);  // the cap plus one byte
  // A password in the address is dropped before anything is sent.
  EXPECT_TRUE(fetch(ctx, "http://user:secret@" + s.Address() + "/p.pac"));
  for (const auto& r : s.requests) {
    EXPECT_EQ(r.find("Authorization"), std::string::npos) << r;
    EXPECT_EQ(r.find("secret"), std::string::npos) << r;
  }
  // Five fetches give five requests; the redirect's target at port 1 was never asked for.
  EXPECT_EQ(s.requests.size(), 5u);  // no redirect followed
}

TEST(Fetch, RefusalsAndTime) {
  Server s({});
  const auto ctx = Context();
  auto refused = Fetch(Only("pac.example:80"), 1024)(ctx, s.Base() + "/p.pac");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Is(kErrRefusedByRule));
  EXPECT_NE(refused.error().Text().find("connecting to " + s.Address() + " was refused"), std::string::npos)
      << refused.error().Text();
  EXPECT_TRUE(s.requests.empty());
  EXPECT_EQ(Fetch(nullptr, 1)(ctx, s.Base()).error().Text(),
            "no permission rule was supplied, so no automatic configuration script could be fetched");
  EXPECT_FALSE(Fetch(Only(s.Address()), 1)(ctx, "file:///etc/passwd"));

  // /never.pac is held open unanswered, and the 300ms left becomes the transfer's timeout, which
  // yields the time sentence.
  ScopedContext short_ctx{ctx, 300ms};
  EXPECT_EQ(Fetch(Only(s.Address()), 1024)(short_ctx, s.Base() + "/never.pac").error().Text(),
            "fetching the automatic configuration script ran past the time this run allows");
}

}  // namespace
}  // namespace lv::pac
