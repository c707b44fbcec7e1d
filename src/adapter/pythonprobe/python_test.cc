#include "adapter/pythonprobe/python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "adapter/probe/world_test.h"
#include "adapter/pythonprobe/zip_test.h"

namespace lv::pythonprobe {
namespace {

using namespace probe::mint;

// A path of the machine the tests run on, from its POSIX spelling: "C:\\a\\b" on Windows for "/a/b".
std::string P(std::string_view posix) {
#if defined(_WIN32)
  std::string out = "C:" + std::string(posix);
  std::ranges::replace(out, '/', '\\');
  return out;
#else
  return std::string(posix);
#endif
}

// A JSON text whose string values that begin with "/" are spelled as paths of this machine.
std::string Native(std::string json) {
#if defined(_WIN32)
  std::string out;
  for (std::size_t at = 0; at < json.size();) {
    auto open = json.find("\"/", at);
    if (open == std::string::npos) open = json.size();
    out += json.substr(at, open - at);
    if (open == json.size()) break;
    auto close = json.find('"', open + 1);
    std::string path = P(json.substr(open + 1, close - open - 1)), escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    out += '"' + escaped + '"';
    at = close + 1;
  }
  return out;
#else
  return json;
#endif
}

std::string B64(const trust::Bytes& der) {
  std::string out(4 * ((der.size() + 2) / 3) + 1, '\0');
  out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der.data(),
                             static_cast<int>(der.size())));
  return out;
}

struct World : probe::fake::World {
  World() : probe::fake::World(Chain::kThroughIntermediate) {}

  std::string answer;                          // what every interpreter prints
  std::map<std::string, std::string> answers;  // what some print instead
  std::map<std::string, std::string> aliases;  // app execution aliases and their packages
  bool addressed = false;
  std::string platform = "linux";
  std::vector<std::string> asked;
  std::mutex mu;
  std::condition_variable arrived;
  int together = 1;  // asks expected at the same time
  int running = 0, most_at_once = 0, arrivals = 0;

  std::string Reply(const std::string& der, int flags, const std::string& pip = "null",
                    const std::string& executable = "/usr/bin/python3") {
    return Native(
        fmt::format(R"({{"Version":"3.12.1","executable":"{}","openssl":[3,0,0,11,0],"flags":{},)"
                    R"("cafile":null,"dir_env":null,"dir_default":"/nowhere","der":[{}],"pip":{}}})",
                    executable, flags, der, pip));
  }

  std::vector<report::TrustStore> Ask() {
    Ports ports;
    ports.source = fs.Source();
    ports.resolve = [](const std::string& p) -> Result<std::string> {
      return p == P("/a/python3") ? P("/a/python") : p;  // python3 links to python
    };
    ports.alias = [this](const std::string& p) -> Result<std::string> {
      if (auto it = aliases.find(p); it != aliases.end()) return it->second;
      return Fail("not an app execution alias");
    };
    ports.files = fs.List();
    ports.run = [this](const Context&, const std::string& exe,
                       const std::vector<std::string>& args) -> Result<probe::Output> {
      {
        // Each ask waits, a bounded while, for the others expected beside it, so asks made one after
        // another show as one at a time however slowly threads start.
        std::unique_lock lock(mu);
        asked.push_back(exe);
        most_at_once = std::max(most_at_once, ++running);
        ++arrivals;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(2), [&] { return arrivals >= together; });
      }
      {
        std::lock_guard lock(mu);
        --running;
      }
      EXPECT_EQ(args.at(0), "-I");
      auto it = answers.find(exe);
      const auto& out = it == answers.end() ? answer : it->second;
      return probe::Output{out, "", 0, out.size() > 100000};
    };
    arrivals = 0;
    ports.platform = platform;
    ports.addressed = addressed;
    ports.path_dirs = {P("/a"), P("/b")};
    ports.clock = Clock();
    return Rows(Probe(ports));
  }
};

