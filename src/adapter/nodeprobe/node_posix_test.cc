/*
 * Drives Probe through a fake World that stands in for one node on PATH. Each World holds the JSON
 * node would print, its exit code, a truncation flag and an optional run error. Row puts /bin/node
 * on the fake disk, builds Ports whose runner records the arguments it gets and hands back that
 * answer, then turns the probe into one report row. Lists and Bundled build the two kinds of
 * answer. The tests check the verdict, the reason a row stays open, which NODE_OPTIONS reach node,
 * and that rows keep PATH's order.
 */
#include "adapter/nodeprobe/node.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapter/probe/world_test.h"

namespace lv::nodeprobe {
namespace {

using namespace probe::mint;

// node's answer holds two certificates the lists point at: 0, the other root, as one node bundles, and
// 1, the root that signs the leaf.
struct World : probe::fake::World {
  // Linux is where the SSL_CERT_FILE, SSL_CERT_DIR and NODE_EXTRA_CA_CERTS details are added to
  // the store reason; the "not Linux" case switches to darwin and gets the bare reason.
  Environment env{.platform = "linux"};
  std::string answer;
  int exit_code = 0;
  // Passed as the Output's fourth field; when true, the row says the lists node sent are
  // incomplete.
  bool truncated = false;
  std::optional<Error> run_error;  // asking node fails with it
  // The argument vector of the last run, so a test can check that only certificate options from
  // NODE_OPTIONS come before "-e".
  std::vector<std::string> args;

