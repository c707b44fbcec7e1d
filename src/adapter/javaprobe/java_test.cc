/*
 * Tests of the Java trust-store probe, run against a fake world: an in-memory file system, a link
 * resolver and a fake keytool runner that records each argument list and answers with a PEM
 * listing. Each test builds Ports, calls Probe(ports, env) and invokes the returned probe with the
 * presented chain. It then checks the rows and the keytool calls made. Option splitting and
 * reading are tested apart, through SplitOptions and EnvironmentFrom. The NamedStore fixture
 * reuses one JDK for many environments and clears its call record before each row.
 */
#include "adapter/javaprobe/java.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "adapter/probe/world_test.h"

namespace lv::javaprobe {
namespace {

using namespace probe::mint;

TEST(JavaProbe, InstallationsProvedByAStoreAndAKeytool) {
  probe::fake::World w;
  // The latest candidate has a keytool but no cacerts, so it is dropped. jdk-21 has javac and
  // becomes a jdk, while jre-8 has none and stays a jre. /usr/bin/java resolves to jdk-21's bin,
  // whose grandparent is jdk-21 again.
  w.fs.content = {{"/jvm/jdk-21/lib/security/cacerts", "store"},
                  {"/jvm/jdk-21/bin/keytool", "ELF"},
                  {"/jvm/jdk-21/bin/javac", "ELF"},
                  {"/jvm/jdk-21/bin/java", "ELF"},
                  {"/jvm/latest/bin/keytool", "ELF"},
                  {"/jvm/jre-8/lib/security/cacerts", "jks"},
                  {"/jvm/jre-8/bin/keytool", "ELF"},
                  {"/usr/bin/java", "ELF"}};
  int exit_code = 0;
  // The probe fans installations out across threads, so the fake keytool can be entered
  // concurrently and its record must be locked.
  std::mutex guard;  // the installations are asked side by side
  std::vector<std::vector<std::string>> calls;
  Ports ports{w.fs.Source(),
              [](const std::string& p) -> Result<std::string> {
                // Only /usr/bin/java is a link, and every other path resolves to itself. The
                // identity key of the root found through PATH therefore equals jdk-21's, and that
                // root is skipped as a duplicate.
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
  auto rows = Probe(ports, {})(Context(), w.presented);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);  // latest has no store; java on PATH is jdk-21 again
  const auto& jdk = (*rows)[0];
  EXPECT_EQ(jdk.instance, "/jvm/jdk-21");
  EXPECT_EQ(jdk.variant, "jdk");
  EXPECT_EQ(jdk.store_path, "/jvm/jdk-21/lib/security/cacerts");
  // PATH is added because /jvm/jdk-21/bin, listed in path_dirs, lies inside the root. jre-8 below
  // gets an empty list, not an absent one.
  EXPECT_EQ(*jdk.selected_by, (std::vector<std::string>{"JAVA_HOME", "PATH"}));
  EXPECT_EQ(jdk.trusts_presented_chain, true);
  EXPECT_EQ((*rows)[1].variant, "jre");
  EXPECT_EQ(*(*rows)[1].selected_by, std::vector<std::string>{});
  // Sorting puts the jdk-21 call first, whichever thread recorded it.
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
  // The plain form: empty type and provider add no flags, and the password is the default every
  // runtime ships its cacerts with.
  EXPECT_EQ(ListingArguments({"/jvm/jdk-21/lib/security/cacerts", "", "", "changeit"}, false), plain);

  // Both listings fail (a store with another password): the row says how keytool ended.
  exit_code = 1;
  calls.clear();
  rows = Probe(ports, {})(Context(), w.presented);
  EXPECT_EQ((*rows)[0].not_assessed, "the trust store could not be read: keytool exited with 1");
  EXPECT_FALSE((*rows)[0].trusts_presented_chain);
  // Two installations, each tried first with the quick settings and then plainly, make four calls.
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
        // Only the quick form begins with a -J setting, so the fake refuses exactly that call and
        // the plain retry produces the row.
        if (args.front().starts_with("-J"))
          return probe::Output{"", "Multiple garbage collectors selected", 1, false};
        return probe::Output{Pem(w.root), "", 0, false};
      },
      "",
      probe::fake::World::Clock()};
  auto rows = Probe(ports, {})(Context(), w.presented);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  // An empty not_assessed shows that the refused quick start leaves no trace once the plain
  // listing succeeds.
  EXPECT_EQ((*rows)[0].not_assessed, "");
  EXPECT_EQ((*rows)[0].trusts_presented_chain, true);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], ListingArguments({"/jvm/jdk/lib/security/cacerts", "", "", "changeit"}, false));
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
        // Each call waits up to 20 seconds for all three to have started. Run one after another,
        // the first would time out with "asked alone", so three good rows prove the calls
        // overlapped.
        if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return started == 3; }))
          return Fail("asked alone");
        return probe::Output{Pem(w.root), "", 0, false};
      },
      "",
      probe::fake::World::Clock()};
  auto rows = Probe(ports, {})(Context(), w.presented);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Rows are stored by index into the found installations, so their order follows the
    // candidates.
    EXPECT_EQ((*rows)[i].instance, roots[i]);  // in candidate order whatever order they finished in
    EXPECT_EQ((*rows)[i].not_assessed, "") << (*rows)[i].not_assessed;
    EXPECT_EQ((*rows)[i].trusts_presented_chain, true);
  }
}

