/*
 * Builds the UDP exchange that the resolver layer calls. Each call turns the resolver text into a
 * target and dials it through the given dialer. It then writes the query once and reads until a
 * datagram arrives whose identifier matches or cannot be read. Errors are reworded so that
 * refusals and time-outs name the resolver's part, and failures before sending carry kErrNotSent
 * alongside their own identity.
 */
#include "adapter/dns/exchange.h"

#include <array>

#include <fmt/format.h>

#include "adapter/dns/targets.h"
#include "base/text.h"

namespace lv::dns {
namespace {

constexpr std::size_t kReplyBuffer = 4096;

// A failure before anything left this machine, recognisable both as kErrNotSent and as everything inner
// was.
Error NotSent(std::string why, const Error& inner) {
  return Error::Join({Error::Of(resolve::kErrNotSent), inner})
      .Wrap(fmt::format("{}, because {}", resolve::kErrNotSent.text, why));
}

// The error in the words a resolver's refusal or silence is told in.
Error Worded(const Error& err) {
  if (err.Is(kErrRefusedByRule))
    return Wrapf("this resolver is not in the set of places this run may connect to", err);
  if (err.Is(kErrTimeout)) return Wrapf(kNothingCameBack, err);
  return err;
}

// Closes the connection on every return after a successful dial, including failed writes and
// reads.
struct Closer {
  dial::Conn& conn;
  ~Closer() { conn.Close(); }
};

// Reads until a datagram that may be the reply arrives; others' replies are skipped.
lv::Result<dnsmsg::Bytes> AwaitReply(const Context& ctx, dial::Conn& conn, std::uint16_t id) {
  std::array<char, kReplyBuffer> buf{};
  int strays = 0;
  for (;;) {
    auto n = conn.Read(ctx, buf);
    if (!n) {
      Error err = Worded(n.error());
      // With no strays the worded error stands alone; otherwise the count is appended, so two
      // strays followed by silence end with "and 2 datagram(s) answering a different question".
      if (strays == 0) return Fail(err);
      return Fail(
          err.Wrap(fmt::format("{}, and {} datagram(s) answering a different question arrived while waiting",
                               err.Text(), strays)));
    }
    std::span<const std::uint8_t> got(reinterpret_cast<const std::uint8_t*>(buf.data()), *n);
    // A datagram too short to hold an identifier is returned as the reply; only a readable
    // identifier that differs is skipped.
    if (auto theirs = dnsmsg::ID(got); theirs && *theirs != id) {
      ++strays;
      continue;
    }
    return dnsmsg::Bytes(got.begin(), got.end());
  }
}

}  // namespace

resolve::Exchange Exchange(dial::Dialer dialer) {
  return [dialer = std::move(dialer)](const Context& ctx, const std::string& resolver,
                                      std::span<const std::uint8_t> query) -> lv::Result<dnsmsg::Bytes> {
    auto address = Target(resolver);
    if (!address) {
      return Fail(NotSent(fmt::format("{} is not an address this program can send a query to: {}",
                                      text::Quote(resolver), address.error().Text()),
                          address.error()));
    }
    if (!dialer) return Fail(fmt::format("no dialler was supplied, so {} could not be reached", *address));
    auto conn = dialer(ctx, *address);
    if (!conn) {
      Error err = Worded(conn.error());
      // Refusals and time-outs are returned only as worded, not as never sent, so callers keep
      // telling them apart.
      if (err.Is(kErrRefusedByRule) || err.Is(kErrTimeout)) return Fail(err);
      return Fail(NotSent(fmt::format("no socket could be made for {}: {}", *address, err.Text()), err));
    }
    Closer close_on_return{**conn};
    std::string_view bytes(reinterpret_cast<const char*>(query.data()), query.size());
    if (auto w = (*conn)->Write(ctx, bytes); !w) return Fail(Worded(w.error()));
    // A query whose identifier cannot be read is matched against 0.
    return AwaitReply(ctx, **conn, dnsmsg::ID(query).value_or(0));
  };
}

}  // namespace lv::dns
