#include "core/redact/names.h"

#include <gtest/gtest.h>

namespace lv::redact {
namespace {

TEST(Names, SegmentsSplitAtCaseAndPunctuation) {
  struct Case {
    std::string_view name;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"apiKey", {"api", "key"}},
      {"APIKey", {"api", "key"}},
      {"client_secret", {"client", "secret"}},
      {"trustStorePassword", {"trust", "store", "password"}},
      {"HTTPSProxy", {"https", "proxy"}},
      {"key2Token", {"key2", "token"}},
      {"X-Auth-Token", {"x", "auth", "token"}},
      {"ALLCAPS", {"allcaps"}},
      {"ÜberToken", {"über", "token"}},
      {"--", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentsOf(c.name), c.want) << c.name;
}

TEST(Names, SecretBySegmentOrWhole) {
  struct Case {
    std::string_view name;
    bool setting, query;
  };
  const Case cases[] = {
      {"password", true, true},
      {"DB_PASSWORD", true, true},
      {"trustStorePassword", true, true},
      {"api_key", true, true},  // segments api, key run together
      {"apiKey", true, true},
      {"Tokens", true, true},
      {"key", false, true},
      {"sig", false, true},
      {"keys", false, true},
      {"monkey", false, false},
      {"passwordless_mode", false, false},  // one segment "passwordless"
      {"author", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesASecret(c.name, SettingSecretWords()), c.setting) << c.name;
    EXPECT_EQ(NamesASecret(c.name, QuerySecretWords()), c.query) << c.name;
  }
}

TEST(Names, SettingNameDropsDashesAndDefinePrefix) {
  struct Case {
    std::string_view raw, want;
  };
  const Case cases[] = {
      {"password", "password"},
      {"--password", "password"},
      {"-Djavax.net.ssl.trustStorePassword", "javax.net.ssl.trustStorePassword"},
      {"-DX", "DX"},
      {"---", "---"},
      {"-x", "x"},
      {"Dname", "Dname"},  // no dash, nothing dropped
  };
  for (const auto& c : cases) EXPECT_EQ(SettingName(c.raw), c.want) << c.raw;
}

TEST(Names, SettingIsSecretReadsBothFormsOfADashedName) {
  struct Case {
    std::string_view raw;
    bool want;
  };
  const Case cases[] = {
      {"--Password", true},  // the define-prefix reading alone gives "assword"
      {"-Token", true},     {"--ApiKey", true}, {"-Dpassword", true}, {"-Dx", false}, {"--Key", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingIsSecret(c.raw), c.want) << c.raw;
}

}  // namespace
}  // namespace lv::redact