TEST(JavaOptions, SplitAsTheJvmSplits) {
  // Each value as java 17 and 25 read it from all three variables (System.getProperty of its option).
  struct Case {
    std::string_view value;
    std::vector<std::string> options;
  };
  // Splitting is on any whitespace, including tab, newline, vertical tab, form feed and carriage
  // return. A quote of either kind groups spaces and is removed, even mid-word, and is literal
  // inside the other kind. A backslash escapes nothing.
  const Case cases[] = {
      {"", {}},
      {" -Da=1 \t-Db=2\n-Dc=3\v-Dd=4\f-De=5\r", {"-Da=1", "-Db=2", "-Dc=3", "-Dd=4", "-De=5"}},
      {"-Dx=\"a b\" -Dy='/p q'", {"-Dx=a b", "-Dy=/p q"}},
      {"-Dx=a\"b c\"d", {"-Dx=ab cd"}},
      {"-Dx=\"a'b\" -Dy='a\"b'", {"-Dx=a'b", "-Dy=a\"b"}},
      {"-Dx=\"\" -Dy", {"-Dx=", "-Dy"}},
      {"-Dx=a\\ b", {"-Dx=a\\", "b"}},  // no escapes: java then refuses the stray "b"
  };
  for (const auto& c : cases) EXPECT_EQ(SplitOptions(c.value), c.options) << c.value;
  // Any quote left open fails with kErrUnmatchedQuote, including a double quote whose only later
  // partner is a single quote.
  for (std::string_view open : {"-Dx=\"a b", "-Dx='a", "-Dx=\"a' -Dy=b'"}) {
    auto split = SplitOptions(open);
    ASSERT_FALSE(split) << open;
    EXPECT_TRUE(split.error().Is(kErrUnmatchedQuote));
  }
}

TEST(JavaOptions, ReadInJavasOrderTheLastSettingWinning) {
  // The variables are read in a fixed order, and a later setting overrides an earlier one, each
  // property keeping the variable it came from. trustStoreTypes and the -X option only resemble
  // the type's name, so the type stays JKS.
  std::map<std::string, std::string> vars{
      {"JAVA_TOOL_OPTIONS",
       "-Djavax.net.ssl.trustStore=/a -Djavax.net.ssl.trustStoreType=JKS -Djavax.net.ssl.trustStorePassword=one"},
      {"JDK_JAVA_OPTIONS", "-Djavax.net.ssl.trustStore=/b -Djavax.net.ssl.trustStore='/c d' -Dother=1"},
      {"_JAVA_OPTIONS",
       "-Djavax.net.ssl.trustStorePassword=two -Djavax.net.ssl.trustStoreProvider -Djavax.net.ssl.trustStoreTypes=x "
       "-Xjavax.net.ssl.trustStoreType=y"}};
  auto lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional(it->second);
  };
  auto env = EnvironmentFrom(lookup, "linux");
  auto is = [](const std::optional<Property>& p, std::string value, std::string variable) {
    return p && p->value == value && p->variable == variable;
  };
  EXPECT_TRUE(is(env.store, "/c d", "JDK_JAVA_OPTIONS"));
  EXPECT_TRUE(is(env.type, "JKS", "JAVA_TOOL_OPTIONS"));
  EXPECT_TRUE(is(env.password, "two", "_JAVA_OPTIONS"));
  // A -D option with no "=" sets the provider to the empty string rather than leaving it unset.
  EXPECT_TRUE(is(env.provider, "", "_JAVA_OPTIONS"));
  EXPECT_EQ(env.unreadable, "");
  EXPECT_EQ(env.platform, "linux");

  // An unclosed quote makes the whole variable unreadable and drops its settings. The store falls
  // back to /a from the earlier variable, and unreadable carries the message.
  vars["JDK_JAVA_OPTIONS"] = "-Djavax.net.ssl.trustStore='/b";
  env = EnvironmentFrom(lookup, "linux");
  EXPECT_EQ(env.unreadable, "JDK_JAVA_OPTIONS opens a quote it never closes, so java refuses to start");
  EXPECT_TRUE(is(env.store, "/a", "JAVA_TOOL_OPTIONS"));
}

