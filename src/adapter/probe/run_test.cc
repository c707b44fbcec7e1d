#include <gtest/gtest.h>

#include "adapter/probe/run.h"

namespace lv::probe {
namespace {

TEST(Without, DropsNamedVariablesWhateverTheirCase) {
  std::vector<std::string> env{"PATH=/bin", "Http_Proxy=x", "=C:=C:\\", "A==b", "NOEQUALS"};
  EXPECT_EQ(EnvironmentWithout(env, {"HTTP_PROXY", "=C:", "A"}),
            (std::vector<std::string>{"PATH=/bin", "NOEQUALS"}));
}

}  // namespace
}  // namespace lv::probe