TEST(PythonProbe, OneRowPerInterpreterJudgedByItsFlags) {
  World w;
  w.fs.content = {{P("/a/python"), "ELF"},
                  {P("/a/python3"), "ELF"},
                  {P("/a/pip"), "#!" + P("/a/python3") + "\n"},
                  {P("/b/python3"), "ELF"},
                  {P("/b/pip3"), "#!/usr/bin/env bash\nexec pyenv\n"},
                  {P("/b/bash"), "ELF"}};
  w.together = 2;
  // Strict, trusted-first and partial-chain: the intermediate alone closes the chain.
  w.answer = w.Reply("\"" + B64(Der(w.inter)) + "\"", 0x88020);
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].instance, P("/a/python"));
  EXPECT_EQ(*rows[0].selected_by, (std::vector<std::string>{"PATH", "python", "python3", "pip"}));
  EXPECT_EQ(rows[0].trusts_presented_chain, true);
  EXPECT_EQ(rows[1].instance, P("/b/python3"));
  EXPECT_EQ(*rows[1].selected_by, std::vector<std::string>{"PATH"});
  std::ranges::sort(w.asked);
  EXPECT_EQ(w.asked,
            (std::vector<std::string>{P("/a/python"), P("/b/python3")}));  // never the shell a shim runs
  EXPECT_EQ(w.most_at_once, 2);  // asked side by side, rows still in PATH order

  // Without the partial-chain bit only a self-signed certificate ends a chain.
  w.answer = w.Reply("\"" + B64(Der(w.inter)) + "\",\"" + B64(Der(w.other)) + "\"", 0x8000);
  rows = w.Ask();
  EXPECT_EQ(rows[0].trusts_presented_chain, false) << rows[0].not_assessed;
  w.answer = w.Reply("\"" + B64(Der(w.root)) + "\"", 0x8000);
  EXPECT_EQ(w.Ask()[0].trusts_presented_chain, true);

  w.answer = std::string(200000, ' ');
  EXPECT_EQ(w.Ask()[0].not_assessed,
            "python answered with more than this program keeps, so the list it sent is incomplete");
  w.answer = R"({"version":"3.12.1"})";
  EXPECT_EQ(
      w.Ask()[0].not_assessed,
      "python's answer was not the JSON this program asked for: the version or the verification flags are missing");
}

TEST(PythonProbe, WindowsNamesCarryTheExeSuffix) {
  World w;
  w.platform = "windows";
  w.fs.content = {{P("/a/python.exe"), "MZ"}, {P("/a/python3.exe"), "MZ"}, {P("/a/python3"), "ELF"}};
  w.answer = w.Reply("\"" + B64(Der(w.root)) + "\"", 0x8000);
  auto rows = w.Ask();
  // The commands are named without the suffix, and a file without it is not what Windows runs.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].instance, P("/a/python.exe"));
  EXPECT_EQ(*rows[0].selected_by, (std::vector<std::string>{"PATH", "python"}));
  EXPECT_EQ(rows[1].instance, P("/a/python3.exe"));
  EXPECT_EQ(*rows[1].selected_by, (std::vector<std::string>{"PATH", "python3"}));
}

TEST(PythonProbe, WindowsTargetFilesAndLaunchers) {
  World w;
  w.platform = "windows";
  w.answer = w.Reply("\"" + B64(Der(w.root)) + "\"", 0x8000);
  w.fs.content = {
      // A file beside the hit names the interpreter before any other rule, trimmed.
      {P("/a/python.exe"), "MZ"},
      {P("/a/python.exe.__target__"), " \t" + P("/py/python.exe") + "\r\n"},
      {P("/py/python.exe"), "MZ"},
      // A pip launcher runs what the "#!" line before its archive names.
      {P("/a/pip.exe"), zip::Launcher("#!" + P("/py/python.exe") + "\r\n")},
      // A script's first line is not read on Windows, and a target file naming a relative path leads nowhere.
      {P("/b/pip3.exe"), "#!" + P("/py/python.exe") + "\n"},
      {P("/b/python3.exe"), "MZ"},
      {P("/b/python3.exe.__target__"), "python.exe"},
  };
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].instance, P("/py/python.exe"));
  EXPECT_EQ(*rows[0].selected_by, (std::vector<std::string>{"PATH", "python", "pip"}));
  EXPECT_EQ(w.asked, std::vector<std::string>{P("/py/python.exe")});

  // Elsewhere no target file is read: the hit is its own interpreter.
  w.platform = "linux";
  w.fs.content = {
      {P("/a/python"), "ELF"}, {P("/a/python.__target__"), P("/py/python")}, {P("/py/python"), "ELF"}};
  rows = w.Ask();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].instance, P("/a/python"));
}