// One JDK whose own cacerts holds the other root, and a store of the user's beside it holding the
// root that signs the presented chain; its keytool records what it is asked.
class NamedStore : public ::testing::Test {
 protected:
  // The installation's cacerts, its keytool and the user's p12 store. Only the files listed here
  // exist in the fake file system.
  NamedStore() {
    w.fs.content = {{"/jvm/jdk/lib/security/cacerts", "store"},
                    {"/jvm/jdk/bin/keytool", "ELF"},
                    {"/home/ada/trust.p12", "p12"}};
  }

  report::TrustStore RowWith(Environment env) {
    calls.clear();
    Ports ports{w.fs.Source(),
                probe::fake::World::NoLinks(),
                {"/jvm/jdk"},
                {"/jvm/jdk/bin"},
                [&](const Context&, const std::string&,
                    const std::vector<std::string>& args) -> Result<probe::Output> {
                  calls.push_back(args);
                  auto store = std::ranges::find(args, "-keystore");
                  // The fake lists the root that signs the presented chain only for the user's
                  // store, and the other root for any other path. The bounds check covers
                  // -keystore being missing or last.
                  bool own = store + 1 < args.end() && store[1] == "/home/ada/trust.p12";
                  return probe::Output{Pem(own ? w.root : w.other), "", 0, false};
                },
                "",
                probe::fake::World::Clock()};
    auto row = w.Row(Probe(ports, std::move(env)));
    // Whatever the environment, the password must never appear in any text field of the row.
    for (const auto& text : {row.not_assessed, row.store_path, row.refusal_detail, row.instance})
      EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    return row;
  }

  // The arguments after the quick JVM settings of the first listing.
  std::vector<std::string> Listed() const {
    if (calls.empty()) return {};
    // Listing starts at "-list", skipping the quick JVM settings. It is empty when keytool never
    // ran.
    return {std::ranges::find(calls[0], "-list"), calls[0].end()};
  }

  static constexpr std::string_view kSecret = "s3cret";
  probe::fake::World w;
  std::vector<std::vector<std::string>> calls;
};

TEST_F(NamedStore, IsReadWithTheTypeAndPasswordTheOptionsGive) {
  Environment env;
  env.store = Property{"/home/ada/trust.p12", "JAVA_TOOL_OPTIONS"};
  env.type = Property{"PKCS12", "JDK_JAVA_OPTIONS"};
  env.password = Property{std::string(kSecret), "_JAVA_OPTIONS"};
  env.provider = Property{"SUN", "_JAVA_OPTIONS"};
  auto row = RowWith(env);
  EXPECT_EQ(row.store_path, "/home/ada/trust.p12");
  // PATH comes from the installation's bin in path_dirs. The variable that named the store is
  // appended after it.
  EXPECT_EQ(*row.selected_by, (std::vector<std::string>{"PATH", "JAVA_TOOL_OPTIONS"}));
  EXPECT_EQ(row.trusts_presented_chain, true) << row.not_assessed;
  EXPECT_EQ(Listed(),
            (std::vector<std::string>{"-list", "-rfc", "-keystore", "/home/ada/trust.p12", "-storetype",
                                      "PKCS12", "-providername", "SUN", "-storepass", std::string(kSecret)}));

  // Without a password keytool is given none, as java opens the store without one.
  env.password.reset();
  row = RowWith(env);
  EXPECT_EQ(row.trusts_presented_chain, true);
  // A named store without a password drops the default one as well, so -storepass is absent. The
  // listing still holds certificates, so no unread-without-password message appears.
  EXPECT_EQ(std::ranges::count(Listed(), "-storepass"), 0);

  // A type and password with no store named apply to the installation's own, which selects nothing new.
  env.store.reset();
  env.password = Property{std::string(kSecret), "JAVA_TOOL_OPTIONS"};
  row = RowWith(env);
  // With no store named, the installation's cacerts is read with the given type, provider and
  // password. It lists only the other root, so the chain is not trusted.
  EXPECT_EQ(row.store_path, "/jvm/jdk/lib/security/cacerts");
  EXPECT_EQ(*row.selected_by, std::vector<std::string>{"PATH"});
  EXPECT_EQ(row.trusts_presented_chain, false);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-list", "-rfc", "-keystore", "/jvm/jdk/lib/security/cacerts",
                                                "-storetype", "PKCS12", "-providername", "SUN", "-storepass",
                                                std::string(kSecret)}));

  // A store named as nothing names none: java reads its own.
  env.store = Property{"", "JAVA_TOOL_OPTIONS"};
  // An empty trustStore names no store, so the installation's own is read, as above.
  EXPECT_EQ(RowWith(env).store_path, "/jvm/jdk/lib/security/cacerts");
}

