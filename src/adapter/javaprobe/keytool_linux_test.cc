// The probe against keytool itself: every JDK of this machine lists a generated store of each format,
// and the store it ships with, byte for byte alike with and without the quick JVM settings; and a
// store the Java options name is read with the type and password they give.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>

#include "adapter/file/live.h"
#include "adapter/javaprobe/java.h"
#include "adapter/probe/mint_test.h"
#include "adapter/probe/run.h"
#include "adapter/probe/verify.h"

namespace lv::javaprobe {
namespace {

namespace fs = std::filesystem;
using namespace probe::mint;

// The installations under the usual Linux folder, each once (distributions give one several names).
std::vector<fs::path> Installations() {
  std::set<fs::path> roots;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/jvm", ec)) {
    auto root = fs::canonical(entry.path(), ec);
    if (!ec && fs::exists(root / "bin" / "keytool") && fs::exists(root / "lib" / "security" / "cacerts"))
      roots.insert(root);
  }
  return {roots.begin(), roots.end()};
}

// A folder of the test's own with a minted root in it, the leaf it signs, and the stores keytool
// makes holding the root.
class Minting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(roots.empty()) << "a JDK under /usr/lib/jvm is needed for this test";
    fs::create_directories(dir);
    std::ofstream(dir / "root.pem") << Pem(root);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A store of the type holding the root, made by the first installation's keytool.
  std::string MakeStore(const std::string& type, const std::string& password) {
    auto store = (dir / ("store-" + password + "." + type)).string();
    auto made = probe::Run(Context(), (roots[0] / "bin" / "keytool").string(),
                           {"-importcert", "-noprompt", "-alias", "lab", "-file", (dir / "root.pem").string(),
                            "-keystore", store, "-storetype", type, "-storepass", password});
    EXPECT_TRUE(made && made->exit_code == 0) << (made ? made->stderr_text : made.error().Text());
    return store;
  }

  std::vector<fs::path> roots = Installations();
  fs::path dir = fs::temp_directory_path() / ("keytool-listing-" + std::to_string(getpid()));
  Minted root = Make({"/CN=Listing Root/O=Lab", {}, 2, 1, CAExtensions()});
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 2, LeafExtensions()}, &root);
};

TEST_F(Minting, QuickSettingsLeaveEveryListingByteForByteAlike) {
  std::vector<std::string> stores{MakeStore("PKCS12", "changeit"), MakeStore("JKS", "changeit")};

  struct Case {
    std::string keytool, store;
    std::future<Result<probe::Output>> plain, quick;
  };
  std::vector<Case> cases;
  for (const auto& r : roots)
    for (const auto& store : {stores[0], stores[1], (r / "lib" / "security" / "cacerts").string()})
      cases.push_back({(r / "bin" / "keytool").string(), store});
  auto list = [](const std::string& keytool, const std::string& store, bool quick) {
    return std::async(std::launch::async, [=] {
      return probe::Run(Context(), keytool, ListingArguments({store, "", "", "changeit"}, quick));
    });
  };
  for (auto& c : cases) {
    c.plain = list(c.keytool, c.store, false);
    c.quick = list(c.keytool, c.store, true);
  }
  for (auto& c : cases) {
    auto plain = c.plain.get();
    auto quick = c.quick.get();
    ASSERT_TRUE(plain && quick) << c.keytool;
    EXPECT_EQ(plain->exit_code, 0) << c.keytool << " " << c.store << ": " << plain->stderr_text;
    EXPECT_EQ(quick->exit_code, plain->exit_code)
        << c.keytool << " " << c.store << ": " << quick->stderr_text;
    EXPECT_NE(plain->stdout_text.find("-----BEGIN CERTIFICATE-----"), std::string::npos)
        << c.keytool << " " << c.store;
    EXPECT_EQ(quick->stdout_text, plain->stdout_text) << c.keytool << " " << c.store;
    EXPECT_FALSE(quick->truncated || plain->truncated);
    if (c.store.starts_with(dir.string())) {  // the generated stores hold the minted root, and nothing else
      report::TrustStore row;
      probe::Verify(row, quick->stdout_text, {Der(leaf)}, std::chrono::system_clock::now());
      EXPECT_EQ(row.trusts_presented_chain, true) << c.keytool << " " << c.store << ": " << row.not_assessed;
      EXPECT_EQ(row.trust_anchor_count, 1) << c.keytool << " " << c.store;
    }
  }
}

// A store of the user's, named by the options with a password of its own, read through a real keytool:
// a JKS store lists its certificates without the password, as a JVM reads it; a PKCS12 one made by
// keytool keeps them encrypted, so without the password it lists none, and java trusts none either
// (java 17 and 25 here report no accepted issuer from such a store).
TEST_F(Minting, AStoreTheOptionsNameWithItsOwnTypeAndPassword) {
  Ports ports{file::Open(1 << 23), file::ResolveLinks, {roots[0].string()}, {}, probe::Run, "", [] {
                return std::chrono::system_clock::now();
              }};
  std::map<std::string, std::string> stores{{"PKCS12", MakeStore("PKCS12", "s3cret")},
                                            {"JKS", MakeStore("JKS", "s3cret")}};

  struct Case {
    std::string type;
    std::optional<std::string> password;
    std::optional<bool> trusts;
    std::string not_assessed;
  };
  const Case cases[] = {
      {"PKCS12", "s3cret", true, ""},
      {"PKCS12", std::nullopt, std::nullopt,
       "javax.net.ssl.trustStorePassword is not set, and without a password keytool reads no certificate from {} - a PKCS12 store keeps its certificates encrypted under its password - so java reads none either and trusts nothing"},
      {"JKS", "s3cret", true, ""},
      {"JKS", std::nullopt, true, ""},
      {"JKS", "wrong", std::nullopt, "the trust store could not be read: keytool exited with 1"},
  };
  for (const auto& c : cases) {
    const auto& store = stores[c.type];
    Environment env;
    env.store = Property{store, "JAVA_TOOL_OPTIONS"};
    env.type = Property{c.type, "JAVA_TOOL_OPTIONS"};
    if (c.password) env.password = Property{*c.password, "JAVA_TOOL_OPTIONS"};
    auto rows = Probe(ports, env)(Context(), {Der(leaf)});
    ASSERT_TRUE(rows && rows->size() == 1u) << c.type;
    const auto& row = rows->front();
    EXPECT_EQ(row.store_path, store);
    EXPECT_EQ(row.trusts_presented_chain, c.trusts) << c.type << " " << c.password.value_or("(none)");
    EXPECT_EQ(row.not_assessed, fmt::format(fmt::runtime(c.not_assessed), store))
        << c.type << " " << c.password.value_or("(none)");
  }
}

}  // namespace
}  // namespace lv::javaprobe
