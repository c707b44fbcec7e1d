/*
 * Builds the lookup a script calls. It tries the resolvers in order and, for each, the types in
 * dnsmsg::AllTypes order, through the injected exchange and with ids from the injected generator,
 * stopping at the first reply that carries addresses. A Search shared by all attempts keeps the
 * last failure and whether any resolver gave a usable answer without addresses. Once every attempt
 * has been made, a clean empty answer gives an empty list; otherwise the last failure, or a
 * timeout when none was recorded, is wrapped into the error.
 */
#include "adapter/dns/lookup.h"

#include <fmt/format.h>

#include "adapter/dns/exchange.h"
#include "base/text.h"

namespace lv::dns {
namespace {

struct Search {
  std::optional<Error> last_failure;
  bool answered = false;
};

// One question to one resolver: addresses when it settles the lookup, nothing to go on otherwise.
std::optional<std::vector<std::string>> AskOne(const Context& ctx, const resolve::Exchange& exchange,
                                               const resolve::QueryID& query_id, const std::string& resolver,
                                               const std::string& host, dnsmsg::Type t, Search& s) {
  // Each question gets a fresh id, and Parse is given the same id.
  const std::uint16_t id = query_id();
  auto query = dnsmsg::Query(id, host, t);
  if (!query) return std::vector<std::string>{};  // an unaskable name has no address
  auto reply = exchange(ctx, resolver, *query);
  if (!reply) {
    // The failure is kept, and nullopt makes the caller try the next type or resolver.
    s.last_failure = reply.error();
    return std::nullopt;
  }
  auto msg = dnsmsg::Parse(*reply, id, host, t);
  if (!msg) {
    s.last_failure = msg.error();
    return std::nullopt;
  }
  // A truncated reply is never used, even when it holds addresses.
  if (msg->truncated) {
    s.last_failure =
        Error(fmt::format("resolver {} truncated its answer about {}, so what arrived is not the whole list",
                          resolver, text::Quote(host)));
    return std::nullopt;
  }
  if (!msg->addresses.empty()) return msg->addresses;
  // A reply without addresses, such as NXDOMAIN, marks the lookup answered but does not stop it:
  // the next type and resolver are still asked.
  s.answered = true;
  return std::nullopt;
}

std::optional<std::vector<std::string>> FirstAddresses(const Context& ctx, const resolve::Exchange& exchange,
                                                       const resolve::QueryID& query_id,
                                                       const std::vector<std::string>& resolvers,
                                                       const std::string& host, Search& s) {
  for (const auto& resolver : resolvers) {
    for (dnsmsg::Type t : dnsmsg::AllTypes()) {
      // An unaskable name returns an empty list, which ends the search at once.
      if (auto found = AskOne(ctx, exchange, query_id, resolver, host, t, s)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

ScriptLookup Lookup(resolve::Exchange exchange, std::vector<std::string> resolvers, resolve::QueryID query_id,
                    std::chrono::nanoseconds budget) {
  return [=](const std::string& host) -> Result<std::vector<std::string>> {
    // Checked on each call, so a lookup built with a missing piece fails only when it is used.
    if (!exchange || !query_id) return Fail("this build has no way to ask a resolver anything");
    if (resolvers.empty()) return Fail("this machine lists no resolver to ask");
    // The script's budget, not the caller's: a lookup must not outlast the sandbox's allowance.
    ScopedContext ctx{Context(), budget};
    Search s;
    auto found = FirstAddresses(ctx, exchange, query_id, resolvers, host, s);
    if (found) return *found;
    // A clean answer outranks failures: if one resolver times out and another says the name has no
    // addresses, the result is an empty list.
    if (s.answered) return std::vector<std::string>{};
    return Fail(
        Wrapf(fmt::format("no resolver on this machine gave a usable answer about {}", text::Quote(host)),
              s.last_failure.value_or(Error::Of(kErrTimeout, std::string(kNothingCameBack)))));
  };
}

}  // namespace lv::dns