TEST(PythonProbe, AppExecutionAliases) {
  const std::string store = "PythonSoftwareFoundation.Python.3.12_qbz5n2kfra8p0";
  struct Case {
    std::string name;
    std::map<std::string, std::string> aliases, files;
    std::map<std::string, std::string>
        reports;  // the executable an interpreter reports; empty: it answers badly
    std::vector<std::string> asked, instances;
    std::vector<std::string> first_selected;
  };
  // clang-format off
  std::vector<Case> cases{
      // An alias is asked at once and stands for the executable it reports; a second command of the same
      // package is asked too and merges, the same command again is skipped, and pip's alias leads nowhere.
      {"the store's python", {{P("/a/python.exe"), store}, {P("/a/python3.exe"), store}, {P("/a/pip.exe"), store}, {P("/b/python3.exe"), store}},
       {{P("/x/python.exe"), "MZ"}}, {{P("/a/python.exe"), "/x/python.exe"}, {P("/a/python3.exe"), "/x/python.exe"}},
       {P("/a/python.exe"), P("/a/python3.exe")}, {P("/x/python.exe")}, {"PATH", "python", "python3"}},
      // The installer's stub comes first on PATH: python runs the stub, so the real one is found by PATH alone.
      {"the installer stub", {{P("/a/python.exe"), "microsoft.desktopappinstaller_8WEKYB3D8BBWE"}},
       {{P("/b/python.exe"), "MZ"}}, {}, {P("/b/python.exe")}, {P("/b/python.exe")}, {"PATH"}},
      // A file found first and not yet asked takes the answer an alias of the same executable gave.
      {"an alias of a file already found", {{P("/b/python3.exe"), store}},
       {{P("/a/python.exe"), "MZ"}}, {{P("/b/python3.exe"), "/a/python.exe"}},
       {P("/b/python3.exe")}, {P("/a/python.exe")}, {"PATH", "python", "python3"}},
      // Without an absolute executable the alias itself is the interpreter, one per package.
      {"a relative executable", {{P("/a/python.exe"), store}, {P("/b/python.exe"), "Other.Python_1"}},
       {}, {{P("/a/python.exe"), "python.exe"}, {P("/b/python.exe"), ""}},
       {P("/a/python.exe"), P("/b/python.exe")}, {P("/a/python.exe"), P("/b/python.exe")}, {"PATH", "python"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    World w;
    w.platform = "windows";
    w.aliases = c.aliases;
    w.fs.content = c.files;
    const std::string root_der = "\"" + B64(Der(w.root)) + "\"";
    for (const auto& [exe, reported] : c.reports)
      w.answers[exe] = reported.empty() ? "Traceback" : w.Reply(root_der, 0x8000, "null", reported);
    w.answer = w.Reply(root_der, 0x8000);
    auto rows = w.Ask();
    std::vector<std::string> instances;
    for (const auto& row : rows) instances.push_back(row.instance);
    EXPECT_EQ(instances, c.instances) << c.name;
    std::ranges::sort(w.asked);
    EXPECT_EQ(w.asked, c.asked) << c.name;
    if (rows.empty()) continue;
    EXPECT_EQ(*rows[0].selected_by, c.first_selected) << c.name;
    EXPECT_EQ(rows[0].trusts_presented_chain, true) << c.name << ": " << rows[0].not_assessed;
    // An alias that answers badly keeps its row, unassessed.
    for (const auto& row : rows) {
      if (row.trusts_presented_chain != true) {
        EXPECT_TRUE(row.not_assessed.starts_with("python's answer was not the JSON")) << c.name;
      }
    }
  }
}

TEST(PythonProbe, PipRows) {
  struct Case {
    std::string pip;
    bool addressed;
    std::string variant, not_assessed;
    std::vector<std::string> selected;
    std::optional<bool> trusts;
    std::string platform = "linux";
  };
  const std::string undetermined = "so what it makes of the chain is undetermined";
  const std::string by_address =
      "an https connection to an IP address is refused before any certificate is read, so what this pip makes of this target is undetermined";
  // clang-format off
  for (const auto& c : std::vector<Case>{
      {R"({"version":"24.2","certifi":"/c.pem","cert":"/ca.pem","proxy":true,"requests_ca_bundle":"/other.pem","legacy_flags":32768,"truststore":false})",
       false, "certifi", "", {"PATH", "python", "cert"}, true},
      {R"({"version":"23.0.1","certifi":"/c.pem","requests_ca_bundle":"/ca.pem","legacy_flags":32768})",
       false, "certifi", "", {"PATH", "python", "REQUESTS_CA_BUNDLE"}, true},
      // A variable requests reads beats the cert of pip's configuration (pip hands that to the session).
      {R"({"version":"23.0.1","certifi":"/c.pem","cert":"/other.pem","curl_ca_bundle":"/ca.pem","legacy_flags":32768})",
       false, "certifi", "", {"PATH", "python", "CURL_CA_BUNDLE"}, true},
      {R"({"version":"24.2","certifi":"/c.pem","cert":"/other.pem","pip_cert":"/other.pem","requests_ca_bundle":"/ca.pem","legacy_flags":32768,"truststore":false})",
       false, "certifi", "", {"PATH", "python", "REQUESTS_CA_BUNDLE"}, true},
      {R"({"version":"23.0.1","certifi":"/c.pem","legacy_flags":32768})", false, "certifi", "", {"PATH", "python"}, false},
      {R"({"version":"24.1","features":["truststore"]})", false, "",
       "this pip reads this machine's store only because --use-feature=truststore asks it to, which this program has not measured", {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"urllib3":"1.26.20","truststore_loads":["/ca.pem"]})", true, "truststore",
       "this pip runs on truststore with urllib3 1.26.20, which opens https to an IP address without the server's name, and truststore refuses that before any certificate is read - so this pip cannot reach this target whatever it trusts. pip 26.1 or later, a host name in place of the address, or --use-deprecated=legacy-certs reaches it", {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"urllib3":"1.26.20","truststore_loads":["/ca.pem"]})", false, "truststore", "", {"PATH", "python"}, true},
      {R"({"version":"24.2","failed":"settings: OSError"})", false, "",
       "this interpreter has pip, and pip's own code could not say what it reads - the step settings: OSError", {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.x"})", false, "",
       "this pip reports the version \"24.x\", which this program cannot place before or after 24.2, where pip began to read this machine's store", {"PATH", "python"}, std::nullopt},
      // The file named in place of pip's own selects the row even when it leaves it open.
      {R"({"version":"23.0.1","certifi":"/c.pem","requests_ca_bundle":"ca.pem","legacy_flags":32768})", false, "certifi",
       "REQUESTS_CA_BUNDLE names ca.pem, a relative path pip looks up from wherever it starts, so what this pip makes of the chain is undetermined", {"PATH", "python", "REQUESTS_CA_BUNDLE"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"truststore_loads":["/ca.pem"]})", true, "truststore",
       "this pip runs on truststore and did not say which urllib3 it connects through, and before urllib3 2 " + by_address, {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"urllib3":"two","truststore_loads":["/ca.pem"]})", true, "truststore",
       "this pip connects through urllib3 \"two\", which this program cannot place before or after 2, and before 2 " + by_address, {"PATH", "python"}, std::nullopt},
      // urllib3 only matters to a target named by its address.
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"urllib3":"two","truststore_loads":["/ca.pem"]})", false, "truststore", "", {"PATH", "python"}, true},
      {R"({"version":"23.0.1","certifi":"/c.pem"})", false, "certifi",
       "this pip did not report the flags its connections verify with, " + undetermined, {"PATH", "python"}, std::nullopt},
      {R"({"version":"23.0.1","certifi":"c.pem","legacy_flags":32768})", false, "certifi",
       "this pip reads c.pem, which could not be read (\"c.pem\" is not an absolute path), " + undetermined, {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"truststore_loads":["/gone.pem"]})", false, "truststore",
       "this pip reads " + P("/gone.pem") + ", which could not be read (open " + P("/gone.pem") + ": no such file), " + undetermined, {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true})", false, "truststore",
       "this pip's truststore did not say which files it loads, " + undetermined, {"PATH", "python"}, std::nullopt},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"truststore_loads":["/ca.pem"]})", false, "truststore",
       "this pip asks macOS through truststore, which this program does not read, " + undetermined, {"PATH", "python"}, std::nullopt, "darwin"},
      {R"({"version":"24.3","certifi":"/c.pem","truststore":true,"truststore_loads":["/ca.pem"]})", false, "truststore",
       "this pip asks Windows through truststore, and reading its own list beside that store is not done by this build, " + undetermined, {"PATH", "python"}, std::nullopt, "windows"},
  }) {
    // clang-format on
    World w;
    w.fs.content = {{P("/a/python"), "ELF"},
                    {P("/a/python.exe"), "ELF"},  // what a windows platform looks for
                    {P("/c.pem"), Pem(Make({"/CN=Certifi", {}, 2, 7, CAExtensions()}))},
                    {P("/ca.pem"), Pem(w.root)},
                    {P("/other.pem"), ""}};
    w.addressed = c.addressed;
    w.platform = c.platform;
    w.answer = w.Reply("", 0x8000, c.pip);
    auto rows = w.Ask();
    ASSERT_EQ(rows.size(), 2u) << c.pip;
    EXPECT_EQ(rows[1].runtime, "pip");
    EXPECT_EQ(rows[1].variant, c.variant) << c.pip;
    EXPECT_EQ(rows[1].not_assessed, c.not_assessed) << c.pip;
    EXPECT_EQ(*rows[1].selected_by, c.selected) << c.pip;
    EXPECT_EQ(rows[1].trusts_presented_chain, c.trusts) << c.pip;
  }
}

}  // namespace
}  // namespace lv::pythonprobe
