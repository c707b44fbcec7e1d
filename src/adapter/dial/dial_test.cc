/*
 * Checks that Guarded consults the permission before the inner dialler, that each decision reaches
 * the recorder in call order, and that the shared target set can grow after the dialler is built.
 */
#include "adapter/dial/dial.h"

#include <gtest/gtest.h>

namespace lv::dial {
namespace {

TEST(Guarded, RefusedDialNeverReachesTheInnerDialer) {
  auto targets = std::make_shared<allowed::Targets>();
  ASSERT_TRUE(targets->Allow("192.0.2.1:443", allowed::kResolvedAddress));
  std::vector<std::pair<std::string, bool>> decisions;
  int inner_calls = 0;
  // Counts its calls and always fails, so seeing its error text shows that a dial got through the
  // guard.
  Dialer inner = [&](const Context&, const std::string&) -> Result<std::unique_ptr<Conn>> {
    ++inner_calls;
    return Fail("inner dialled");
  };
  Dialer d = Guarded(
      MakePermission(targets, [&](const std::string& a, bool ok) { decisions.emplace_back(a, ok); }), inner);

  auto refused = d(Context(), "192.0.2.9:443");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Is(kErrRefusedByRule));
  EXPECT_EQ(
      refused.error().Text(),
      "connecting to 192.0.2.9:443 was refused: it is not one of the places this run derived from the target, the addresses it resolved to, this machine's resolvers, the proxy, or the PAC file");
  EXPECT_EQ(inner_calls, 0);

  // The permitted address reaches inner, whose own error comes back unchanged.
  auto through = d(Context(), "192.0.2.1:443");
  EXPECT_EQ(inner_calls, 1);
  EXPECT_EQ(through.error().Text(), "inner dialled");
  EXPECT_EQ(decisions,
            (std::vector<std::pair<std::string, bool>>{{"192.0.2.9:443", false}, {"192.0.2.1:443", true}}));

  // The set keeps growing behind the permission.
  ASSERT_TRUE(targets->Allow("192.0.2.9:443", allowed::kProxy));
  auto allowed_now = d(Context(), "192.0.2.9:443");
  EXPECT_EQ(inner_calls, 2);
  EXPECT_EQ(allowed_now.error().Text(), "inner dialled");
}

// With no inner dialler, a permitted address fails with its own message, while a null set is
// refused before the missing dialler matters.
TEST(Guarded, NoInnerDialerOrNoSet) {
  auto targets = std::make_shared<allowed::Targets>();
  ASSERT_TRUE(targets->Allow("h:1", allowed::kTarget));
  auto none = Guarded(MakePermission(targets), nullptr)(Context(), "h:1");
  EXPECT_EQ(none.error().Text(), "no dialler was supplied, so h:1 could not be reached");
  auto no_set = Guarded(MakePermission(nullptr), nullptr)(Context(), "h:1");
  EXPECT_TRUE(no_set.error().Is(kErrRefusedByRule));
}

}  // namespace
}  // namespace lv::dial
