/*
 * Tests the Windows probe and its helpers against a fake machine whose root stores, chain engines,
 * registry list and clock are lambdas over in-memory tables. Each test builds a fresh Machine,
 * optionally edits its tables, and calls Ask, which wraps the fakes in WindowsPorts and runs the
 * probe once over both engines. The fakes count clock and list reads and record each build time,
 * so tests can check what the probe asked for, not only the rows it returned. ProgramListFrom and
 * CountDistinct are tested directly with hand-made registry values and byte strings.
 */
#include <gtest/gtest.h>

#include "adapter/probe/mint_test.h"
#include "adapter/systemstore/windows.h"

namespace lv::systemstore {
namespace {

using namespace probe::mint;

// A machine whose stores, chain engines and registry are fakes: each engine answers from its own
// table, and every call is counted.
struct Machine {
  Minted root = Make({"/CN=Engine Root", {}, 2, 1, CAExtensions()});
  Minted leaf = Make({"/CN=leaf.test", {}, 2, 2, LeafExtensions()}, &root);
  report::Instant now = std::chrono::system_clock::now();
  // Root stores keyed by engine location; the first location holds the same root twice, so the row
  // built from it must count one anchor.
  std::map<std::uint32_t, Result<std::vector<Bytes>>> roots{
      {65536, std::vector<Bytes>{Der(root), Der(root)}},  // the same root in two physical parts
      {131072, std::vector<Bytes>{Der(Make({"/CN=Other", {}, 2, 3, CAExtensions()}))}}};
  // Build results keyed by engine handle; the constructor makes engine 0 build a trusted chain and
  // engine 1 report kUntrustedRoot on the root element.
  std::map<std::uintptr_t, Result<Built>> engines;
  ProgramList list;
  int clock_reads = 0, list_reads = 0;
  std::vector<report::Instant> built_at;

  Machine() {
    // A nonempty subject set and a sync one day old make the list readable and fresh, so a missing
    // root is refused as unknown authority rather than left open.
    list.subjects = {"00"};
    list.synced = now - std::chrono::hours(24);
    engines.emplace(0, Built{0, {{Der(leaf), 0}, {Der(root), 0}}});
    engines.emplace(1, Built{kUntrustedRoot, {{Der(leaf), 0}, {Der(root), kUntrustedRoot}}});
  }

  // An error from the probe is recorded as a test failure and turned into an empty row list.
  std::vector<report::TrustStore> Ask(std::vector<Bytes> chain, const Context& ctx = Context()) {
    WindowsPorts ports{[this](std::uint32_t location) { return roots.at(location); },
                       [this](std::uintptr_t engine, const std::vector<Bytes>&, report::Instant at) {
                         built_at.push_back(at);
                         return engines.at(engine);
                       },
                       [this] {
                         ++list_reads;
                         return list;
                       },
                       [this] {
                         ++clock_reads;
                         return now;
                       }};
    auto rows = WindowsProbe(ports)(ctx, chain);
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<report::TrustStore>{};
  }
  std::vector<Bytes> Sent() { return {Der(leaf), Der(root)}; }
};

TEST(WindowsProbe, ARootInThisAccountsStoreOnly) {
  Machine m;
  auto rows = m.Ask(m.Sent());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].instance, "CurrentUser");
  EXPECT_EQ(rows[1].instance, "LocalMachine");
  for (const auto& r : rows) {
    EXPECT_EQ(r.runtime, "system-store");
    EXPECT_EQ(r.store_form, report::kFormSystem);
    ASSERT_TRUE(r.selected_by.has_value());
    EXPECT_TRUE(r.selected_by->empty());
    EXPECT_EQ(r.store_path, "");
  }
  EXPECT_EQ(rows[0].trusts_presented_chain, true);
  EXPECT_EQ(rows[0].trust_anchor_count, 1);  // one root, enumerated twice
  EXPECT_EQ(rows[1].trusts_presented_chain, false);
  EXPECT_EQ(rows[1].trust_failure, report::kFailureUnknownAuthority);
  EXPECT_EQ(rows[1].trust_anchor_count, 1);
  // One clock reading and one list reading serve both rows, and each engine builds at that time.
  EXPECT_EQ(m.clock_reads, 1);
  EXPECT_EQ(m.list_reads, 1);
  EXPECT_EQ(m.built_at, (std::vector<report::Instant>{m.now, m.now}));
}

