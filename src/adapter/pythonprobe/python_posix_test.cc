/*
 * Drives the Python probe end to end over a fake file tree. World mints a root, an intermediate
 * and a leaf, serves files from a map, and answers every interpreter launch with one canned JSON
 * text. It records which executables ran and how many ran at once. Ask builds Ports around these
 * fakes, runs Probe against the leaf-and-intermediate chain and returns the rows. Each test sets
 * files and an answer, calls Ask, and checks row order, instances, selecting commands and
 * verdicts.
 */
#include "adapter/pythonprobe/python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"

namespace lv::pythonprobe {
namespace {

using namespace probe::mint;

// EVP_EncodeBlock writes 4 characters per 3 input bytes plus a closing NUL, so the buffer holds
// 4*ceil(n/3)+1 bytes. The result is cut to the returned length, which leaves the NUL out; for
// example, 3 bytes need 5 and keep 4.
std::string B64(const trust::Bytes& der) {
  std::string out(4 * ((der.size() + 2) / 3) + 1, '\0');
  out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der.data(), static_cast<int>(der.size())));
  return out;
}

struct World {
  Minted root = Make({"/CN=Py Root", {}, 2, 1, CAExtensions()});
  Minted inter = Make({"/CN=Py Intermediate", {}, 2, 2, CAExtensions()}, &root);
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 3, LeafExtensions()}, &inter);
  probe::fake::Files fs;
  std::string answer;  // what every interpreter prints
  bool addressed = false;
  std::string platform = "linux";
  // The run fake appends to asked and updates running and most_at_once under mu, because
  // interpreters are asked on several threads at once.
  std::vector<std::string> asked;
  std::mutex mu;
  int running = 0, most_at_once = 0;

  // The der argument is the raw body of the der array, each item a quoted base64 certificate. The
  // pip argument is inserted unquoted, so "null" means no pip and no pip row.
  std::string Reply(const std::string& der, int flags, const std::string& pip = "null") {
    return fmt::format(R"({{"Version":"3.12.1","executable":"/usr/bin/python3","openssl":[3,0,0,11,0],"flags":{},)"
                       R"("cafile":null,"dir_env":null,"dir_default":"/nowhere","der":[{}],"pip":{}}})",
                       flags, der, pip);
  }

  std::vector<report::TrustStore> Ask() {
    Ports ports;
    ports.Source = fs.Source();
    // Only /a/python3 resolves elsewhere, so it shares the identity of /a/python and joins its
    // row, while /b/python3 stays a row of its own.
    ports.Resolve = [](const std::string& p) -> Result<std::string> {
      return p == "/a/python3" ? std::string("/a/python") : p;  // python3 links to python
    };
    ports.Files = fs.List();
    ports.Run = [this](const Context&, const std::string& exe, const std::vector<std::string>& args) -> Result<probe::Output> {
      {
        std::lock_guard lock(mu);
        asked.push_back(exe);
        most_at_once = std::max(most_at_once, ++running);
      }
      // Long enough that interpreters asked side by side overlap.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      {
        std::lock_guard lock(mu);
        --running;
      }
      EXPECT_EQ(args.at(0), "-I");
      // The last field marks the output as truncated once it passes 100000 bytes, which Ask in the
      // probe turns into the incomplete-list error.
      return probe::Output{answer, "", 0, answer.size() > 100000};
    };
    ports.Platform = platform;
    ports.Addressed = addressed;
    ports.PathDirs = {"/a", "/b"};
    ports.Clock = [] { return std::chrono::system_clock::now(); };
    // The presented chain is the leaf, then the intermediate; the root is not sent.
    auto rows = Probe(ports)(Context::Background(), {Der(leaf), Der(inter)});
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<report::TrustStore>{};
  }
};

