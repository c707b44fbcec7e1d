#include "base/error.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <type_traits>

namespace lv {
namespace {

// What callers rely on: a Result is still the standard expected (functions taking one accept it), and
// an expected made elsewhere, an unexpected, or nothing at all still make one.
static_assert(std::is_base_of_v<std::expected<int, Error>, Result<int>>);
static_assert(std::is_convertible_v<std::expected<int, Error>, Result<int>>);
static_assert(std::is_convertible_v<std::unexpected<Error>, Result<>>);
static_assert(std::is_default_constructible_v<Result<>>);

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

// EXPECT_EQ puts the expected value on the left; the standard's comparison alone would not compile so.
TEST(Result, ComparesWithAValueOnEitherSide) {
  const Result<int> five = 5;
  const Result<int> failed = Fail("no count");
  EXPECT_TRUE(five == 5);
  EXPECT_TRUE(5 == five);
  EXPECT_TRUE(6 != five);
  EXPECT_FALSE(failed == 5);
  EXPECT_FALSE(5 == failed);
  EXPECT_EQ(5, five);
  const Result<std::string> word = "word";
  EXPECT_EQ("word", word);
}

}  // namespace
}  // namespace lv
