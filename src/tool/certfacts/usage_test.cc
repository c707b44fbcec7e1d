// Usages, key words and weak signatures in words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/certfacts/key.h"
#include "tool/certfacts/signature.h"
#include "tool/certfacts/usage.h"

namespace lv::certfacts {
namespace {

using Names = std::vector<std::string>;

TEST(ExtendedKeyUsages, KnownNamesFirstThenUnknownIdentifiers) {
  struct Case {
    Names oids;
    Names want;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"1.2.3.4", "1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2"}, {"serverAuth", "clientAuth", "1.2.3.4"}},
      {{"1.3.6.1.5.5.7.3.9", "2.5.29.37.0", "1.3.6.1.5.5.7.3.8"},
       {"OCSPSigning", "anyExtendedKeyUsage", "timeStamping"}},
      // Known, but named by their identifier; still placed among the known ones.
      {{"9.9", "2.16.840.1.113730.4.1", "1.3.6.1.4.1.311.61.1.1"},
       {"2.16.840.1.113730.4.1", "1.3.6.1.4.1.311.61.1.1", "9.9"}},
      // Near misses of a known identifier are unknown.
      {{"1.3.6.1.5.5.7.3.10", "1.3.6.1.5.5.7.3.1.1", "1.3.6.1.5.5.7.3"},
       {"1.3.6.1.5.5.7.3.10", "1.3.6.1.5.5.7.3.1.1", "1.3.6.1.5.5.7.3"}},
  };
  for (const auto& c : cases) {
    auto split = ExtKeyUsagesOf(c.oids);
    // The sum must equal the input count, so every identifier lands in exactly one of the two
    // lists, and none is dropped or counted twice.
    EXPECT_EQ(split.known.size() + split.unknown.size(), c.oids.size());
    EXPECT_EQ(ExtendedKeyUsages(split.known, split.unknown), c.want);
  }
}

// Masks are ORed powers of two, and names come out in order of bit value, so 1|32|64 gives
// digitalSignature, keyCertSign, cRLSign. In the last case 512 lies above the nine named bits and
// adds no name.
TEST(KeyUsageNames, InBitOrder) {
  struct Case {
    KeyUsage bits;
    Names want;
  };
  const std::vector<Case> cases = {
      {0, {}},
      {1 | 32 | 64, {"digitalSignature", "keyCertSign", "cRLSign"}},
      {2 | 4 | 8 | 16, {"contentCommitment", "keyEncipherment", "dataEncipherment", "keyAgreement"}},
      {128 | 256 | 512, {"encipherOnly", "decipherOnly"}},
  };
  // Streaming the mask names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(KeyUsageNames(c.bits), c.want) << c.bits;
}

// Words gives the curve for an EC key, the size for an RSA key, and only the algorithm when
// neither is set.
TEST(PublicKey, Words) {
  struct Case {
    PublicKey key;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{.algorithm = "ECDSA", .bits = 256, .curve = "P-256"}, "ECDSA, P-256"},
      {{.algorithm = "RSA", .bits = 2048}, "RSA, 2048 bits"},
      {{.algorithm = "Ed25519"}, "Ed25519"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key.Words(), c.want);
}

// MD2 and MD5 fail, and SHA-1 warns with any signer. Anything else yields no status at all,
// including a stronger digest, Ed25519 or a bare dotted identifier.
TEST(WeakSignature, OnlyMD2MD5AndSHA1) {
  struct Case {
    std::string algorithm;
    std::optional<status::Status> want;
  };
  const std::vector<Case> cases = {
      {"MD2-RSA", status::kFail},  {"MD5-RSA", status::kFail},    {"SHA1-RSA", status::kWarn},
      {"DSA-SHA1", status::kWarn}, {"ECDSA-SHA1", status::kWarn}, {"SHA256-RSA", std::nullopt},
      {"Ed25519", std::nullopt},   {"1.2.3.4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WeakSignature(c.algorithm), c.want) << c.algorithm;
}

}  // namespace
}  // namespace lv::certfacts
