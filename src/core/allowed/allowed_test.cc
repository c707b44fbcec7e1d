/*
 * Tests for the allowed-target set: targets are trimmed and lower-cased before lookup, and the
 * first reason admitted stays. An empty target or a reason outside the vocabulary is refused with
 * a readable message and adds nothing. A frozen copy refuses additions and keeps what the live set
 * held when it was copied.
 */
#include "core/allowed/allowed.h"

#include <gtest/gtest.h>

namespace lv::allowed {
namespace {

TEST(Targets, NormalisedAndFirstReasonKept) {
  Targets t;
  // The spaces and tab are trimmed and the case folded, so this call and the next name one target;
  // the second call still succeeds but leaves kTarget in place.
  ASSERT_TRUE(t.Allow("  Example.ORG:443 \t", kTarget));
  ASSERT_TRUE(t.Allow("example.org:443", kProxy));
  auto r = t.Permits("example.org:443");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, kTarget);
  EXPECT_FALSE(t.Permits("example.org:80"));
  EXPECT_EQ(t.Size(), 1u);
}

TEST(Targets, Refusals) {
  Targets t;
  auto empty = t.Allow("  ", kResolver);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Text(), "an empty target cannot be allowed, and resolver is not a reason to try");
  auto bad = t.Allow("h:1", Reason("friend"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(),
            R"("friend" is not one of the five derivations rule 16 permits, so h:1 may not be allowed)");
  EXPECT_EQ(t.Size(), 0u);
}

TEST(Targets, FrozenCopyCannotChangeAndLeavesLiveSetAlone) {
  Targets live;
  ASSERT_TRUE(live.Allow("10.0.0.53:53", kResolver));
  Targets frozen = live.Frozen();
  auto r = frozen.Allow("10.0.0.1:443", kResolvedAddress);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Text().find("\"10.0.0.1:443\""), std::string::npos);
  EXPECT_FALSE(frozen.Permits("10.0.0.1:443"));
  ASSERT_TRUE(live.Allow("10.0.0.1:443", kResolvedAddress));
  EXPECT_FALSE(frozen.Permits("10.0.0.1:443"));  // later additions do not reach the copy
  EXPECT_TRUE(frozen.Permits("10.0.0.53:53"));
  EXPECT_TRUE(frozen.IsFrozen());
}

TEST(Reason, Vocabulary) {
  EXPECT_EQ(AllReasons().size(), 5u);
  EXPECT_EQ(kPacFile.Meaning(), "the address the PAC file is fetched from");
  // Reasons are case-sensitive, so the capitalised word is outside the vocabulary.
  EXPECT_FALSE(Reason("Target").Valid());
}

}  // namespace
}  // namespace lv::allowed
