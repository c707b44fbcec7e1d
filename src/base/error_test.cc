#include "base/error.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

constexpr ErrorId kErrA{"a failed"};
constexpr ErrorId kErrB{"b failed"};

struct Refused : ErrorDetail {
  std::string where;
};

TEST(Error, IdentitySurvivesWrappingAndJoining) {
  Error a = Error::Of(kErrA);
  EXPECT_EQ(a.Text(), "a failed");
  Error wrapped = Wrapf("reading the list", a);
  EXPECT_EQ(wrapped.Text(), "reading the list: a failed");
  EXPECT_TRUE(Is(wrapped, kErrA));
  EXPECT_FALSE(Is(wrapped, kErrB));

  Error joined = Error::Join({wrapped, Error::Of(kErrB, "b said no")});
  EXPECT_EQ(joined.Text(), "reading the list: a failed\nb said no");
  EXPECT_TRUE(Is(joined, kErrA));
  EXPECT_TRUE(Is(joined, kErrB));
  // Same text, different identity: never recognised by text.
  EXPECT_FALSE(Is(Error("a failed"), kErrA));
}

TEST(Error, TypedDetailFoundThroughWraps) {
  auto detail = std::make_shared<Refused>();
  detail->where = "10.0.0.1:53";
  Error e = Wrapf("dial", Error::With(detail, "refused"));
  const Refused* r = As<Refused>(e);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->where, "10.0.0.1:53");
  EXPECT_EQ(As<Refused>(Error("plain")), nullptr);
}

}  // namespace
}  // namespace lv