TEST_F(NamedStore, LeftOpenWhenJavaReadsNoStoreOfItsOwnNaming) {
  struct Case {
    std::string store, type, platform, not_assessed, store_path;
  };
  // The Windows root types match without regard to case. Because the platform check comes before
  // the NONE check, a Windows type outranks a NONE store.
  const Case cases[] = {
      {"/home/ada/gone.p12", "", "linux",
       "javax.net.ssl.trustStore, set in _JAVA_OPTIONS, names /home/ada/gone.p12, which this program could not open as a file - java 9 and later then read their own cacerts instead, and java 8 trusts nothing",
       "/home/ada/gone.p12"},
      {"NONE", "", "linux",
       "javax.net.ssl.trustStore, set in _JAVA_OPTIONS, is NONE, so java opens no file and trusts nothing unless trustStoreType names a store that needs none, such as a PKCS11 token",
       ""},
      {"NONE", "Windows-ROOT", "windows",
       "trustStoreType, set in _JAVA_OPTIONS, is Windows-ROOT, so java judges by system-store CurrentUser",
       ""},
      {"", "windows-root-localmachine", "windows",
       "trustStoreType, set in _JAVA_OPTIONS, is windows-root-localmachine, so java judges by system-store LocalMachine",
       ""},
      {"", "Windows-MY", "windows",
       "trustStoreType, set in _JAVA_OPTIONS, is Windows-MY, so java trusts the certificates of the personal (MY) store rather than its roots, and this program does not read that store",
       ""},
  };
  for (const auto& c : cases) {
    Environment env;
    if (!c.store.empty()) env.store = Property{c.store, "_JAVA_OPTIONS"};
    if (!c.type.empty()) env.type = Property{c.type, "_JAVA_OPTIONS"};
    env.password = Property{std::string(kSecret), "_JAVA_OPTIONS"};
    env.platform = c.platform;
    auto row = RowWith(env);
    EXPECT_EQ(row.not_assessed, c.not_assessed);
    EXPECT_FALSE(row.trusts_presented_chain) << c.not_assessed;
    EXPECT_EQ(row.store_path, c.store_path) << c.not_assessed;
    // Every case is settled before keytool is run.
    EXPECT_TRUE(calls.empty()) << c.not_assessed;
    // Only the root types defer to a system store; Windows-MY is left open without one.
    EXPECT_EQ(row.defers_to.has_value(),
              c.type.starts_with("Windows-ROOT") || c.type.starts_with("windows-root"));
  }
  // Only a JVM on Windows has the platform's stores; elsewhere keytool is asked and says so itself.
  Environment env;
  env.type = Property{"Windows-ROOT", "JAVA_TOOL_OPTIONS"};
  env.platform = "linux";
  auto row = RowWith(env);
  EXPECT_FALSE(row.defers_to);
  // On any platform but windows, the type is simply passed to keytool: -storetype follows -list,
  // -rfc, -keystore and the path.
  EXPECT_EQ(Listed()[4], "-storetype");

  env.unreadable = "JAVA_TOOL_OPTIONS opens a quote it never closes, so java refuses to start";
  EXPECT_EQ(RowWith(env).not_assessed, env.unreadable);
  // An unreadable environment is checked first, so its message becomes the row's reason and
  // keytool never runs.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace lv::javaprobe
