// Usages read from certificates the openssl command made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/certfacts/pki_test.h"
#include "tool/certfacts/usage.h"

namespace lv::certfacts {
namespace {

using Names = std::vector<std::string>;

TEST(Usages, ReadFromCertificates) {
  LV_NEED_PKI(pki);
  struct Case {
    std::string name;
    Names key_usage, extended;
  };
  const std::vector<Case> cases = {
      {"root", {"keyCertSign", "cRLSign"}, {}},
      // decipherOnly is bit 8, in the second byte of the bit string.
      {"leaf",
       {"digitalSignature", "decipherOnly"},
       {"serverAuth", "clientAuth", "1.3.6.1.4.1.311.10.3.3", "1.2.3.4"}},
      {"edroot", {}, {}},
  };
  for (const auto& c : cases) {
    auto cert = fixture::Parsed(pki->Der(c.name));
    ASSERT_TRUE(cert);
    EXPECT_EQ(KeyUsageNames(KeyUsageOf(*cert)), c.key_usage) << c.name;
    auto split = ExtKeyUsagesOf(ExtKeyUsageOIDs(*cert));
    EXPECT_EQ(ExtendedKeyUsages(split.known, split.unknown), c.extended) << c.name;
  }
}

}  // namespace
}  // namespace lv::certfacts
