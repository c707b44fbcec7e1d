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

void expectSound(const Result& r) {
  for (const auto& f : r.Findings) EXPECT_EQ(validate::Breach(f), "") << f.Summary;
}

const report::TrustStore& storeOf(const Result& r, std::size_t i) {
  return *r.Findings.at(i).TrustStore;
}

TEST(Ask, MissingPortsAreNamedInOrder) {
  struct Case {
    std::function<void(Input&)> remove;
    std::string start;
  };
  std::vector<Case> cases{
      {[](Input& in) { in.PresentedChain = nullptr; }, "no way to learn what the server presented"},
      {[](Input& in) { in.ChainComplete = nullptr; },
       "no way to learn whether the presented chain was complete"},
      {[](Input& in) { in.PresentedLeaf = nullptr; }, "no way to learn what the server's leaf"},
      {[](Input& in) { in.OtherChains = nullptr; }, "no way to learn whether other addresses"},
      {[](Input& in) { in.Machine.OS.clear(); }, "no platform was supplied"},
      {[](Input& in) { in.Probes.clear(); }, "no probes were supplied"},
  };
  for (const auto& c : cases) {
    Input in = InputWith({{"git", Returning({})}});
    c.remove(in);
    Result r = Ask(Context::Background(), in);
    EXPECT_EQ(r.Status, status::UNKNOWN);
    EXPECT_EQ(r.Reason, status::ProbeError);
    EXPECT_TRUE(r.Detail.starts_with(c.start)) << r.Detail;
    EXPECT_TRUE(r.Findings.empty());
  }
}

TEST(Ask, NothingToJudge) {
  std::atomic<int> calls{0};
  Probe counting = [&](const Context&,
                       const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    ++calls;
    return std::vector{Store("git", "2.43", true)};
  };
  Input plain = InputWith({{"git", counting}});
  plain.Plaintext = true;
  EXPECT_EQ(Ask(Context::Background(), plain).Detail,
            "the target does not use TLS, so there is no certificate for any store to judge");
  Input empty = InputWith({{"git", counting}});
  empty.PresentedChain = [] { return std::vector<Bytes>{}; };
  EXPECT_EQ(Ask(Context::Background(), empty).Reason, status::NothingToCheck);
  // A key no descriptor has is never called.
  Input unknownKeys = InputWith({{"perl", counting}});
  Result r = Ask(Context::Background(), unknownKeys);
  EXPECT_EQ(r.Reason, status::NothingToCheck);
  EXPECT_EQ(r.Detail, "no runtime this program knows how to ask was found on this machine");
  EXPECT_EQ(calls.load(), 0);
}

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
  Result r = Ask(Context::Background(), in);
  EXPECT_EQ(r.Status, status::FAIL);
  EXPECT_EQ(r.Detail, "2 of 5 store(s) do not trust the presented chain");
  expectSound(r);
  const auto& a = *r.Findings.at(0).SigningAuthority;
  EXPECT_EQ(a.HeldBy, report::HeldBySomeStores);
  EXPECT_EQ(*a.RefusingStores, (std::vector<std::string>{"git 2.43"}));
  EXPECT_EQ(a.TrustingStores->size(), 3u);
  // Rows follow the table: system-store, git, java, curl, node.
  EXPECT_EQ(storeOf(r, 1).Runtime, "system-store");
  EXPECT_EQ(storeOf(r, 2).Runtime, "git");
  EXPECT_EQ(storeOf(r, 5).Runtime, "node");
  // Whole chain, refused for an unknown authority: the refusing rows carry the append command.
  EXPECT_EQ(storeOf(r, 2).Fix->Command, "cat '<certificate.pem>' >> '/opt/tools/cacert.pem'");
}

