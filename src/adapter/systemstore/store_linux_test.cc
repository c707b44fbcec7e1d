#include <gtest/gtest.h>

#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"
#include "adapter/systemstore/linux.h"

namespace lv::systemstore {
namespace {

using namespace probe::mint;

struct World {
  Minted root = Make({"/CN=Store Root", {}, 2, 1, CAExtensions()});
  Minted other = Make({"/CN=Other Root", {}, 2, 2, CAExtensions()});
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 3, LeafExtensions()}, &root);
  probe::fake::Files fs;

  std::vector<report::TrustStore> Ask(const Context& ctx = Context::Background()) {
    auto probe = LinuxProbe({fs.Source(), fs.List(), [] { return std::chrono::system_clock::now(); }});
    auto rows = probe(ctx, {Der(leaf)});
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<report::TrustStore>{};
  }
};

TEST(LinuxProbe, OneRowForTheFirstBundleNamedByTheDistribution) {
  World w;
  w.fs.content = {{"/etc/os-release", "ID=\"rhel\"\n"},
                  {"/etc/pki/tls/certs/ca-bundle.crt", Pem(w.other) + Pem(w.root)},
                  {"/etc/ssl/cert.pem", Pem(w.other)}};
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Runtime, "system-store");
  EXPECT_EQ(rows[0].Instance, "rhel");
  EXPECT_EQ(rows[0].StoreForm, report::FormFile);
  EXPECT_EQ(rows[0].StorePath, "/etc/pki/tls/certs/ca-bundle.crt");
  EXPECT_EQ(rows[0].TrustsPresentedChain, true);
  EXPECT_EQ(rows[0].TrustAnchorCount, 2);
  EXPECT_EQ(rows[0].FileEnd, report::FileEnd::kLineFeed);
}

TEST(LinuxProbe, RefusalsAndWhatLeavesThemOpen) {
  World w;
  w.fs.content = {{"/etc/os-release", "ID=debian\n"}, {"/etc/ssl/certs/ca-certificates.crt", Pem(w.other)}};
  auto rows = w.Ask();
  EXPECT_EQ(rows[0].TrustsPresentedChain, false);
  EXPECT_EQ(rows[0].TrustFailure, report::FailureUnknownAuthority);
  EXPECT_EQ(rows[0].Instance, "debian");

  // A certificate in the hashed directory beside the bundle closes it.
  w.fs.content["/etc/ssl/certs/1234abcd.0"] = Pem(w.root);
  rows = w.Ask();
  EXPECT_FALSE(rows[0].TrustsPresentedChain);
  EXPECT_TRUE(rows[0].NotAssessed.starts_with(
      "the bundle does not close this chain and a certificate in /etc/ssl/certs does"));

  auto [done, cancel] = Context::WithCancel(Context::Background());
  cancel();
  EXPECT_EQ(w.Ask(done)[0].NotAssessed, "this store was not asked: context canceled");

  w.fs.content.clear();
  rows = w.Ask();
  EXPECT_EQ(rows[0].Instance, "linux");
  EXPECT_EQ(rows[0].StoreForm, report::FormSystem);
  EXPECT_EQ(rows[0].NotAssessed,
            "no CA bundle is at any of the places the platform's own store is looked for");
}

}  // namespace
}  // namespace lv::systemstore
