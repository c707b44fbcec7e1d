/*
 * Checks Level over a table of identities: user id 0 and an ordinary id, failing or absent
 * queries, each token value, and a token overriding a superuser id. It also checks the level the
 * live identity gives.
 */
#include "adapter/privilege/privilege.h"

#include <gtest/gtest.h>

namespace lv::privilege {
namespace {

TEST(Level, FromTheEffectiveUserOrTheToken) {
  struct Case {
    std::string name;
    Identity id;
    std::string level;
  };
  // Plain braces holding one lambda fill effective_user, the first member. The token cases need
  // designated initializers.
  const Case cases[] = {
      {"superuser", {[] { return Result<std::uint32_t>(0); }}, "elevated"},
      {"ordinary user", {[] { return Result<std::uint32_t>(1000); }}, "user"},
      {"no answer", {[] { return Result<std::uint32_t>(Fail("no answer")); }}, "unknown"},
      {"no way to ask", {}, "unknown"},
      {"elevated token", {.token_elevated = [] { return Result<bool>(true); }}, "elevated"},
      {"token not elevated", {.token_elevated = [] { return Result<bool>(false); }}, "user"},
      {"token unreadable", {.token_elevated = [] { return Result<bool>(Fail("access denied")); }}, "unknown"},
      {"the token wins over the user",
       {.effective_user = [] { return Result<std::uint32_t>(0); },
        .token_elevated = [] { return Result<bool>(false); }},
       "user"},
  };
  for (const auto& c : cases) EXPECT_EQ(Level(c.id), c.level) << c.name;
}

// The live answer is one of the three words whatever the account the tests run as.
TEST(Level, Live) {
  auto level = Level();
  // Only two words are accepted here, so the live query is expected to be answered.
  EXPECT_TRUE(level == "user" || level == "elevated") << level;
}

}  // namespace
}  // namespace lv::privilege
