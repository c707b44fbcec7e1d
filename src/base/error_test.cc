#include "base/error.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

constexpr ErrorId ErrA{"a failed"};
constexpr ErrorId ErrB{"b failed"};

struct Refused : ErrorDetail {
  std::string where;
};

TEST(Error, IdentitySurvivesWrappingAndJoining) {
  Error a = Error::Of(ErrA);
  EXPECT_EQ(a.Text(), "a failed");
  Error wrapped = Wrapf("reading the list", a);
  EXPECT_EQ(wrapped.Text(), "reading the list: a failed");
  EXPECT_TRUE(Is(wrapped, ErrA));
  EXPECT_FALSE(Is(wrapped, ErrB));

  Error joined = Error::Join({wrapped, Error::Of(ErrB, "b said no")});
  EXPECT_EQ(joined.Text(), "reading the list: a failed\nb said no");
  EXPECT_TRUE(Is(joined, ErrA));
  EXPECT_TRUE(Is(joined, ErrB));
  // Same text, different identity: never recognised by text.
  EXPECT_FALSE(Is(Error("a failed"), ErrA));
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