TEST(PythonProbe, OneRowPerInterpreterJudgedByItsFlags) {
  World w;
  // /a/python3 resolves to /a/python, and /a/pip's shebang leads to /a/python3, so one row
  // collects python, python3 and pip. /b/python3 is a later hit of python3, so its row gets only
  // PATH. /b/pip3 runs bash through env, which names no python and adds no row.
  w.fs.content = {{"/a/python", "ELF"}, {"/a/python3", "ELF"}, {"/a/pip", "#!/a/python3\n"},
                  {"/b/python3", "ELF"}, {"/b/pip3", "#!/usr/bin/env bash\nexec pyenv\n"}, {"/usr/bin/bash", "ELF"}};
  // Strict, trusted-first and partial-chain: the intermediate alone closes the chain.
  w.answer = w.Reply("\"" + B64(Der(w.inter)) + "\"", 0x88020);
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Instance, "/a/python");
  EXPECT_EQ(*rows[0].SelectedBy, (std::vector<std::string>{"PATH", "python", "python3", "pip"}));
  EXPECT_EQ(rows[0].TrustsPresentedChain, true);
  EXPECT_EQ(rows[1].Instance, "/b/python3");
  EXPECT_EQ(*rows[1].SelectedBy, std::vector<std::string>{"PATH"});
  std::ranges::sort(w.asked);
  EXPECT_EQ(w.asked, (std::vector<std::string>{"/a/python", "/b/python3"}));  // never the shell a shim runs
  EXPECT_EQ(w.most_at_once, 2);  // asked side by side, rows still in PATH order

  // Without the partial-chain bit only a self-signed certificate ends a chain.
  auto other = Make({"/CN=Other Root", {}, 2, 9, CAExtensions()});
  // other is self-signed but did not issue this chain, so a list of the intermediate and other
  // still leaves the chain unverified.
  w.answer = w.Reply("\"" + B64(Der(w.inter)) + "\",\"" + B64(Der(other)) + "\"", 0x8000);
  rows = w.Ask();
  EXPECT_EQ(rows[0].TrustsPresentedChain, false) << rows[0].NotAssessed;
  w.answer = w.Reply("\"" + B64(Der(w.root)) + "\"", 0x8000);
  EXPECT_EQ(w.Ask()[0].TrustsPresentedChain, true);

  // 200000 bytes pass the fake's 100000 cutoff, so the interpreter's row is left unassessed with
  // the truncation message.
  w.answer = std::string(200000, ' ');
  EXPECT_EQ(w.Ask()[0].NotAssessed, "python answered with more than this program keeps, so the list it sent is incomplete");
  // This answer carries no flags, so it is rejected even though it decodes.
  w.answer = R"({"version":"3.12.1"})";
  EXPECT_EQ(w.Ask()[0].NotAssessed, "python's answer was not the JSON this program asked for: the version or the verification flags are missing");
}

TEST(PythonProbe, WindowsNamesCarryTheExeSuffix) {
  World w;
  w.platform = "windows";
  // /a/python3 lacks the .exe suffix, so no Windows command name matches it and it yields no row.
  w.fs.content = {{"/a/python.exe", "MZ"}, {"/a/python3.exe", "MZ"}, {"/a/python3", "ELF"}};
  w.answer = w.Reply("\"" + B64(Der(w.root)) + "\"", 0x8000);
  auto rows = w.Ask();
  // The commands are named without the suffix, and a file without it is not what Windows runs.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Instance, "/a/python.exe");
  EXPECT_EQ(*rows[0].SelectedBy, (std::vector<std::string>{"PATH", "python"}));
  EXPECT_EQ(rows[1].Instance, "/a/python3.exe");
  EXPECT_EQ(*rows[1].SelectedBy, (std::vector<std::string>{"PATH", "python3"}));
}

TEST(PythonProbe, PipRows) {
  struct Case {
    std::string pip;
    bool addressed;
    std::string variant, not_assessed;
    std::vector<std::string> selected;
    std::optional<bool> trusts;
  };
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
  }) {
    // clang-format on
    World w;
    // c.pem holds a Certifi CA that signed nothing in the chain, and ca.pem holds the chain's
    // root. So a case trusts the chain only when the chosen bundle is /ca.pem; the certifi-only
    // case reads /c.pem and expects false.
    w.fs.content = {{"/a/python", "ELF"}, {"/c.pem", Pem(Make({"/CN=Certifi", {}, 2, 7, CAExtensions()}))},
                    {"/ca.pem", Pem(w.root)}, {"/other.pem", ""}};
    w.addressed = c.addressed;
    // Each case gets an empty der list plus its pip JSON. With pip present, the run yields a
    // python row and then a pip row, so the pip row is rows[1].
    w.answer = w.Reply("", 0x8000, c.pip);
    auto rows = w.Ask();
    ASSERT_EQ(rows.size(), 2u) << c.pip;
    EXPECT_EQ(rows[1].Runtime, "pip");
    EXPECT_EQ(rows[1].Variant, c.variant) << c.pip;
    EXPECT_EQ(rows[1].NotAssessed, c.not_assessed) << c.pip;
    EXPECT_EQ(*rows[1].SelectedBy, c.selected) << c.pip;
    EXPECT_EQ(rows[1].TrustsPresentedChain, c.trusts) << c.pip;
  }
}

}  // namespace
}  // namespace lv::pythonprobe
