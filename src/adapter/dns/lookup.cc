#include "adapter/dns/lookup.h"

#include <fmt/format.h>

#include "base/text.h"

namespace lv::dns {
namespace {

struct search {
  std::optional<Error> lastFailure;
  bool answered = false;
};

// One question to one resolver: addresses when it settles the lookup, nothing to go on otherwise.
std::optional<std::vector<std::string>> askOne(const Context& ctx, const resolve::Exchange& exchange,
                                               const resolve::QueryID& queryID, const std::string& resolver,
                                               const std::string& host, dnsmsg::Type t, search& s) {
  const std::uint16_t id = queryID();
  auto query = dnsmsg::Query(id, host, t);
  if (!query) return std::vector<std::string>{};  // an unaskable name has no address
  auto reply = exchange(ctx, resolver, *query);
  if (!reply) {
    s.lastFailure = reply.error();
    return std::nullopt;
  }
  auto msg = dnsmsg::Parse(*reply, id, host, t);
  if (!msg) {
    s.lastFailure = msg.error();
    return std::nullopt;
  }
  if (msg->Truncated) {
    s.lastFailure =
        Error(fmt::format("resolver {} truncated its answer about {}, so what arrived is not the whole list",
                          resolver, text::Quote(host)));
    return std::nullopt;
  }
  if (!msg->Addresses.empty()) return msg->Addresses;
  s.answered = true;
  return std::nullopt;
}

std::optional<std::vector<std::string>> firstAddresses(const Context& ctx, const resolve::Exchange& exchange,
                                                       const resolve::QueryID& queryID,
                                                       const std::vector<std::string>& resolvers,
                                                       const std::string& host, search& s) {
  for (const auto& resolver : resolvers) {
    for (dnsmsg::Type t : dnsmsg::AllTypes()) {
      if (auto found = askOne(ctx, exchange, queryID, resolver, host, t, s)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

ScriptLookup Lookup(resolve::Exchange exchange, std::vector<std::string> resolvers, resolve::QueryID queryID,
                    std::chrono::nanoseconds budget) {
  return [=](const std::string& host) -> Result<std::vector<std::string>> {
    if (!exchange || !queryID) return Fail("this build has no way to ask a resolver anything");
    if (resolvers.empty()) return Fail("this machine lists no resolver to ask");
    // The script's budget, not the caller's: a lookup must not outlast the sandbox's allowance.
    auto [ctx, cancel] = Context::WithTimeout(Context::Background(), budget);
    search s;
    auto found = firstAddresses(ctx, exchange, queryID, resolvers, host, s);
    cancel();
    if (found) return *found;
    if (s.answered) return std::vector<std::string>{};
    return Fail(
        Wrapf(fmt::format("no resolver on this machine gave a usable answer about {}", text::Quote(host)),
              s.lastFailure.value_or(Error::Of(resolve::ErrTimeout))));
  };
}

}  // namespace lv::dns
