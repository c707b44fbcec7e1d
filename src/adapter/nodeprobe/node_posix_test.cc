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
  Environment env{.platform = "linux"};
  std::string answer;
  std::vector<std::string> args;

  std::string Lists(std::string version, std::string def, std::string system, std::string extra = "") {
    return fmt::format(R"({{"node":"{}","cert_store":false,"shared_openssl":false,"system_ca_path":"",)"
                       R"("lists":{{"default":[{}],"system":[{}],"extra":[{}]}},"pem":[{},{}]}})",
                       version, def, system, extra, Quoted(Pem(other)), Quoted(Pem(root)));
  }
  static std::string Quoted(std::string pem) {
    std::string out = "\"";
    for (char c : pem) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
  }
  report::TrustStore Row() {
    fs.content.try_emplace("/bin/node", "ELF");
    Ports ports{fs.Source(),
                NoLinks(),
                {"/bin"},
                [this](const Context&, const std::string&,
                       const std::vector<std::string>& a) -> Result<probe::Output> {
                  args = a;
                  return probe::Output{answer, "", 0, false};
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
  EXPECT_EQ(w.args.at(0), "-e");
  // v23 never reads the platform's list.
  w.answer = w.Lists("v23.11.0", "0", "1");
  EXPECT_FALSE(w.Row().platform_list_closes);

  // NODE_OPTIONS asks for the platform's store: only that option reaches node, and the row names it.
  w.env.options = "--max-old-space-size=100 --use-system-ca";
  w.answer = w.Lists("v24.6.0", "0,1", "1");
  row = w.Row();
  EXPECT_EQ(w.args.at(0), "--use-system-ca");
  EXPECT_EQ(w.args.at(1), "-e");
  EXPECT_EQ(row.trusts_presented_chain, true);
  EXPECT_EQ(*row.selected_by, (std::vector<std::string>{"PATH", "NODE_OPTIONS"}));

  w.env.options = "--a \"b";
  EXPECT_EQ(
      w.Row().not_assessed,
      "NODE_OPTIONS ends inside a quoted string, which Node refuses to start with, so no list decides anything");
}

TEST(NodeProbe, WhatLeavesTheRowOpen) {
  World w;
  w.answer =
      R"({"node":"v20.20.2","cert_store":false,"shared_openssl":false,"system_ca_path":"","lists":null,"pem":[]})";
  EXPECT_EQ(
      w.Row().not_assessed,
      "node v20.20.2 has no tls.getCACertificates, which arrived in v22.15.0 and v23.10.0, so the list it trusts cannot be read");
  w.answer = R"({"node":"v24.6.0","lists":{"default":[3]},"pem":[]})";
  EXPECT_EQ(
      w.Row().not_assessed,
      "node's answer was not the JSON this program asked for: a version or a certificate it points at is missing");
  w.answer = R"({"node":"v24.6.0","cert_store":true,"shared_openssl":true,"pem":[]})";
  w.env.cert_file_set = true;
  EXPECT_EQ(
      w.Row().not_assessed,
      "this node was built with NODE_OPENSSL_CERT_STORE to trust OpenSSL's default store rather than its own lists, the way distributions build it - SSL_CERT_FILE is set, and OpenSSL reads the file it names in place of its default one");
}

}  // namespace
}  // namespace lv::nodeprobe