TEST(Ask, ProbesThatFailTimeOutOrFallOverGiveOneUnassessedRowEach) {
  Probe slow = [](const Context& ctx,
                  const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    ctx.Wait();
    return Fail(ctx.Err()->Wrap("git was stopped before it answered: " + ctx.Err()->Text()));
  };
  Probe thrower = [](const Context&,
                     const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    throw std::runtime_error("vector index out of range");
  };
  Input in = InputWith({{"git", slow}, {"java", thrower}});
  in.PerProbe = std::chrono::milliseconds(20);
  Result r = Ask(Context::Background(), in);
  EXPECT_EQ(r.Status, status::UNKNOWN);
  EXPECT_EQ(r.Reason, status::Timeout);
  EXPECT_EQ(r.Detail, "none of the 2 store(s) found could be assessed");
  ASSERT_EQ(r.Findings.size(), 2u);
  EXPECT_EQ(storeOf(r, 0).Instance, "git");
  EXPECT_EQ(storeOf(r, 1).NotAssessed,
            "the probe could not run: it fell over inside this program: vector index out of range");
  EXPECT_EQ(r.Findings[1].Summary,
            "java could not be asked: it fell over inside this program: vector index out of range");
  expectSound(r);

  // Without a timeout among them, the reason is undetermined.
  Input once = InputWith({{"java", thrower}});
  EXPECT_EQ(Ask(Context::Background(), once).Reason, status::Undetermined);
}

TEST(Ask, NoTimeLeftMeansTheProbeIsNeverCalled) {
  std::atomic<int> calls{0};
  Probe counting = [&](const Context&,
                       const std::vector<Bytes>&) -> lv::Result<std::vector<report::TrustStore>> {
    ++calls;
    return std::vector<report::TrustStore>{};
  };
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::nanoseconds(0));
  Result r = Ask(ctx, InputWith({{"curl", counting}}));
  cancel();
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(r.Reason, status::Timeout);
  EXPECT_EQ(storeOf(r, 0).NotAssessed, std::string("the probe could not run: ") + errNoTimeLeft.text);
}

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
      for (int i = 0; i < 2000 && started.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return std::vector{Store(runtime, "one", started.load() == 2)};
    };
  };
  Input in = InputWith({{"node", meet("node")}, {"python", meet("python")}});
  in.PerProbe = std::chrono::seconds(5);
  auto [ctx, cancel] = Context::WithTimeout(Context::Background(), std::chrono::seconds(60));
  Result r = Ask(ctx, in);
  cancel();
  EXPECT_EQ(r.Status, status::PASS);
  EXPECT_EQ(r.Detail, "all 2 store(s) found trust the presented chain");
  EXPECT_TRUE(limited.load());
}

TEST(Ask, PartialAnswersAndOtherChains) {
  Input in = InputWith({{"node", Returning({Store("node", "v20", true), Store("node", "v18", std::nullopt)})},
                        {"git", Returning({Store("git", "2.43", false, report::FailureExpired)})}});
  in.OtherChains = [] { return 1; };
  Result r = Ask(Context::Background(), in);
  EXPECT_EQ(
      r.Detail,
      "1 of 3 store(s) do not trust the presented chain, and 1 could not be assessed, judged on the first "
      "address's chain, which 1 other address(es) did not present");
  Input warn =
      InputWith({{"node", Returning({Store("node", "v20", true), Store("node", "v18", std::nullopt)})}});
  warn.OtherChains = [] { return 2; };
  EXPECT_EQ(
      Ask(Context::Background(), warn).Detail,
      "1 of 2 store(s) trust the presented chain, and 1 could not be assessed, judged on the first address's "
      "chain, which 2 other address(es) did not present");
  Input none = InputWith({{"node", Returning({Store("node", "v18", std::nullopt)})}});
  none.OtherChains = [] { return 2; };
  EXPECT_EQ(Ask(Context::Background(), none).Detail, "none of the 1 store(s) found could be assessed");
}

TEST(Ask, CoverageNamesFamiliesAskedAndAnsweredForOthers) {
  std::map<std::string, Probe> probes{
      {"python", Returning({})}, {"curl", Returning({})}, {"perl", Returning({})}};
  EXPECT_EQ(Covered(probes), (std::vector<std::string>{"curl", "python", "pip"}));
}

}  // namespace
}  // namespace lv::trust
