#include "adapter/dns/exchange.h"

#include <array>

#include <fmt/format.h>

#include "adapter/dns/targets.h"
#include "base/text.h"

namespace lv::dns {
namespace {

constexpr std::size_t kReplyBuffer = 4096;

// text around inner, recognisable both as id and as everything inner was.
Error wrapAs(const ErrorId& id, const Error& inner, std::string text) {
  return Error::Join({Error::Of(id), inner}).Wrap(std::move(text));
}

// A failure before anything left this machine.
Error notSent(std::string why, const Error& inner) {
  return wrapAs(resolve::ErrNotSent, inner, fmt::format("{}, because {}", resolve::ErrNotSent.text, why));
}

struct closer {
  dial::Conn& conn;
  ~closer() { conn.Close(); }
};

// Reads until a datagram that may be the reply arrives; others' replies are skipped.
lv::Result<dnsmsg::Bytes> awaitReply(const Context& ctx, dial::Conn& conn, std::uint16_t id) {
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
    return wrapAs(resolve::ErrRefused, err,
                  fmt::format("{}: {}", resolve::ErrRefused.text, dial::Refused(refusal->Address).Text()));
  }
  if (err.Is(ErrDeadlineExceeded) || err.Is(resolve::ErrTimeout)) {
    return wrapAs(resolve::ErrTimeout, err, fmt::format("{}: {}", resolve::ErrTimeout.text, err.Text()));
  }
  return err;
}

resolve::Exchange Exchange(dial::Dialer dialer) {
  return [dialer = std::move(dialer)](const Context& ctx, const std::string& resolver,
                                      std::span<const std::uint8_t> query) -> lv::Result<dnsmsg::Bytes> {
    auto address = Target(resolver);
    if (!address) {
      return Fail(notSent(fmt::format("{} is not an address this program can send a query to: {}",
                                      text::Quote(resolver), address.error().Text()),
                          address.error()));
    }
    if (!dialer) return Fail(fmt::format("no dialler was supplied, so {} could not be reached", *address));
    auto conn = dialer(ctx, *address);
    if (!conn) {
      Error err = Translate(conn.error());
      if (err.Is(resolve::ErrRefused) || err.Is(resolve::ErrTimeout)) return Fail(err);
      return Fail(notSent(fmt::format("no socket could be made for {}: {}", *address, err.Text()), err));
    }
    closer closeOnReturn{**conn};
    std::string_view bytes(reinterpret_cast<const char*>(query.data()), query.size());
    if (auto w = (*conn)->Write(ctx, bytes); !w) return Fail(Translate(w.error()));
    return awaitReply(ctx, **conn, dnsmsg::ID(query).value_or(0));
  };
}

}  // namespace lv::dns
