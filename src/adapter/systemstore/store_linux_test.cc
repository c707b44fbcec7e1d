/*
 * Drives LinuxProbe over a fake filesystem and clock and checks the single row it returns. The
 * tests cover which bundle the distribution selects, and a chain the bundle closes or leaves open.
 * They also cover a CA directory that could close the chain, a cancelled run, and a filesystem
 * with nothing in it. World is built on probe::fake::World and supplies the files, the
 * certificates root and other, and the clock.
 */
#include <gtest/gtest.h>

#include "adapter/probe/world_test.h"
#include "adapter/systemstore/linux.h"

namespace lv::systemstore {
namespace {

using namespace probe::mint;

struct World : probe::fake::World {
  std::vector<report::TrustStore> Ask(const Context& ctx = Context()) {
    // A fresh probe is built on every call, so edits to fs.content between calls are seen by the
    // next ask.
    return Rows(LinuxProbe({fs.Source(), fs.List(), Clock()}), ctx);
  }
};

TEST(LinuxProbe, OneRowForTheFirstBundleNamedByTheDistribution) {
  World w;
  // /etc/ssl/cert.pem holds only other, so the row closing the chain shows that the rhel bundle
  // path was chosen over it.
  w.fs.content = {{"/etc/os-release", "ID=\"rhel\"\n"},
                  {"/etc/pki/tls/certs/ca-bundle.crt", Pem(w.other) + Pem(w.root)},
                  {"/etc/ssl/cert.pem", Pem(w.other)}};
  auto rows = w.Ask();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].runtime, "system-store");
  EXPECT_EQ(rows[0].instance, "rhel");
  EXPECT_EQ(rows[0].store_form, report::kFormFile);
  EXPECT_EQ(rows[0].store_path, "/etc/pki/tls/certs/ca-bundle.crt");
  EXPECT_EQ(rows[0].trusts_presented_chain, true);
  // Both certificates in the chosen bundle are counted as anchors.
  EXPECT_EQ(rows[0].trust_anchor_count, 2);
  EXPECT_EQ(rows[0].file_end, report::FileEnd::kLineFeed);
}

TEST(LinuxProbe, RefusalsAndWhatLeavesThemOpen) {
  World w;
  // The Debian bundle lacks root, so the chain stops at an unknown authority.
  w.fs.content = {{"/etc/os-release", "ID=debian\n"}, {"/etc/ssl/certs/ca-certificates.crt", Pem(w.other)}};
  auto rows = w.Ask();
  EXPECT_EQ(rows[0].trusts_presented_chain, false);
  EXPECT_EQ(rows[0].trust_failure, report::kFailureUnknownAuthority);
  EXPECT_EQ(rows[0].instance, "debian");

  // A certificate in the hashed directory beside the bundle closes it.
  w.fs.content["/etc/ssl/certs/1234abcd.0"] = Pem(w.root);
  // The verdict stays false because the bundle alone still fails; not_assessed is what records
  // that the directory could close the chain.
  rows = w.Ask();
  EXPECT_FALSE(rows[0].trusts_presented_chain);
  EXPECT_TRUE(rows[0].not_assessed.starts_with(
      "the bundle does not close this chain and a certificate in /etc/ssl/certs does"));

  // Cancelled before asking, so the row is not assessed and carries the interruption text.
  ScopedContext done{Context()};
  done.Cancel();
  EXPECT_EQ(w.Ask(done)[0].not_assessed, "this store was not asked: the run was interrupted");

  // Clearing everything also removes os-release, so the instance falls back to "linux" and, with
  // no bundle, the form becomes system.
  w.fs.content.clear();
  rows = w.Ask();
  EXPECT_EQ(rows[0].instance, "linux");
  EXPECT_EQ(rows[0].store_form, report::kFormSystem);
  EXPECT_EQ(rows[0].not_assessed,
            "no CA bundle is at any of the places the platform's own store is looked for");
}

}  // namespace
}  // namespace lv::systemstore
