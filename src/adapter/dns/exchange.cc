#include "adapter/dns/exchange.h"

#include <array>

#include <fmt/format.h>

#include "adapter/dns/targets.h"
#include "base/text.h"

namespace lv::dns {
namespace {

constexpr std::size_t kReplyBuffer = 4096;

// text around inner, recognisable both as id and as everything inner was.
Error WrapAs(const ErrorId& id, const Error& inner, std::string text) {
  return Error::Join({Error::Of(id), inner}).Wrap(std::move(text));
}

// A failure before anything left this machine.
Error NotSent(std::string why, const Error& inner) {
  return WrapAs(resolve::kErrNotSent, inner, fmt::format("{}, because {}", resolve::kErrNotSent.text, why));
}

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
      Error err = Translate(n.error());
      if (strays == 0) return Fail(err);
      return Fail(
          err.Wrap(fmt::format("{}, and {} datagram(s) answering a different question arrived while waiting",
                               err.Text(), strays)));
    }
    std::span<const std::uint8_t> got(reinterpret_cast<const std::uint8_t*>(buf.data()), *n);
    if (auto theirs = dnsmsg::ID(got); theirs && *theirs != id) {
      ++strays;
      continue;
    }
    return dnsmsg::Bytes(got.begin(), got.end());
  }
}

}  // namespace

Error Translate(const Error& err) {
  if (const auto* refusal = err.As<dial::Refusal>()) {
    return WrapAs(resolve::kErrRefused, err,
                  fmt::format("{}: {}", resolve::kErrRefused.text, dial::Refused(refusal->address).Text()));
  }
  if (err.Is(kErrDeadlineExceeded) || err.Is(resolve::kErrTimeout)) {
    return WrapAs(resolve::kErrTimeout, err, fmt::format("{}: {}", resolve::kErrTimeout.text, err.Text()));
  }
  return err;
}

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
      Error err = Translate(conn.error());
      if (err.Is(resolve::kErrRefused) || err.Is(resolve::kErrTimeout)) return Fail(err);
      return Fail(NotSent(fmt::format("no socket could be made for {}: {}", *address, err.Text()), err));
    }
    Closer close_on_return{**conn};
    std::string_view bytes(reinterpret_cast<const char*>(query.data()), query.size());
    if (auto w = (*conn)->Write(ctx, bytes); !w) return Fail(Translate(w.error()));
    return AwaitReply(ctx, **conn, dnsmsg::ID(query).value_or(0));
  };
}

}  // namespace lv::dns