TEST(WindowsProbe, AStaleListLeavesBothRowsOpen) {
  Machine m;
  // Both engines now report the root as untrusted, and a 45-day-old sync makes the list stale, so
  // neither row can be refused and both stay open.
  m.engines.at(0) = m.engines.at(1);
  m.list.synced = m.now - std::chrono::hours(24 * 45);
  for (const auto& r : m.Ask(m.Sent())) {
    EXPECT_FALSE(r.trusts_presented_chain.has_value()) << r.instance;
    EXPECT_TRUE(r.not_assessed.starts_with(
        "this store holds no root for this chain, but this machine's copy of Microsoft's root program list was last brought up to date on "))
        << r.not_assessed;
    EXPECT_EQ(r.trust_anchor_count, 0) << "no verdict, no count";
  }
}

TEST(WindowsProbe, WhatStopsARowBeforeItsVerdict) {
  struct Case {
    std::function<void(Machine&)> change;
    std::vector<Bytes> chain;  // empty: the machine's own
    std::string current_user, local_machine;
  };
  // A context cancelled before the probe runs; it is used last, on a fresh machine, so the empty
  // build record shows that no engine was asked.
  ScopedContext done{Context()};
  done.Cancel();
  // Each case gives the expected not_assessed for each row, and an empty string means that row
  // went on to a verdict. The first case sends one empty certificate, which stops both rows before
  // any root store is read.
  std::vector<Case> cases{
      {[](Machine&) {},
       {Bytes{}},
       "no chain was presented, so this store had nothing to judge",
       "no chain was presented, so this store had nothing to judge"},
      {[](Machine& m) { m.roots.at(131072) = Fail("access is denied"); },
       {},
       "",
       "the Root store could not be read: access is denied"},
      {[](Machine& m) { m.engines.at(0) = Fail("the parameter is incorrect"); },
       {},
       "Windows could not build a chain for it: the parameter is incorrect",
       ""},
  };
  for (const auto& c : cases) {
    Machine m;
    c.change(m);
    auto rows = m.Ask(c.chain.empty() ? m.Sent() : c.chain);
    EXPECT_EQ(rows[0].not_assessed, c.current_user);
    EXPECT_EQ(rows[1].not_assessed, c.local_machine);
  }
  Machine m;
  auto rows = m.Ask(m.Sent(), done);
  ASSERT_EQ(rows.size(), 2u);
  // Only the second row is checked for the cancellation text.
  EXPECT_TRUE(rows[1].not_assessed.starts_with("this store was not asked: ")) << rows[1].not_assessed;
  EXPECT_TRUE(m.built_at.empty());
}

TEST(ProgramList, HowTheRegistryFailedDecidesThePhrase) {
  struct Case {
    Result<RegistryValue> value;
    std::optional<std::string> unreadable;
  };
  // Registry failures are told apart by error code: an absent key, an unopened key, and anything
  // else. A present but empty value is caught later by the size check and gets the same read
  // phrase.
  std::vector<Case> cases{
      {Fail(Error::Of(kErrKeyAbsent, "the system cannot find the file specified")),
       "could not be located (the system cannot find the file specified)"},
      {Fail(Error::Of(kErrKeyNotOpened, "access is denied")),
       "could not be opened in the registry (access is denied)"},
      {Fail("the value EncodedCtl holds 16777217 bytes"),
       "could not be read from the registry (the value EncodedCtl holds 16777217 bytes)"},
      {RegistryValue{3, {}}, "could not be read from the registry (the value EncodedCtl holds 0 bytes)"},
      {RegistryValue{3, {0x30, 0x00}}, "could not be parsed (the value is not a signed PKCS #7 message)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramListFrom(c.value, std::nullopt).unreadable, c.unreadable);

  // A sync time of any length but eight bytes, or of another type, leaves the date unknown.
  for (const auto& sync : {RegistryValue{3, Bytes(7, 1)}, RegistryValue{4, Bytes(8, 1)}}) {
    // The encoded list fails here, so only the sync value decides synced, and both malformed
    // values leave the default Instant.
    EXPECT_EQ(ProgramListFrom(Fail("x"), sync).synced, report::Instant{});
  }
}

TEST(CountDistinct, ByTheDigestOfTheWholeEncoding) {
  Bytes a{0x30, 0x01, 0x00}, b{0x30, 0x01, 0x01};
  EXPECT_EQ(CountDistinct({}), 0);
  // Five inputs but two distinct encodings; encodings differing in a single byte count separately.
  EXPECT_EQ(CountDistinct({a, b, a, b, a}), 2);
}

}  // namespace
}  // namespace lv::systemstore
