#include "core/base64/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

namespace lv::base64 {
namespace {

constexpr Options kStd{Alphabet::kStandard, true, true};
constexpr Options kRawURL{Alphabet::kURL, false, true};

TEST(Base64, TableOfForms) {
  struct Case {
    std::string_view in;
    Options o;
    std::expected<std::string, std::size_t> want;
  };
  const Case cases[] = {
      {"", kStd, ""},
      {"Zm9v", kStd, "foo"},
      {"Zm8=", kStd, "fo"},
      {"Zg==", kStd, "f"},
      {"Zg\r\n==", kStd, "f"},
      {"Zg", kStd, std::unexpected(2u)},                  // padding missing
      {"Zg", {Alphabet::kStandard, false, true}, "f"},    // accepted without padding
      {"Zg=", kStd, std::unexpected(3u)},                 // padding cut short
      {"Zg===", kStd, std::unexpected(4u)},               // one "=" too many
      {"Zh==", kStd, std::unexpected(1u)},                // stray bits
      {"Zh==", {Alphabet::kStandard, true, false}, "f"},  // lenient
      {"Z===", kStd, std::unexpected(1u)},                // one character cannot make a byte
      {"Zm9v=", kStd, std::unexpected(4u)},
      {"Zm9v-w", kRawURL, std::string("foo\xfb", 4)},
      {"Zm9v+/", kRawURL, std::unexpected(4u)},  // the other alphabet
      {"Zg==", kRawURL, std::unexpected(2u)},    // no padding in the raw form
      {"Z", kRawURL, std::unexpected(0u)},
      {"Zm9\x01", kStd, std::unexpected(3u)},
      {"Zm9\xff", kStd, std::unexpected(3u)},  // a byte above 127 is no character of either
      {"Zm9v-_==", kStd, std::unexpected(4u)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.in, c.o), c.want) << c.in;
  }
}

// OpenSSL's encoder agrees with ours and our strict decoder takes its output back, at every length.
TEST(Base64, AgreesWithOpenSSLAtEveryLength) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n < 200; ++n) {
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    std::string theirs(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(theirs.data()),
                              reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n));
    theirs.resize(static_cast<std::size_t>(len));
    ASSERT_EQ(Encode(bytes, Alphabet::kStandard, true), theirs);
    ASSERT_EQ(Decode(theirs, kStd), bytes);
    ASSERT_EQ(Decode(Encode(bytes, Alphabet::kURL, false), kRawURL), bytes);
  }
}

}  // namespace
}  // namespace lv::base64
