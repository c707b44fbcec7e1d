/*
 * Checks the registry's size and both ends, one name and one meaning, and that an unregistered
 * code such as 7 is invalid with an empty name and meaning.
 */
#include "core/exitcode/exitcode.h"

#include <gtest/gtest.h>

namespace lv::exitcode {
namespace {

TEST(ExitCode, Registry) {
  ASSERT_EQ(All().size(), 9u);
  EXPECT_EQ(All().front(), kOk);
  EXPECT_EQ(All().back().Int(), 143);
  EXPECT_EQ(kInconclusive.Name(), "INCONCLUSIVE");
  EXPECT_EQ(Code(7).Valid(), false);
  EXPECT_EQ(Code(7).Name(), "");
  EXPECT_EQ(Code(7).Meaning(), "");
  EXPECT_EQ(kIo.Meaning(), "the report could not be written");
}

}  // namespace
}  // namespace lv::exitcode
