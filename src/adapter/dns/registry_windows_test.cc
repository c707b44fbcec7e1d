#include <gtest/gtest.h>

#include <algorithm>

#include "adapter/dns/registry.h"

namespace lv::dns {
namespace {

// Keys every Windows installation (and Wine's) holds; the test reads them and writes nothing.
const std::string kCurrentVersion = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
const std::string kEnvironment = R"(SYSTEM\CurrentControlSet\Control\Session Manager\Environment)";

TEST(LiveRegistry, ReadsStringsAsTheyAreStored) {
  OpenKey open = LiveRegistry();
  EXPECT_EQ(open(R"(SOFTWARE\No Such Vendor\Nothing)"), nullptr);

  auto version = open(kCurrentVersion);
  ASSERT_NE(version, nullptr);
  auto plain = version->Value("CurrentVersion");
  ASSERT_TRUE(plain) << plain.error().Text();
  EXPECT_EQ(plain->type, kRegSz);
  EXPECT_FALSE(plain->text.empty());
  EXPECT_EQ(plain->text.find('\0'), std::string::npos);
  EXPECT_FALSE(version->Value("No such value"));

  // A binary value: its type comes back, its bytes are not read as text.
  auto binary = version->Value("DigitalProductId");
  ASSERT_TRUE(binary) << binary.error().Text();
  EXPECT_EQ(binary->type, 3u);
  EXPECT_TRUE(binary->text.empty());
  EXPECT_FALSE(StringValue("DigitalProductId", *binary));

  // An expandable string keeps its variables.
  auto environment = open(kEnvironment);
  ASSERT_NE(environment, nullptr);
  auto comspec = environment->Value("ComSpec");
  ASSERT_TRUE(comspec) << comspec.error().Text();
  EXPECT_EQ(comspec->type, kRegExpandSz);
  EXPECT_NE(comspec->text.find("%SystemRoot%"), std::string::npos) << comspec->text;
}

TEST(LiveRegistry, ListsSubKeysUntilThereAreNoMore) {
  auto services = LiveRegistry()(R"(SYSTEM\CurrentControlSet\Services)");
  ASSERT_NE(services, nullptr);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < 100000; ++i) {
    auto name = services->SubKey(i);
    ASSERT_TRUE(name) << name.error().Text();
    if (!*name) break;
    EXPECT_FALSE((*name)->empty());
    names.push_back(**name);
  }
  EXPECT_GT(names.size(), 1u);
  EXPECT_NE(std::find(names.begin(), names.end(), "Tcpip"), names.end());
}

}  // namespace
}  // namespace lv::dns
