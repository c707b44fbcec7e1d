#include "adapter/privilege/privilege.h"

#include <gtest/gtest.h>

namespace lv::privilege {
namespace {

TEST(Level, FromTheEffectiveUser) {
  struct Case {
    std::string name;
    Identity id;
    std::string level;
  };
  const Case cases[] = {
      {"superuser", {[] { return Result<std::uint32_t>(0); }}, "elevated"},
      {"ordinary user", {[] { return Result<std::uint32_t>(1000); }}, "user"},
      {"no answer", {[] { return Result<std::uint32_t>(Fail("no answer")); }}, "unknown"},
      {"no way to ask", {}, "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(Level(c.id), c.level) << c.name;
}

}  // namespace
}  // namespace lv::privilege
