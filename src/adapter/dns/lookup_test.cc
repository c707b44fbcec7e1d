/*
 * Tests the script lookup against a fake exchange. The fake maps each resolver address to a
 * scripted Behaviour, records the order of questions and checks each question's deadline. Further
 * tests cover the errors for missing pieces and check that QueryID draws varied identifiers.
 */
#include "adapter/dns/lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "adapter/dns/exchange.h"
#include "core/dnsmsg/fake_answer.h"
#include "core/dnsmsg/wire.h"

namespace lv::dns {
namespace {

using std::chrono::milliseconds;
using L = std::vector<std::string>;
using Bytes = dnsmsg::Bytes;

// How one resolver treats every query: a time-out, or an answer built from the query.
using Behaviour = std::function<lv::Result<Bytes>(std::uint16_t id, const std::string& name, dnsmsg::Type t)>;

// Fails with the same error a resolver that never replies produces.
Behaviour TimesOut() {
  return [](std::uint16_t, const std::string&, dnsmsg::Type) -> lv::Result<Bytes> {
    return Fail(Error::Of(kErrTimeout, std::string(kNothingCameBack)));
  };
}
// Builds a reply to the actual query with the given rcode and, if asked, the truncated flag. The A
// record goes only into replies to A questions, so AAAA questions get none.
Behaviour Answers(unsigned rcode, Bytes a = {}, bool truncated = false) {
  return [=](std::uint16_t id, const std::string& name, dnsmsg::Type t) -> lv::Result<Bytes> {
    dnsmsg::FakeAnswer f(id, name, t);
    f.Rcode(rcode);
    if (truncated) f.Truncated();
    if (t == dnsmsg::Type::kA && !a.empty()) f.Record(1, a);
    return f.Packet();
  };
}

// asked lists "resolver type" in the order questions are sent. within_budget gathers one flag per
// question.
struct Fake {
  std::map<std::string, Behaviour> resolvers;
  std::vector<std::string> asked;
  std::set<bool> within_budget;

  resolve::Exchange Exchange() {
    return [this](const Context& ctx, const std::string& r, std::span<const std::uint8_t> q) {
      // The type is the two bytes four from the end, since a question ends with its type and then
      // its class.
      auto t = static_cast<dnsmsg::Type>(dnsmsg::Get16(q, q.size() - 4));
      asked.push_back(r + " " + dnsmsg::String(t));
      // True only when the context has a deadline no more than 100 ms away; each test expects the
      // set to be exactly {true}.
      within_budget.insert(ctx.Remaining() && *ctx.Remaining() <= milliseconds(100));
      // The name is fixed because every test asks about this one host.
      std::string name = "wpad.example.org";
      return resolvers.at(r)(*dnsmsg::ID(q), name, t);
    };
  }
};

TEST(Lookup, FirstAddressesWin) {
  struct Case {
    std::string name;
    std::map<std::string, Behaviour> resolvers;
    std::optional<L> want;  // none: an error
    L asked;
  };
  const std::vector<Case> cases{
      {"first times out, second answers A",
       {{"192.0.2.1", TimesOut()}, {"192.0.2.2", Answers(0, {192, 0, 2, 80})}},
       L{"192.0.2.80"},
       {"192.0.2.1 A", "192.0.2.1 AAAA", "192.0.2.2 A"}},
      {"NXDOMAIN everywhere", {{"192.0.2.1", Answers(3)}, {"192.0.2.2", Answers(3)}}, L{}, {}},
      {"nothing usable",
       {{"192.0.2.1", TimesOut()}, {"192.0.2.2", Answers(0, {192, 0, 2, 80}, true)}},
       std::nullopt,
       {}},
  };
  for (const auto& c : cases) {
    Fake f{c.resolvers};
    // Query ids count up from 7.
    std::uint16_t id = 7;
    L resolvers;
    for (const auto& [r, _] : c.resolvers) resolvers.push_back(r);
    auto got = Lookup(
        f.Exchange(), resolvers, [&] { return id++; }, milliseconds(100))("wpad.example.org");
    EXPECT_EQ(f.within_budget, std::set<bool>{true}) << c.name;
    // An empty asked list skips the check on question order.
    if (!c.asked.empty()) {
      EXPECT_EQ(f.asked, c.asked) << c.name;
    }
    if (c.want) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
      EXPECT_EQ(*got, *c.want) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(
          got.error().Text(),
          "no resolver on this machine gave a usable answer about \"wpad.example.org\": resolver 192.0.2.2 truncated its answer about \"wpad.example.org\", so what arrived is not the whole list");
    }
  }
}

TEST(Lookup, MissingPieces) {
  Fake f;
  // A missing exchange or id source gives one error, and an empty resolver list gives another.
  const std::vector<std::pair<ScriptLookup, std::string>> cases{
      {Lookup(
           nullptr, {"192.0.2.1"}, [] { return std::uint16_t{1}; }, milliseconds(100)),
       "this build has no way to ask a resolver anything"},
      {Lookup(f.Exchange(), {"192.0.2.1"}, nullptr, milliseconds(100)),
       "this build has no way to ask a resolver anything"},
      {Lookup(
           f.Exchange(), {}, [] { return std::uint16_t{1}; }, milliseconds(100)),
       "this machine lists no resolver to ask"},
  };
  for (const auto& [lookup, text] : cases) {
    auto got = lookup("wpad.example.org");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Text(), text);
  }
}

TEST(QueryID, DrawsDifferentIdentifiers) {
  std::set<std::uint16_t> seen;
  for (int i = 0; i < 64; ++i) seen.insert(QueryID());
  // 64 draws from 65536 values: more than a handful of repeats means the source is not random.
  EXPECT_GT(seen.size(), 56u);
}

}  // namespace
}  // namespace lv::dns
