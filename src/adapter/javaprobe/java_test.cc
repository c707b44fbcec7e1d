#include "adapter/javaprobe/java.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "adapter/probe/world_test.h"

namespace lv::javaprobe {
namespace {

using namespace probe::mint;

TEST(JavaProbe, InstallationsProvedByAStoreAndAKeytool) {
  probe::fake::World w;
  w.fs.content = {{"/jvm/jdk-21/lib/security/cacerts", "store"},
                  {"/jvm/jdk-21/bin/keytool", "ELF"},
                  {"/jvm/jdk-21/bin/javac", "ELF"},
                  {"/jvm/jdk-21/bin/java", "ELF"},
                  {"/jvm/latest/bin/keytool", "ELF"},
                  {"/jvm/jre-8/lib/security/cacerts", "jks"},
                  {"/jvm/jre-8/bin/keytool", "ELF"},
                  {"/usr/bin/java", "ELF"}};
  int exit_code = 0;
  std::mutex guard;  // the installations are asked side by side
  std::vector<std::vector<std::string>> calls;
  Ports ports{w.fs.Source(),
              [](const std::string& p) -> Result<std::string> {
                return p == "/usr/bin/java" ? std::string("/jvm/jdk-21/bin/java") : p;  // a link
              },
              {"/jvm/latest", "/jvm/jdk-21", "/jvm/jre-8"},
              {"/usr/bin", "/jvm/jdk-21/bin"},
              [&](const Context&, const std::string& exe,
                  const std::vector<std::string>& args) -> Result<probe::Output> {
                std::lock_guard lock(guard);
                calls.push_back(args);
                calls.back().insert(calls.back().begin(), exe);
                return probe::Output{"Alias name: lab\n" + Pem(w.root), "", exit_code, false};
              },
              "/jvm/jdk-21/",
              probe::fake::World::Clock()};
  auto rows = Probe(ports)(Context(), w.presented);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);  // latest has no store; java on PATH is jdk-21 again
  const auto& jdk = (*rows)[0];
  EXPECT_EQ(jdk.instance, "/jvm/jdk-21");
  EXPECT_EQ(jdk.variant, "jdk");
  EXPECT_EQ(jdk.store_path, "/jvm/jdk-21/lib/security/cacerts");
  EXPECT_EQ(*jdk.selected_by, (std::vector<std::string>{"JAVA_HOME", "PATH"}));
  EXPECT_EQ(jdk.trusts_presented_chain, true);
  EXPECT_EQ((*rows)[1].variant, "jre");
  EXPECT_EQ(*(*rows)[1].selected_by, std::vector<std::string>{});
  std::ranges::sort(calls);
  ASSERT_EQ(calls.size(), 2u);  // one listing each
  const std::vector<std::string> plain{
      "-list", "-rfc", "-keystore", "/jvm/jdk-21/lib/security/cacerts", "-storepass", "changeit"};
  EXPECT_EQ(calls[0].front(), "/jvm/jdk-21/bin/keytool");
  // The JVM's own settings come first and all reach it through keytool's -J; the listing is the plain one.
  auto listing = std::ranges::find(calls[0], "-list");
  EXPECT_TRUE(
      std::all_of(calls[0].begin() + 1, listing, [](const std::string& a) { return a.starts_with("-J-"); }));
  EXPECT_EQ(std::vector<std::string>(listing, calls[0].end()), plain);
  EXPECT_EQ(ListingArguments("/jvm/jdk-21/lib/security/cacerts", false), plain);

  // Both listings fail (a store with another password): the row says how keytool ended.
  exit_code = 1;
  calls.clear();
  rows = Probe(ports)(Context(), w.presented);
  EXPECT_EQ((*rows)[0].not_assessed, "the trust store could not be read: keytool exited with 1");
  EXPECT_FALSE((*rows)[0].trusts_presented_chain);
  EXPECT_EQ(calls.size(), 4u);
}

TEST(JavaProbe, AJvmRefusingTheQuickSettingsIsAskedPlainly) {
  // JAVA_TOOL_OPTIONS naming another collector makes a JVM given the single-threaded one refuse to start.
  probe::fake::World w;
  w.fs.content = {{"/jvm/jdk/lib/security/cacerts", "store"}, {"/jvm/jdk/bin/keytool", "ELF"}};
  std::vector<std::vector<std::string>> calls;
  Ports ports{
      w.fs.Source(),
      probe::fake::World::NoLinks(),
      {"/jvm/jdk"},
      {},
      [&](const Context&, const std::string&, const std::vector<std::string>& args) -> Result<probe::Output> {
        calls.push_back(args);
        if (args.front().starts_with("-J"))
          return probe::Output{"", "Multiple garbage collectors selected", 1, false};
        return probe::Output{Pem(w.root), "", 0, false};
      },
      "",
      probe::fake::World::Clock()};
  auto rows = Probe(ports)(Context(), w.presented);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].not_assessed, "");
  EXPECT_EQ((*rows)[0].trusts_presented_chain, true);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], ListingArguments("/jvm/jdk/lib/security/cacerts", false));
}

TEST(JavaProbe, AsksItsInstallationsSideBySide) {
  probe::fake::World w;
  std::vector<std::string> roots;
  for (auto name : {"/jvm/a", "/jvm/b", "/jvm/c"}) {
    roots.push_back(name);
    w.fs.content[std::string(name) + "/lib/security/cacerts"] = "store";
    w.fs.content[std::string(name) + "/bin/keytool"] = "ELF";
  }
  // Each keytool answers only once all three have started, or gives up after a while: one after
  // another, the first would wait alone and give up.
  std::mutex guard;
  std::condition_variable arrived;
  int started = 0;
  Ports ports{
      w.fs.Source(),
      probe::fake::World::NoLinks(),
      roots,
      {},
      [&](const Context&, const std::string&, const std::vector<std::string>&) -> Result<probe::Output> {
        std::unique_lock lock(guard);
        ++started;
        arrived.notify_all();
        if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return started == 3; }))
          return Fail("asked alone");
        return probe::Output{Pem(w.root), "", 0, false};
      },
      "",
      probe::fake::World::Clock()};
  auto rows = Probe(ports)(Context(), w.presented);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*rows)[i].instance, roots[i]);  // in candidate order whatever order they finished in
    EXPECT_EQ((*rows)[i].not_assessed, "") << (*rows)[i].not_assessed;
    EXPECT_EQ((*rows)[i].trusts_presented_chain, true);
  }
}

}  // namespace
}  // namespace lv::javaprobe
