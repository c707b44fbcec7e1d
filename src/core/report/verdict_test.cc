#include "core/report/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lv::report {
namespace {

using status::Reason;
using status::Status;

LayerResult row(const layer::ID& id, const Status& s, std::string detail = "", Reason reason = {},
                std::vector<Finding> findings = {}) {
  LayerResult r{.ID = id, .Status = s, .Reason = std::move(reason), .Detail = std::move(detail)};
  if (!findings.empty()) r.Findings = std::move(findings);
  return r;
}

// Six PASS rows with the given rows put in place of their layers.
std::vector<LayerResult> passingBut(std::vector<LayerResult> changed) {
  std::vector<LayerResult> rows;
  for (const auto& id : layer::All()) rows.push_back(row(id, status::PASS));
  for (auto& c : changed) rows[static_cast<std::size_t>(c.ID.Position())] = std::move(c);
  return rows;
}

Finding store(std::string runtime, std::optional<bool> trusts, const TrustFailure& failure = {}) {
  Finding f{.Kind = KindTrustStore, .Summary = runtime + " row", .Source = SourceDetected};
  f.TrustStore = TrustStore{.Runtime = std::move(runtime), .Instance = "i", .TrustsPresentedChain = trusts};
  f.TrustStore->TrustFailure = failure;
  return f;
}

Finding authority(std::string summary, const AnchorHolding& held, bool inspected = false, int refusing = 0) {
  Finding f{.Kind = KindSigningAuthority, .Summary = std::move(summary), .Source = SourceDerived};
  f.SigningAuthority = SigningAuthority{.Issuer = "CN=Corp CA", .LeafFingerprint = "ab", .HeldBy = held};
  f.SigningAuthority->RefusingStores = std::vector<std::string>(static_cast<std::size_t>(refusing), "store");
  if (inspected) f.SigningAuthority->Inspection = Inspection{.Product = "Zscaler", .MatchedAttribute = "O"};
  return f;
}

Finding challenge() {
  Finding f{.Kind = KindProxyChallenge, .Summary = "proxy asked", .Source = SourceDetected};
  f.ProxyChallenge = ProxyChallenge{.Endpoint = "proxy:8080", .NamedBy = {"HTTPS_PROXY"}};
  return f;
}

Finding handshake(bool chainComplete) {
  Finding f{.Kind = KindTLSHandshake, .Summary = "handshake", .Source = SourceDetected};
  f.TLSHandshake = TLSHandshake{.Address = "192.0.2.1", .Port = 443, .Completed = true};
  f.TLSHandshake->ChainComplete = chainComplete;
  f.TLSHandshake->Chain = std::vector<Certificate>{Certificate{.Issuer = "CN=Intermediate"}};
  return f;
}

Finding platformStore(std::string summary) {
  Finding f = store("system-store", std::nullopt);
  f.Summary = std::move(summary);
  return f;
}

struct Case {
  const char* name;
  std::vector<LayerResult> rows;
  Status status;
  std::string sentence;
  layer::ID layer;
  exitcode::Code code;
};

const std::string kProxyClauses =
    ", but that was measured on the direct route, and a proxy applies to this URL - a program set to use it "
    "goes "
    "through the proxy instead.";

std::vector<Case> cases() {
  using namespace layer;
  return {
      {"no results", {}, status::UNKNOWN, "Nothing could be assessed yet.", {}, exitcode::INCONCLUSIVE},
      {"every row unknown",
       {row(L0, status::UNKNOWN, "a", status::Timeout), row(L1, status::UNKNOWN, "b", status::Timeout)},
       status::UNKNOWN,
       "Nothing could be assessed yet.",
       {},
       exitcode::INCONCLUSIVE},
      {"six pass",
       passingBut({}),
       status::PASS,
       "Everything that mattered was assessed and passed.",
       {},
       exitcode::OK},
      {"one warn",
       passingBut({row(L0, status::WARN, "clock skew")}),
       status::WARN,
       "Everything assessed passed. Warnings in 1 of 6 diagnostic layers.",
       {},
       exitcode::OK},
      {"one unknown",
       passingBut({row(L5, status::UNKNOWN, "probes ran out of time", status::Timeout)}),
       status::UNKNOWN,
       "Everything assessed passed. 1 of 6 diagnostic layers could not be assessed.",
       {},
       exitcode::INCONCLUSIVE},
      {"credentials required",
       passingBut({row(L2, status::UNKNOWN, "the proxy demands credentials", status::CredentialsRequired)}),
       status::UNKNOWN,
       "Everything assessed passed, but the proxy demands credentials. 1 of 6 diagnostic layers could not be "
       "assessed.",
       L2, exitcode::INCONCLUSIVE},
      {"credentials required outranks an undetermined handshake",
       passingBut({row(L4, status::UNKNOWN, "the handshake was cut.", status::Undetermined),
                   row(L2, status::UNKNOWN, "the proxy demands credentials", status::CredentialsRequired)}),
       status::UNKNOWN,
       "Everything assessed passed, but the proxy demands credentials. 2 of 6 diagnostic layers could not be "
       "assessed.",
       L2, exitcode::INCONCLUSIVE},
      {"platform store undetermined",
       passingBut({row(L5, status::UNKNOWN, "x", status::ProbeError,
                       {store("curl", true), platformStore("the Windows store could not judge the chain")})}),
       status::UNKNOWN,
       "Everything assessed passed, but the Windows store could not judge the chain. 1 of 6 diagnostic "
       "layers "
       "could not be assessed.",
       L5, exitcode::INCONCLUSIVE},
      {"L1 and L3 fail",
       passingBut({row(L1, status::FAIL, "no resolver knows the name"), row(L3, status::FAIL, "refused")}),
       status::FAIL, "No resolver knows the name. Failures in 2 of 6 diagnostic layers.", L1,
       exitcode::DIAGNOSIS},
      {"L1 fails without a detail and still decides",
       passingBut({row(L1, status::FAIL), row(L3, status::FAIL, "refused")}),
       status::FAIL,
       "Failures in 2 of 6 diagnostic layers.",
       {},
       exitcode::DIAGNOSIS},
      {"only the first row of a layer counts",
       {row(L1, status::PASS), row(L1, status::FAIL, "a repeated row"), row(L3, status::FAIL, "refused")},
       status::FAIL,
       "Refused. Failures in 2 of 3 diagnostic layers.",
       L3,
       exitcode::DIAGNOSIS},
      {"inspection at L5 beats L4",
       passingBut({row(L4, status::FAIL, "the chain does not verify"),
                   row(L5, status::FAIL, "no store trusts the chain", {},
                       {authority("Signed by Zscaler Root CA", HeldByNoStores, true)})}),
       status::FAIL, "Signed by Zscaler Root CA. Failures in 2 of 6 diagnostic layers.", L5,
       exitcode::DIAGNOSIS},
      {"L4 beats L5 without inspection",
       passingBut({row(L4, status::FAIL, "the chain does not verify"),
                   row(L5, status::FAIL, "no store trusts the chain", {},
                       {authority("Signed by Corp CA", HeldByNoStores)})}),
       status::FAIL, "The chain does not verify. Failures in 2 of 6 diagnostic layers.", L4,
       exitcode::DIAGNOSIS},
      {"L3 fails behind a proxy",
       passingBut(
           {row(L2, status::PASS, "", {}, {challenge()}), row(L3, status::FAIL, "every address refused")}),
       status::FAIL, "Every address refused" + kProxyClauses, L3, exitcode::DIAGNOSIS},
      {"shared expired failure",
       passingBut({row(L5, status::FAIL, "two stores refuse the chain", {},
                       {store("curl", false, FailureExpired), store("git", false, FailureExpired),
                        store("node", true)})}),
       status::FAIL, "Two stores refuse the chain - a certificate in the path is past its validity.", L5,
       exitcode::DIAGNOSIS},
      {"mixed failures are not shared",
       passingBut({row(L5, status::FAIL, "two stores refuse the chain.", {},
                       {store("curl", false, FailureExpired), store("git", false, FailureOther)})}),
       status::FAIL, "Two stores refuse the chain.", L5, exitcode::DIAGNOSIS},
      {"unknown authority is never the shared failure",
       passingBut(
           {row(L5, status::FAIL, "stores refuse", {}, {store("curl", false, FailureUnknownAuthority)})}),
       status::FAIL, "Stores refuse.", L5, exitcode::DIAGNOSIS},
      {"held by some stores names the runtimes without it",
       passingBut({row(L5, status::FAIL, "some refuse", {},
                       {store("python", false, FailureUnknownAuthority), store("python", true),
                        store("node", false, FailureUnknownAuthority), store("curl", false, FailureExpired),
                        authority("Corp CA is held by some stores", HeldBySomeStores)})}),
       status::FAIL, "Corp CA is held by some stores. Without it: python (1 of 2), node.", L5,
       exitcode::DIAGNOSIS},
      {"held by no stores",
       passingBut({row(
           L5, status::FAIL, "nobody trusts it", {},
           {store("curl", false, FailureExpired), authority("No store holds Corp CA.", HeldByNoStores)})}),
       status::FAIL, "No store holds Corp CA.", L5, exitcode::DIAGNOSIS},
      {"issuer withheld by the server",
       passingBut(
           {row(L4, status::PASS, "the server sent no intermediate", {}, {handshake(false)}),
            row(L5, status::FAIL, "nobody trusts it", {},
                {store("curl", false, FailureUnknownAuthority), store("git", false, FailureUnknownAuthority),
                 authority("Signed by Intermediate", HeldByNoStores, false, 2)})}),
       status::FAIL,
       "The server sent no intermediate, and none of the 2 store(s) assessed here built one - this is a fact "
       "about the server rather than about this machine.",
       L5, exitcode::DIAGNOSIS},
      {"a trusting store ends the search for a withheld issuer",
       passingBut(
           {row(L4, status::PASS, "the server sent no intermediate", {}, {handshake(false)}),
            row(L5, status::FAIL, "nobody trusts it", {},
                {store("curl", false, FailureUnknownAuthority), store("git", true, FailureUnknownAuthority),
                 authority("Signed by Intermediate", HeldByNoStores, false, 1)})}),
       status::FAIL, "Signed by Intermediate.", L5, exitcode::DIAGNOSIS},
      {"a complete chain is not withheld",
       passingBut({row(L4, status::PASS, "the server sent no intermediate", {}, {handshake(true)}),
                   row(L5, status::FAIL, "nobody trusts it", {},
                       {store("curl", false, FailureUnknownAuthority),
                        authority("Signed by Intermediate", HeldByNoStores, false, 1)})}),
       status::FAIL, "Signed by Intermediate.", L5, exitcode::DIAGNOSIS},
      {"L0 alone", passingBut({row(L0, status::FAIL, "the clock is a year behind")}), status::FAIL,
       "The clock is a year behind.", L0, exitcode::DIAGNOSIS},
      {"L2 without a detail names no cause",
       passingBut({row(L2, status::FAIL), row(L0, status::WARN, "w")}),
       status::FAIL,
       "Failures in 1 of 6 diagnostic layers. Warnings in 1 of 6 diagnostic layers.",
       {},
       exitcode::DIAGNOSIS},
      // Ties in Worst keep the earlier entry, but only equal words tie: WARN beats UNKNOWN either way round.
      {"warn before unknown",
       passingBut({row(L1, status::WARN, "w"), row(L3, status::UNKNOWN, "u", status::Timeout)}),
       status::WARN,
       "Everything assessed passed. Warnings in 1 of 6 diagnostic layers. 1 of 6 diagnostic layers could not "
       "be assessed.",
       {},
       exitcode::INCONCLUSIVE},
      {"unknown before warn",
       passingBut({row(L1, status::UNKNOWN, "u", status::Timeout), row(L3, status::WARN, "w")}),
       status::WARN,
       "Everything assessed passed. Warnings in 1 of 6 diagnostic layers. 1 of 6 diagnostic layers could not "
       "be assessed.",
       {},
       exitcode::INCONCLUSIVE},
      {"fail wins over earlier warn", passingBut({row(L0, status::WARN, "w"), row(L4, status::FAIL, "bad")}),
       status::FAIL, "Bad. Warnings in 1 of 6 diagnostic layers.", L4, exitcode::DIAGNOSIS},
      // A status word outside the vocabulary is taken as UNKNOWN for the status and the exit code; the
      // sentence counts it as nothing, which report validation catches.
      {"foreign status word",
       passingBut({row(L3, Status("pass"), "x")}),
       status::UNKNOWN,
       "Everything that mattered was assessed and passed.",
       {},
       exitcode::INCONCLUSIVE},
  };
}

TEST(Assess, Sentences) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    Verdict v = Assess(c.rows);
    EXPECT_EQ(v.Status, c.status) << v.Status.String();
    EXPECT_EQ(v.Sentence, c.sentence);
    EXPECT_EQ(v.Layer, c.layer) << v.Layer.String();
    EXPECT_EQ(v.ExitCode, c.code) << v.ExitCode.Int();
  }
}

}  // namespace
}  // namespace lv::report