  // def, system and extra are comma-separated indexes into pem, where 0 is the other root and 1
  // the signing root; Lists("v24.6.0", "0", "1") puts the signing root only in the platform's
  // list.
  std::string Lists(std::string version, std::string def, std::string system, std::string extra = "") {
    // Doubled braces are literal JSON braces in fmt; only the single-brace pairs are filled in.
    return fmt::format(R"({{"node":"{}","cert_store":false,"shared_openssl":false,"system_ca_path":"",)"
                       R"("lists":{{"default":[{}],"system":[{}],"extra":[{}]}},"pem":[{},{}]}})",
                       version, def, system, extra, Quoted(Pem(other)), Quoted(Pem(root)));
  }
  // The answer of a node before tls.getCACertificates: only its bundled list, here the other root.
  std::string Bundled(std::string version) {
    // pem holds one entry here, so the default list can point only at index 0, and bundled_only
    // marks the older form of answer.
    return fmt::format(R"({{"node":"{}","cert_store":false,"shared_openssl":false,"system_ca_path":"",)"
                       R"("lists":{{"default":[0],"system":[],"extra":[]}},"pem":[{}],"bundled_only":true}})",
                       version, Quoted(Pem(other)));
  }
  // Only newlines are escaped, which is enough for a PEM block to sit inside one JSON string.
  static std::string Quoted(std::string pem) {
    std::string out = "\"";
    for (char c : pem) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
  }
  report::TrustStore Row() {
    // try_emplace leaves an existing entry alone, so Row can be called many times on one World.
    fs.content.try_emplace("/bin/node", "ELF");
    Ports ports{fs.Source(),
                NoLinks(),
                {"/bin"},
                [this](const Context&, const std::string&,
                       const std::vector<std::string>& a) -> Result<probe::Output> {
                  // Arguments are recorded before run_error is checked, so even a failing run
                  // leaves them visible.
                  args = a;
                  if (run_error) return Fail(*run_error);
                  return probe::Output{answer, "", exit_code, truncated};
                },
                Clock()};
    return probe::fake::World::Row(Probe(ports, env));
  }
};

TEST(NodeProbe, DefaultListAndThePlatformList) {
  World w;
  // The root only in the platform's list, node v24.6.0, nothing set: refused, and the platform list closes
  // it.
  w.answer = w.Lists("v24.6.0", "0", "1");
  auto row = w.Row();
  EXPECT_EQ(row.trusts_presented_chain, false);
  EXPECT_EQ(row.trust_failure, report::kFailureUnknownAuthority);
  EXPECT_TRUE(row.platform_list_closes);
  // With nothing set, the script's "-e" is the first argument: no option is placed before it.
  EXPECT_EQ(w.args.at(0), "-e");
  // v23 never reads the platform's list.
  w.answer = w.Lists("v23.11.0", "0", "1");
  // Same lists, but v23 fails KnowsUseSystemCA, so the platform's list cannot close the refusal.
  EXPECT_FALSE(w.Row().platform_list_closes);

  // NODE_OPTIONS asks for the platform's store: only that option reaches node, and the row names it.
  w.env.options = "--max-old-space-size=100 --use-system-ca";
  // The default list now holds both roots, so the chain is trusted.
  w.answer = w.Lists("v24.6.0", "0,1", "1");
  row = w.Row();
  EXPECT_EQ(w.args.at(0), "--use-system-ca");
  EXPECT_EQ(w.args.at(1), "-e");
  EXPECT_EQ(row.trusts_presented_chain, true);
  EXPECT_EQ(*row.selected_by, (std::vector<std::string>{"PATH", "NODE_OPTIONS"}));

  // An unterminated quote makes SplitOptions fail, and the row stays open with its text followed
  // by the reason.
  w.env.options = "--a \"b";
  EXPECT_EQ(
      w.Row().not_assessed,
      "NODE_OPTIONS ends inside a quoted string, which Node refuses to start with, so no list decides anything");
}

TEST(NodeProbe, WhatLeavesTheRowOpen) {
  World w;
  // lists is null and bundled_only is absent, so there is no list to read at all.
  w.answer =
      R"({"node":"v20.20.2","cert_store":false,"shared_openssl":false,"system_ca_path":"","lists":null,"pem":[]})";
  EXPECT_EQ(
      w.Row().not_assessed,
      "node v20.20.2 has no tls.getCACertificates, which arrived in v22.15.0 and v23.10.0, so the list it trusts cannot be read");
  // The default list points at index 3 while pem is empty, so the answer is treated as malformed.
  w.answer = R"({"node":"v24.6.0","lists":{"default":[3]},"pem":[]})";
  EXPECT_EQ(
      w.Row().not_assessed,
      "node's answer was not the JSON this program asked for: a version or a certificate it points at is missing");
  // A distribution-style build: the store reason is followed, after " - ", by what SSL_CERT_FILE
  // changes.
  w.answer = R"({"node":"v24.6.0","cert_store":true,"shared_openssl":true,"pem":[]})";
  w.env.cert_file_set = true;
  EXPECT_EQ(
      w.Row().not_assessed,
      "this node was built with NODE_OPENSSL_CERT_STORE to trust OpenSSL's default store rather than its own lists, the way distributions build it - SSL_CERT_FILE is set, and OpenSSL reads the file it names in place of its default one");
}

TEST(NodeProbe, EachWayTheRowStaysOpenSaysWhy) {
  const std::string store =
      "this node was built with NODE_OPENSSL_CERT_STORE to trust OpenSSL's default store rather than its own lists, the way distributions build it";
  const std::string distributions = R"({"node":"v24.6.0","cert_store":true,"shared_openssl":true,"pem":[]})";
  struct Case {
    std::string name, answer, why;
    // Defaults to doing nothing, so cases that only need an answer can leave it out.
    std::function<void(World&)> set = [](World&) {};
  };
  // clang-format off
  const std::vector<Case> cases{
      {"node cannot be run", distributions, "node could not be asked for its certificate lists: permission denied",
       [](World& w) { w.run_error = Error("permission denied"); }},
      {"too long an answer", distributions, "node answered with more than this program keeps, so the lists it sent are incomplete",
       [](World& w) { w.truncated = true; }},
      {"refuses the options", distributions, "node exited with 9 when started with --use-openssl-ca --no-use-system-ca, the CA options NODE_OPTIONS carries, so it does not start that way and no list decides anything",
       [](World& w) { w.exit_code = 9; w.env.options = "--use-openssl-ca --no-use_system_ca"; }},
      {"fails", distributions, "node exited with 9 when asked for its certificate lists",
       [](World& w) { w.exit_code = 9; }},
      // A system path built in is told before the store it was built to trust.
      {"system path built in", R"({"node":"v24.6.0","cert_store":true,"shared_openssl":true,"system_ca_path":"/etc/x.pem","pem":[]})",
       "this node was built to read its system certificates from /etc/x.pem, which this program does not follow"},
      {"asked for OpenSSL's store", R"({"node":"v24.6.0","lists":{},"pem":[]})",
       "NODE_OPTIONS carries --use-openssl-ca, so node trusts OpenSSL's default store rather than the list it reports",
       [](World& w) { w.env.options = "--use-openssl-ca"; }},
      {"its own OpenSSL", R"({"node":"v24.6.0","cert_store":true,"shared_openssl":false,"pem":[]})",
       store + " - it carries an OpenSSL of its own rather than the distribution's, and which default file that one reads is not known"},
      {"SSL_CERT_DIR", distributions,
       store + " - SSL_CERT_DIR is set, and OpenSSL looks in the directories it names in place of its default one",
       [](World& w) { w.env.cert_dir_set = true; }},
      {"NODE_EXTRA_CA_CERTS", distributions, store + " - NODE_EXTRA_CA_CERTS adds the certificates of another file to that store",
       [](World& w) { w.env.extra_ca_certs = "/extra.pem"; }},
      {"not Linux", distributions, store, [](World& w) { w.env.platform = "darwin"; }},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A fresh World for each case, so no setting carries over into the next.
    World w;
    w.answer = c.answer;
    c.set(w);
    auto row = w.Row();
    EXPECT_EQ(row.not_assessed, c.why) << c.name;
    // Whatever keeps a row open, the row never claims the chain is trusted.
    EXPECT_FALSE(row.trusts_presented_chain) << c.name;
  }
}

// A node before tls.getCACertificates: judged against the list it bundles and the file
// NODE_EXTRA_CA_CERTS names, read here as node reads it when it starts.
TEST(NodeProbe, ANodeThatReportsOnlyItsBundledList) {
  const std::string ignored =
      "NODE_USE_SYSTEM_CA=1 is set, but node v20.20.2 ignores it (it arrived in v22.19.0 and v24.6.0), so the platform's store is not among the certificates it trusts";
  // trusts is optional to match the row's field; detail is empty unless a refusal has something to
  // add.
  struct Case {
    std::string name;
    std::function<void(World&)> set;
    std::optional<bool> trusts;
    std::vector<std::string> selected_by;
    std::string detail = "";
  };
  // clang-format off
  const std::vector<Case> cases{
      {"nothing set", [](World&) {}, false, {"PATH"}},
      {"the root in the extra file",
       [](World& w) { w.env.extra_ca_certs = "/extra.pem"; w.fs.content["/extra.pem"] = "# lab\n" + Pem(w.root); },
       true, {"PATH", "NODE_EXTRA_CA_CERTS"}},
      // node warns about a file it cannot open and starts without it.
      {"no extra file", [](World& w) { w.env.extra_ca_certs = "/extra.pem"; }, false, {"PATH"}},
      {"an extra file it may not read",
       [](World& w) {
         w.env.extra_ca_certs = "/extra.pem";
         // A permission error counts like a missing file: node warns and starts without it, so the
         // row is still assessed.
         w.fs.failing.emplace("/extra.pem", Error::Of(file::kErrPermission, "open /extra.pem: permission denied"));
       },
       false, {"PATH"}},
      {"an extra file without certificates",
       [](World& w) { w.env.extra_ca_certs = "/extra.pem"; w.fs.content["/extra.pem"] = "not a certificate"; },
       false, {"PATH"}},
      {"NODE_USE_SYSTEM_CA=1, which it ignores", [](World& w) { w.env.use_system_ca = "1"; }, false, {"PATH"}, ignored},
      {"NODE_USE_SYSTEM_CA=1 and the root in the extra file",
       [](World& w) {
         // The comma operator runs both assignments; once the extra file supplies the root the
         // chain is trusted, and no ignored-variable detail is expected.
         w.env.use_system_ca = "1", w.env.extra_ca_certs = "/extra.pem";
         w.fs.content["/extra.pem"] = Pem(w.root);
       },
       true, {"PATH", "NODE_EXTRA_CA_CERTS"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    World w;
    w.answer = w.Bundled("v20.20.2");
    c.set(w);
    auto row = w.Row();
    EXPECT_EQ(row.not_assessed, "") << c.name;
    EXPECT_EQ(row.trusts_presented_chain, c.trusts) << c.name;
    EXPECT_EQ(*row.selected_by, c.selected_by) << c.name;
    EXPECT_EQ(row.refusal_detail, c.detail) << c.name;
    // A refusal carries kFailureUnknownAuthority; a trusted row carries an empty TrustFailure.
    EXPECT_EQ(row.trust_failure,
              c.trusts == false ? report::kFailureUnknownAuthority : report::TrustFailure())
        << c.name;
    // The bundled list is the one other root; a readable extra file adds the signing root, giving
    // 2.
    EXPECT_EQ(row.trust_anchor_count, c.trusts == true ? 2 : 1) << c.name;
    EXPECT_FALSE(row.platform_list_closes) << c.name;
    // file_end stays kUnknown in every case where the chain is not trusted.
    EXPECT_EQ(row.file_end == report::FileEnd::kUnknown, c.trusts != true) << c.name;
    // Exactly "-e" and the script, whatever the script is, because NODE_OPTIONS is empty.
    EXPECT_EQ(w.args, (std::vector<std::string>{"-e", w.args.at(1)})) << c.name;
  }
}

TEST(NodeProbe, ANodeThatReportsOnlyItsBundledListLeftOpen) {
  World w;
  w.answer = w.Bundled("v20.20.2");
  w.env.extra_ca_certs = "/extra.pem";
  // Unlike a missing or unreadable file, a file too large to read here leaves the row open, and
  // the reason wraps the error text.
  w.fs.failing.emplace("/extra.pem", file::TooLarge::Of("/extra.pem", 10));
  auto row = w.Row();
  EXPECT_FALSE(row.trusts_presented_chain);
  EXPECT_TRUE(row.not_assessed.starts_with("the file NODE_EXTRA_CA_CERTS names could not be read here ("))
      << row.not_assessed;
  EXPECT_TRUE(row.not_assessed.ends_with("), so what node adds from it is not known")) << row.not_assessed;

  // 23.8 and 23.9 start with --use-system-ca and still report only the bundled list.
  World with_system_ca;
  // v23.9.0 with --use-system-ca still answers bundled-only, which cannot show the list in effect,
  // so the row stays open.
  with_system_ca.answer = with_system_ca.Bundled("v23.9.0");
  with_system_ca.env.options = "--use-system-ca";
  EXPECT_EQ(
      with_system_ca.Row().not_assessed,
      "node v23.9.0 has no tls.getCACertificates, which arrived in v22.15.0 and v23.10.0, so the list it trusts cannot be read");
}

// Every node on PATH is asked, side by side, and the rows keep PATH's order.
TEST(NodeProbe, EveryNodeOnPathInItsOrder) {
  World w;
  const std::vector<std::string> dirs{"/a", "/b", "/c", "/d"};
  for (const auto& d : dirs) w.fs.content.try_emplace(d + "/node", "ELF");
  // Keyed by binary path; at() throws if the runner is handed a path that was not set up.
  const std::map<std::string, std::string> answers{{"/a/node", w.Bundled("v18.20.8")},
                                                   {"/b/node", w.Lists("v24.6.0", "0,1", "")},
                                                   {"/c/node", w.Lists("v24.6.0", "0", "1")},
                                                   {"/d/node", w.Bundled("v20.20.2")}};
  Ports ports{w.fs.Source(), World::NoLinks(), dirs,
              [&](const Context&, const std::string& binary,
                  const std::vector<std::string>&) -> Result<probe::Output> {
                return probe::Output{answers.at(binary), "", 0, false};
              },
              World::Clock()};
  auto rows = w.Rows(Probe(ports, w.env));
  ASSERT_EQ(rows.size(), 4u);
  // Only /b/node trusts: its default list holds both roots. /c has the root only in the platform's
  // list with nothing set, and /a and /d bundle only the other root.
  const std::vector<std::optional<bool>> trusts{false, true, false, false};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].instance, dirs[i] + "/node");
    EXPECT_EQ(rows[i].trusts_presented_chain, trusts[i]) << rows[i].instance;
  }
}

}  // namespace
}  // namespace lv::nodeprobe
