// Key sizes and words, on keys built in memory.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

#include "tool/certfacts/key.h"
#include "tool/certfacts/rsakey_test.h"

namespace lv::certfacts {
namespace {

// Sizes on each side of the 1024 and 2048 grade bounds and the 16384 check bound. 16385 bits still
// passes as a grade, but Checkable turns false.
TEST(Key, RSASizeBoundaries) {
  struct Case {
    int bits;
    status::Status status;
    bool checkable;
  };
  const std::vector<Case> cases = {
      {1023, status::kFail, true}, {1024, status::kWarn, true},  {2047, status::kWarn, true},
      {2048, status::kPass, true}, {16384, status::kPass, true}, {16385, status::kPass, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    auto key = fixture::RSAKeyOfBits(c.bits);
    ASSERT_TRUE(key);
    auto grade = RSAKeyStatus(key.get());
    EXPECT_EQ(grade.status, c.status);
    EXPECT_EQ(grade.bits, c.bits);
    EXPECT_EQ(Checkable(key.get()), c.checkable);
    EXPECT_EQ(Key(key.get()), (PublicKey{.algorithm = "RSA", .bits = c.bits}));
  }
}

TEST(Key, OtherKeysPassAndAreCheckable) {
  // Ed25519 and X25519 are not RSA, so RSAKeyStatus gives bits 0. Key names them through OtherName
  // with no bit count.
  for (const char* type : {"ED25519", "X25519"}) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
    ASSERT_TRUE(key) << type;
    EXPECT_EQ(RSAKeyStatus(key.get()).status, status::kPass);
    EXPECT_EQ(RSAKeyStatus(key.get()).bits, 0);
    EXPECT_TRUE(Checkable(key.get()));
    EXPECT_EQ(Key(key.get()).bits, std::nullopt);
  }
}

}  // namespace
}  // namespace lv::certfacts
