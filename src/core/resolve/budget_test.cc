/*
 * Checks CapFor and Classify against tables of cases. Each CapFor case runs on a clock frozen at
 * one instant, so the time left equals the case's `left` exactly and the expected shares can be
 * written as whole seconds.
 */
#include <gtest/gtest.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

using std::chrono::seconds;

// With 10 seconds left and 5 queries to come, each query gets 10/5 = 2 seconds, unless a smaller
// positive per-query cap wins; the last query gets all that is left.
TEST(CapFor, SpreadsWhatIsLeftOverTheQueriesToCome) {
  struct Case {
    std::string name;
    std::optional<seconds> left;  // time to the deadline; none: no deadline
    int queries;
    seconds per_query;
    QueryCap want;
  };
  const std::vector<Case> cases{
      {"even share", seconds(10), 5, seconds(0), {true, seconds(2)}},
      {"per-query cap is smaller", seconds(10), 5, seconds(1), {true, seconds(1)}},
      {"share is smaller", seconds(10), 5, seconds(3), {true, seconds(2)}},
      {"last query gets it all", seconds(10), 1, seconds(0), {true, seconds(10)}},
      {"deadline passed", seconds(0), 3, seconds(1), {false, std::nullopt}},
      {"no deadline, capped", std::nullopt, 3, seconds(4), {true, seconds(4)}},
      {"no deadline, uncapped", std::nullopt, 3, seconds(0), {true, std::nullopt}},
  };
  // Every context in the loop returns this same instant, so no time passes between setting the
  // deadline and CapFor reading it.
  const auto now = Context::Clock::now();
  for (const auto& c : cases) {
    Input in{.per_query = c.per_query};
    Context clocked([now] { return now; });
    std::optional<ScopedContext> limited;
    // With no `left`, no deadline is set, so CapFor returns only the per-query cap or no limit; a
    // `left` of zero puts the deadline at now, which CapFor treats as already passed.
    if (c.left) limited.emplace(clocked, now + *c.left);
    QueryCap got = CapFor(limited ? *limited : clocked, in, c.queries);
    EXPECT_EQ(got.asked, c.want.asked) << c.name;
    EXPECT_EQ(got.limit, c.want.limit) << c.name;
  }
}

// The address lists are compared as sets: {"a","b","a"} against {"b","a"} agrees, and {"b"}
// against {"a","b","b"} is a superset case because one shared address leaves only the system side
// with extra.
TEST(Classify, DuplicatesIgnored) {
  using L = std::vector<std::string>;
  struct Case {
    L direct, system;
    bool direct_answered, system_answered;
    report::Divergence want;
  };
  const std::vector<Case> cases{
      {{}, {}, false, true, report::kDivergenceAgreeNone},
      {{}, {}, false, false, report::kDivergenceNeitherAnswered},
      {{"a"}, {}, true, true, report::kDivergenceOneSided},
      {{"a", "b", "a"}, {"b", "a"}, true, true, report::kDivergenceAgree},
      {{"a"}, {"b"}, true, true, report::kDivergenceDisjoint},
      {{"a", "b"}, {"b", "c"}, true, true, report::kDivergenceOverlap},
      {{"b"}, {"a", "b", "b"}, true, true, report::kDivergenceSuperset},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Classify(c.direct, c.system, c.direct_answered, c.system_answered), c.want) << c.want.String();
  }
}

}  // namespace
}  // namespace lv::resolve
