/*
 * Gives a port that asks a proxy, without credentials, how it answers a CONNECT or HEAD. Each call
 * first checks that a permission and both request fields are present, then opens a context whose
 * deadline is the per-endpoint time or the run's own, whichever comes first. Exchange then derives
 * the admitted places, connects to the first address that accepts, sends the question and reads
 * one response head. Every failure along the way becomes a ChallengeAnswer that carries a detail
 * sentence and an unreached tag: "", "silent" or "refused".
 */
#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "adapter/dial/places.h"
#include "adapter/dial/wait.h"
#include "adapter/dns/system.h"
#include "adapter/proxyauth/proxyauth.h"
#include "adapter/tcp/socket.h"
#include "core/httphead/httphead.h"

namespace lv::proxyauth {

namespace {

// The largest single read. Answer also caps each read to the room left under httphead::kMaxHead,
// so the buffered head never grows past that limit.
constexpr std::size_t kBuffer = 4096;

// clang-format off
constexpr std::string_view kNotDerived = "linkvetter did not ask this proxy, because its address is not one of the places this run derived from the question it was asked";
constexpr std::string_view kUnreached = "this proxy could not be reached: the dial failed";
constexpr std::string_view kUnsent = "the question could not be put to this proxy: the connection opened and the request could not be sent";
constexpr std::string_view kSilent = "this proxy accepted the connection and did not answer within the time this run allows";
constexpr std::string_view kUnreadable = "this proxy answered with something linkvetter could not read as an HTTP response";
// clang-format on

proxy::ChallengeAnswer NotAsked(std::string_view detail, std::string unreached = "") {
  // The asked and status fields keep their defaults. Only the detail text and the unreached tag
  // tell the caller why no answer came.
  proxy::ChallengeAnswer a;
  a.detail = std::string(detail);
  a.unreached = std::move(unreached);
  return a;
}

// Waits for events until the exchange's context ends; false when it did (its deadline passed, or
// the run was cancelled). A failure of the wait itself lets the next call report the socket's error.
bool Wait(const Context& exchange, dial::SocketHandle fd, short events) {
  auto ready = dial::WaitFd(exchange, fd, events);
  return ready || !exchange.Done();
}

// The platform's lookup, the one a program set to use this proxy would make.
Result<std::vector<std::string>> PlatformLookup(const Context&, const std::string& name) {
  // The context is not passed on, so the exchange's deadline cannot cut this lookup short. Any
  // nonzero code becomes a failure that names the host.
  auto got = dns::Getaddrinfo(name);
  if (got.code != 0) return Fail(fmt::format("{} could not be looked up", name));
  return std::move(got.addresses);
}

// Connects to the first of the places that accepts before the exchange's context ends.
Result<std::unique_ptr<tcp::live::Socket>> Connect(const Context& exchange, const dial::Places& places) {
  // Seeds the error for an empty address list. Otherwise it is replaced by the error of the last
  // failed dial.
  Error last("the proxy's name resolved to no address");
  for (const auto& address : places.addresses) {
    auto sock = tcp::live::Dial(exchange, address, places.port);
    // Once the context is done, the failed dial is returned as is rather than trying the remaining
    // addresses. For example, if the first of two addresses refuses and the second accepts, the
    // second socket is returned.
    if (sock || exchange.Done()) return sock;
    last = sock.error();
  }
  return Fail(last);
}

// Sends the whole question across partial writes. A would-block result waits again, and any other
// error, or the context ending, gives false.
bool Send(const Context& exchange, dial::SocketHandle fd, std::string_view rest) {
  while (!rest.empty()) {
    if (!Wait(exchange, fd, POLLOUT)) return false;
    const long n = dial::Send(fd, rest.data(), rest.size());
    if (n <= 0 && !dial::WouldBlock(dial::LastSocketError())) return false;
    if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string Question(const proxy::ChallengeRequest& r) {
  if (r.query == "connect")
    return fmt::format("CONNECT {} HTTP/1.1\r\nHost: {}\r\n\r\n", r.authority, r.authority);
  return fmt::format("HEAD http://{}/ HTTP/1.1\r\nHost: {}\r\nConnection: close\r\n\r\n", r.authority,
                     r.authority);
}

// Reads until a response head is whole, and answers with what it says.
proxy::ChallengeAnswer Answer(const Context& exchange, dial::SocketHandle fd) {
  std::string got;
  for (;;) {
    // The head is parsed before each read, including the first read when nothing has arrived yet.
    // Only a cut-short error means more bytes may still complete it.
    auto head = httphead::Parse(got);
    if (head) {
      proxy::ChallengeAnswer a;
      a.asked = true;
      a.status = head->status.code;
      a.schemes = ParseSchemes(head->Values("Proxy-Authenticate"));
      return a;
    }
    // Any other parse error, such as a reply that is not HTTP at all, ends the loop as unreadable
    // with no unreached tag.
    if (!head.error().Is(httphead::kErrCutShort)) break;
    if (!Wait(exchange, fd, POLLIN)) return NotAsked(kSilent, "silent");
    char buf[kBuffer];
    // When got holds kMaxHead bytes, the requested size is zero.
    const long n = dial::Receive(fd, buf, std::min(sizeof buf, httphead::kMaxHead - got.size()));
    if (n < 0 && dial::WouldBlock(dial::LastSocketError())) continue;
    // A zero or error result other than would-block means the peer closed or the socket failed, so
    // the head is reported unreadable.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return NotAsked(kUnreadable);
}

// The two contexts are told apart. When ctx, the run's context, has ended, the tag is "". When
// only the per-endpoint exchange ran out, the tag is "silent". Otherwise the tag is "refused".
proxy::ChallengeAnswer Exchange(const Context& ctx, const Context& exchange,
                                const dial::Permission& may_reach, const dial::Lookup& lookup,
                                const dial::Vouch& vouch, const proxy::ChallengeRequest& r) {
  auto places = dial::PlacesOf(exchange, may_reach, lookup, r.endpoint, vouch);
  // A place that the permission rule refused is reported as not derived, with no unreached tag.
  if (!places && places.error().Is(kErrRefusedByRule)) return NotAsked(kNotDerived);
  if (!places) return NotAsked(kUnreached, ctx.Done() ? "" : "refused");
  auto sock = Connect(exchange, *places);
  if (!sock) return NotAsked(kUnreached, ctx.Done() ? "" : exchange.Done() ? "silent" : "refused");
  if (!Send(exchange, (*sock)->Fd(), Question(r))) return NotAsked(kUnsent);
  return Answer(exchange, (*sock)->Fd());
}

}  // namespace

proxy::ChallengePort Ask(dial::Permission may_reach, std::chrono::nanoseconds per_endpoint,
                         dial::Vouch vouch) {
  return Ask(std::move(may_reach), PlatformLookup, per_endpoint, std::move(vouch));
}

proxy::ChallengePort Ask(dial::Permission may_reach, dial::Lookup lookup,
                         std::chrono::nanoseconds per_endpoint, dial::Vouch vouch) {
  // clang-format off
  return [may_reach = std::move(may_reach), lookup = std::move(lookup), vouch = std::move(vouch), per_endpoint](const Context& ctx, const proxy::ChallengeRequest& r) {
    // An empty permission is treated as a gap in the program, not as a fact about the machine, so
    // nothing is dialled.
    if (!may_reach) {
      return NotAsked("no permission rule was supplied, so no proxy was asked whether it wants credentials, which is a gap in linkvetter rather than anything about this machine");
    }
    if (r.endpoint.empty() || r.authority.empty()) {
      return NotAsked("this run did not work out both which proxy to ask and which host and port to ask it about, which is a gap in linkvetter rather than anything about this machine");
    }
    // The deadline is per_endpoint from now, or the run's own when that is earlier.
    ScopedContext exchange{ctx, std::chrono::duration_cast<Context::Clock::duration>(per_endpoint)};
    // The outer ctx is passed on as well, so Exchange can tell a cancelled run from a proxy that
    // only timed out.
    return Exchange(ctx, exchange, may_reach, lookup, vouch, r);
  };
  // clang-format on
}

}  // namespace lv::proxyauth
