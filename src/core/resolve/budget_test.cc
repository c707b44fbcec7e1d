#include <gtest/gtest.h>

#include "core/resolve/walk.h"

namespace lv::resolve {
namespace {

using std::chrono::seconds;

TEST(CapFor, SpreadsWhatIsLeftOverTheQueriesToCome) {
  struct Case {
    std::string name;
    std::optional<seconds> left;  // time to the deadline; none: no deadline
    int queries;
    seconds perQuery;
    queryCap want;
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
  const auto now = Context::Clock::now();
  for (const auto& c : cases) {
    Input in{.PerQuery = c.perQuery};
    auto [ctx, stop] = Context::WithClock(Context::Background(), [now] { return now; });
    Context::CancelFunc cancel = [] {};
    if (c.left) std::tie(ctx, cancel) = Context::WithDeadline(ctx, now + *c.left);
    queryCap got = capFor(ctx, in, c.queries);
    EXPECT_EQ(got.asked, c.want.asked) << c.name;
    EXPECT_EQ(got.limit, c.want.limit) << c.name;
    cancel();
    stop();
  }
}

TEST(Classify, DuplicatesIgnored) {
  using L = std::vector<std::string>;
  struct Case {
    L direct, system;
    bool directAnswered, systemAnswered;
    report::Divergence want;
  };
  const std::vector<Case> cases{
      {{}, {}, false, true, report::DivergenceAgreeNone},
      {{}, {}, false, false, report::DivergenceNeitherAnswered},
      {{"a"}, {}, true, true, report::DivergenceOneSided},
      {{"a", "b", "a"}, {"b", "a"}, true, true, report::DivergenceAgree},
      {{"a"}, {"b"}, true, true, report::DivergenceDisjoint},
      {{"a", "b"}, {"b", "c"}, true, true, report::DivergenceOverlap},
      {{"b"}, {"a", "b", "b"}, true, true, report::DivergenceSuperset},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify(c.direct, c.system, c.directAnswered, c.systemAnswered), c.want) << c.want.String();
  }
}

}  // namespace
}  // namespace lv::resolve
