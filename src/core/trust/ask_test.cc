/*
 * Tests trust::Ask through substitute probes, checking the status, reason and detail text it
 * derives and the findings it emits. Probes come from fake helpers that return fixed stores or are
 * written inline to count, block, throw or wait on each other. Each test drives one path: unwired
 * inputs, nothing to judge, shared bundles, probe failures and timeouts, a spent budget,
 * concurrency and partial answers.
 */
#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/trust/fake_test.h"
#include "core/validate/validate.h"

namespace lv::trust {
namespace {

using fake::InFile;
using fake::InputWith;
using fake::Returning;
using fake::Store;

// Every finding must pass validate::Breach; the streamed summary names the one that did not.
void ExpectSound(const Result& r) {
  for (const auto& f : r.findings) EXPECT_EQ(validate::Breach(f), std::nullopt) << f.summary;
}

const report::TrustStore& StoreOf(const Result& r, std::size_t i) {
  return *r.findings.at(i).trust_store;
}

// Each case removes one input from an otherwise complete Input. It expects unknown with a
// probe-error reason, a detail that starts with that input's text, and no findings.
TEST(Ask, MissingPortsAreNamedInOrder) {
  struct Case {
    std::function<void(Input&)> remove;
    std::string start;
  };
  std::vector<Case> cases{
      {[](Input& in) { in.presented_chain = nullptr; }, "no way to learn what the server presented"},
      {[](Input& in) { in.chain_complete = nullptr; },
       "no way to learn whether the presented chain was complete"},
      {[](Input& in) { in.presented_leaf = nullptr; }, "no way to learn what the server's leaf"},
      {[](Input& in) { in.other_chains = nullptr; }, "no way to learn whether other addresses"},
      {[](Input& in) { in.machine.os.clear(); }, "no platform was supplied"},
      {[](Input& in) { in.probes.clear(); }, "no probes were supplied"},
  };
  for (const auto& c : cases) {
    Input in = InputWith({{"git", Returning({})}});
    c.remove(in);
    Result r = Ask(Context(), in);
    EXPECT_EQ(r.status, status::kUnknown);
    EXPECT_EQ(r.reason, status::kProbeError);
    EXPECT_TRUE(r.detail.starts_with(c.start)) << r.detail;
    EXPECT_TRUE(r.findings.empty());
  }
}

// The counting probe must stay uncalled for all three inputs: a plaintext target, an empty chain,
// and only a probe key that no descriptor has.
TEST(Ask, NothingToJudge) {
  std::atomic<int> calls{0};
  Probe counting = [&](const Context&,
                       const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    ++calls;
    return std::vector{Store("git", "2.43", true)};
  };
  Input plain = InputWith({{"git", counting}});
  plain.plaintext = true;
  EXPECT_EQ(Ask(Context(), plain).detail,
            "the target does not use TLS, so there is no certificate for any store to judge");
  Input empty = InputWith({{"git", counting}});
  empty.presented_chain = [] { return std::vector<Bytes>{}; };
  EXPECT_EQ(Ask(Context(), empty).reason, status::kNothingToCheck);
  // A key no descriptor has is never called.
  Input unknown_keys = InputWith({{"perl", counting}});
  Result r = Ask(Context(), unknown_keys);
  EXPECT_EQ(r.reason, status::kNothingToCheck);
  EXPECT_EQ(r.detail, "no runtime this program knows how to ask was found on this machine");
  EXPECT_EQ(calls.load(), 0);
}

// There are five stores and two refuse. git and curl read the same bundle file, so the
// signing-authority finding lists one refusing store and three trusting ones, while the verdict
// still counts 5 rows with 2 refusing.
TEST(Ask, OneBundleReadByTwoRuntimesCountsOnceForTheSigner) {
  auto bundle = "/opt/tools/cacert.pem";
  Input in = InputWith({
      {"system-store",
       Returning({InFile(Store("system-store", "debian", true), "/etc/ssl/certs/ca-certificates.crt")})},
      {"java",
       Returning({InFile(Store("java", "/usr/lib/jvm/17", true), "/usr/lib/jvm/17/lib/security/cacerts")})},
      {"node", Returning({Store("node", "v20", true)})},
      {"git", Returning({InFile(Store("git", "2.43", false), bundle)})},
      {"curl", Returning({InFile(Store("curl", "8.5", false), bundle)})},
  });
  Result r = Ask(Context(), in);
  EXPECT_EQ(r.status, status::kFail);
  EXPECT_EQ(r.detail, "2 of 5 store(s) do not trust the presented chain");
  ExpectSound(r);
  const auto& a = *r.findings.at(0).signing_authority;
  EXPECT_EQ(a.held_by, report::kHeldBySomeStores);
  EXPECT_EQ(*a.refusing_stores, (std::vector<std::string>{"git 2.43"}));
  EXPECT_EQ(a.trusting_stores->size(), 3u);
  // Rows follow the table: system-store, git, java, curl, node.
  EXPECT_EQ(StoreOf(r, 1).runtime, "system-store");
  EXPECT_EQ(StoreOf(r, 2).runtime, "git");
  EXPECT_EQ(StoreOf(r, 5).runtime, "node");
  // Whole chain, refused for an unknown authority: the refusing rows carry the append command.
  EXPECT_EQ(StoreOf(r, 2).fix->command, "cat '<certificate.pem>' >> '/opt/tools/cacert.pem'");
}

// slow waits out its 20 ms limit and returns a wrapped timeout, and thrower's exception becomes an
// error row. With both rows unassessed, the status is unknown and the reason is timeout.
TEST(Ask, ProbesThatFailTimeOutOrFallOverGiveOneUnassessedRowEach) {
  Probe slow = [](const Context& ctx,
                  const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    // Blocks until the per-probe context ends.
    ctx.Wait();
    return Fail(ctx.Err()->Wrap("git was stopped before it answered: " + ctx.Err()->Text()));
  };
  Probe thrower = [](const Context&,
                     const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    throw std::runtime_error("vector index out of range");
  };
  Input in = InputWith({{"git", slow}, {"java", thrower}});
  in.per_probe = std::chrono::milliseconds(20);
  Result r = Ask(Context(), in);
  EXPECT_EQ(r.status, status::kUnknown);
  EXPECT_EQ(r.reason, status::kTimeout);
  EXPECT_EQ(r.detail, "none of the 2 store(s) found could be assessed");
  ASSERT_EQ(r.findings.size(), 2u);
  EXPECT_EQ(StoreOf(r, 0).instance, "git");
  EXPECT_EQ(StoreOf(r, 1).not_assessed,
            "the probe could not run: it fell over inside this program: vector index out of range");
  EXPECT_EQ(r.findings[1].summary,
            "java could not be asked: it fell over inside this program: vector index out of range");
  ExpectSound(r);

  // Without a timeout among them, the reason is undetermined.
  Input once = InputWith({{"java", thrower}});
  // A lone throwing probe has no timeout, so the reason falls back to undetermined.
  EXPECT_EQ(Ask(Context(), once).reason, status::kUndetermined);
}

// A zero-length scoped context leaves no allowance, so AskFamily records a not-attempted error and
// a timeout without calling the probe.
TEST(Ask, NoTimeLeftMeansTheProbeIsNeverCalled) {
  std::atomic<int> calls{0};
  Probe counting = [&](const Context&,
                       const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    ++calls;
    return std::vector<report::TrustStore>{};
  };
  ScopedContext ctx{Context(), std::chrono::nanoseconds(0)};
  Result r = Ask(ctx, InputWith({{"curl", counting}}));
  ctx.Cancel();
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(r.reason, status::kTimeout);
  EXPECT_EQ(StoreOf(r, 0).not_assessed,
            "the probe could not run: this layer had no time left to ask, so this store was never read");
}

// Each probe reports trust only if it saw both probes start, so a pass shows the calls overlapped.
// limited stays true only if every probe saw a remaining time of at most 5 s, the per-probe limit
// rather than the 60 s context.
TEST(Ask, ProbesRunSideBySideEachUnderItsOwnLimit) {
  // Each probe waits until the other has started: only concurrent calls both finish.
  std::atomic<int> started{0};
  std::atomic<bool> limited{true};
  auto meet = [&](const std::string& runtime) -> Probe {
    return [&, runtime](const Context& ctx,
                        const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
      auto left = ctx.Remaining();
      if (!left || *left > std::chrono::seconds(5)) limited = false;
      ++started;
      // Polls for up to about 2000 ms for the other probe, so a run that asks one probe at a time
      // ends with an untrusting store instead of hanging.
      for (int i = 0; i < 2000 && started.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return std::vector{Store(runtime, "one", started.load() == 2)};
    };
  };
  Input in = InputWith({{"node", meet("node")}, {"python", meet("python")}});
  in.per_probe = std::chrono::seconds(5);
  ScopedContext ctx{Context(), std::chrono::seconds(60)};
  Result r = Ask(ctx, in);
  ctx.Cancel();
  EXPECT_EQ(r.status, status::kPass);
  EXPECT_EQ(r.detail, "all 2 store(s) found trust the presented chain");
  EXPECT_TRUE(limited.load());
}

// node v18 has no answer and git refuses, giving 3 rows with 1 refusing and 1 unassessed, and the
// other-chains note is appended. In the last case every store is unassessed, so the note is left
// off even with 2 other chains.
TEST(Ask, PartialAnswersAndOtherChains) {
  Input in = InputWith({{"node", Returning({Store("node", "v20", true), Store("node", "v18", std::nullopt)})},
                        {"git", Returning({Store("git", "2.43", false, report::kFailureExpired)})}});
  in.other_chains = [] { return 1; };
  Result r = Ask(Context(), in);
  EXPECT_EQ(
      r.detail,
      "1 of 3 store(s) do not trust the presented chain, and 1 could not be assessed, judged on the first address's chain, which 1 other address(es) did not present");
  Input warn =
      InputWith({{"node", Returning({Store("node", "v20", true), Store("node", "v18", std::nullopt)})}});
  warn.other_chains = [] { return 2; };
  EXPECT_EQ(
      Ask(Context(), warn).detail,
      "1 of 2 store(s) trust the presented chain, and 1 could not be assessed, judged on the first address's chain, which 2 other address(es) did not present");
  Input none = InputWith({{"node", Returning({Store("node", "v18", std::nullopt)})}});
  none.other_chains = [] { return 2; };
  EXPECT_EQ(Ask(Context(), none).detail, "none of the 1 store(s) found could be assessed");
}

// For these probes Covered gives curl, python and pip: the perl key is left out, and pip appears
// though no pip probe was supplied.
TEST(Ask, CoverageNamesFamiliesAskedAndAnsweredForOthers) {
  std::map<std::string, Probe> probes{
      {"python", Returning({})}, {"curl", Returning({})}, {"perl", Returning({})}};
  EXPECT_EQ(Covered(probes), (std::vector<std::string>{"curl", "python", "pip"}));
}

}  // namespace
}  // namespace lv::trust
