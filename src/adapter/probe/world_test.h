// Test support: the machine a trust probe's tests run it on. Its files live in memory; its
// certificates are minted here: a root that signs the leaf the server presents (through an
// intermediate when the test asks for one), and another root that signs nothing the server sends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adapter/file/ports.h"
#include "adapter/probe/fakefs_test.h"
#include "adapter/probe/mint_test.h"
#include "base/context.h"
#include "core/report/model.h"

namespace lv::probe::fake {

struct World {
  enum class Chain { kLeafOnly, kThroughIntermediate };

  explicit World(Chain chain = Chain::kLeafOnly)
      : inter(chain == Chain::kThroughIntermediate
                  ? mint::Make({"/CN=Test Intermediate", {}, 2, 4, mint::CAExtensions()}, &root)
                  : mint::Minted{}),
        leaf(mint::Make({"/CN=leaf.test", {}, 2, 3, mint::LeafExtensions()}, inter.cert ? &inter : &root)) {
    presented.push_back(mint::Der(leaf));
    if (inter.cert) presented.push_back(mint::Der(inter));
  }

  mint::Minted root = mint::Make({"/CN=Test Root", {}, 2, 1, mint::CAExtensions()});
  mint::Minted other = mint::Make({"/CN=Other Root", {}, 2, 2, mint::CAExtensions()});
  mint::Minted inter;  // empty for a leaf the root signs itself
  mint::Minted leaf;
  std::vector<std::vector<std::uint8_t>> presented;  // what the server sends, leaf first
  Files fs;

  // The ports every probe takes besides the files: a path is no link, and the clock is the real one.
  static file::Resolve NoLinks() {
    return [](const std::string& p) -> Result<std::string> { return p; };
  }
  static std::function<report::Instant()> Clock() {
    return [] { return std::chrono::system_clock::now(); };
  }

  // The rows a trust probe makes of the presented chain; a probe that fails fails the test.
  template <class Probe>
  std::vector<report::TrustStore> Rows(const Probe& probe, const Context& ctx = Context()) const {
    auto rows = probe(ctx, presented);
    EXPECT_TRUE(rows) << (rows ? "" : rows.error().Text());
    return rows ? *rows : std::vector<report::TrustStore>{};
  }
  // The row of a probe that makes exactly one.
  template <class Probe>
  report::TrustStore Row(const Probe& probe) const {
    auto rows = Rows(probe);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? report::TrustStore{} : rows.front();
  }
};

}  // namespace lv::probe::fake
