/*
 * Table-driven checks of Assess. Each case gives layer rows and the expected status, sentence,
 * deciding layer and exit code. Helpers build rows and findings carrying just the bodies the
 * verdict reads. Most cases start from six passing rows and replace some of them, so the counts
 * read "of 6".
 */
#include "core/report/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lv::report {
namespace {

using status::Reason;
using status::Status;

// With the defaults, a row has no detail, and so gives no cause text if it fails.
LayerResult Row(const layer::ID& id, const Status& s, std::string detail = "", Reason reason = {},
                std::vector<Finding> findings = {}) {
  LayerResult r{.id = id, .status = s, .reason = std::move(reason), .detail = std::move(detail)};
  // An empty list leaves findings absent rather than empty; FindingsOf reads both alike.
  if (!findings.empty()) r.findings = std::move(findings);
  return r;
}

// Six PASS rows with the given rows put in place of their layers.
std::vector<LayerResult> PassingBut(std::vector<LayerResult> changed) {
  std::vector<LayerResult> rows;
  // One PASS row per layer, in registry order, so each row's index is its layer's Position.
  for (const auto& id : layer::All()) rows.push_back(Row(id, status::kPass));
  // A replacement goes to its layer's position, so rows stay in registry order whatever order they
  // are given in. Two changed rows for one layer leave only the last.
  for (auto& c : changed) rows[static_cast<std::size_t>(c.id.Position())] = std::move(c);
  return rows;
}

// trusts is true for a store that trusted, false for one that refused, and nullopt for one that
// could not judge. The summary is never empty.
Finding Store(std::string runtime, std::optional<bool> trusts, const TrustFailure& failure = {}) {
  Finding f{.kind = kKindTrustStore, .summary = runtime + " row", .source = kSourceDetected};
  f.trust_store =
      TrustStore{.runtime = std::move(runtime), .instance = "i", .trusts_presented_chain = trusts};
  f.trust_store->trust_failure = failure;
  return f;
}

// refusing sets the length of refusing_stores, which IssuerWithheld reports as the store count.
// inspected adds an inspection body, which lets the authority outrank a failed L4.
Finding Authority(std::string summary, const AnchorHolding& held, bool inspected = false, int refusing = 0) {
  Finding f{.kind = kKindSigningAuthority, .summary = std::move(summary), .source = kSourceDerived};
  f.signing_authority = SigningAuthority{.issuer = "CN=Corp CA", .leaf_fingerprint = "ab", .held_by = held};
  f.signing_authority->refusing_stores =
      std::vector<std::string>(static_cast<std::size_t>(refusing), "store");
  if (inspected) f.signing_authority->inspection = Inspection{.product = "Zscaler", .matched_attribute = "O"};
  return f;
}

Finding Challenge() {
  // The verdict reads only this finding's kind at L2, not its summary or body fields.
  Finding f{.kind = kKindProxyChallenge, .summary = "proxy asked", .source = kSourceDetected};
  f.proxy_challenge = ProxyChallenge{.endpoint = "proxy:8080", .named_by = {"HTTPS_PROXY"}};
  return f;
}

Finding Handshake(bool chain_complete) {
  Finding f{.kind = kKindTlsHandshake, .summary = "handshake", .source = kSourceDetected};
  f.tls_handshake = TLSHandshake{.address = "192.0.2.1", .port = 443, .completed = true};
  f.tls_handshake->chain_complete = chain_complete;
  // One certificate makes the chain non-empty, which IssuerWithheld needs before it reads
  // chain_complete.
  f.tls_handshake->chain = std::vector<Certificate>{Certificate{.issuer = "CN=Intermediate"}};
  return f;
}

Finding PlatformStore(std::string summary) {
  // A system-store row with unset trust and its own summary, the shape PlatformStoreUndetermined
  // looks for.
  Finding f = Store("system-store", std::nullopt);
  f.summary = std::move(summary);
  return f;
}

// name feeds SCOPED_TRACE, and layer stays empty when no single layer should decide.
struct Case {
  const char* name;
  std::vector<LayerResult> rows;
  Status status;
  std::string sentence;
  layer::ID layer;
  exitcode::Code code;
};

// The clause Directly appends, ending with the stop EnsureFullStop adds.
const std::string kProxyClauses =
    ", but that was measured on the direct route, and a proxy applies to this URL - a program set to use it goes through the proxy instead.";

// Trace of "issuer withheld by the server": L4 passes but its handshake chain is incomplete, and
// both stores refused for an unknown authority. The authority lists 2 refusing stores. The
// sentence opens with the L4 detail, capitalised by Directly, and no challenge means no caveat.
std::vector<Case> Cases() {
  using namespace layer;
  // Trace of "held by some stores": L5 decides through AuthorityCause. Python tallies 1 refusing
  // of 2 rows and node 1 of 1, while curl's expiry refusal is not counted, giving "python (1 of
  // 2), node". Only one layer failed, so Tail adds nothing. In "only the first row of a layer
  // counts", the first L1 row passes, so L3 decides and the total is 3.
  return {
      {"no results", {}, status::kUnknown, "Nothing could be assessed yet.", {}, exitcode::kInconclusive},
      {"every row unknown",
       {Row(kL0, status::kUnknown, "a", status::kTimeout), Row(kL1, status::kUnknown, "b", status::kTimeout)},
       status::kUnknown,
       "Nothing could be assessed yet.",
       {},
       exitcode::kInconclusive},
      {"six pass",
       PassingBut({}),
       status::kPass,
       "Everything that mattered was assessed and passed.",
       {},
       exitcode::kOk},
      {"one warn",
       PassingBut({Row(kL0, status::kWarn, "clock skew")}),
       status::kWarn,
       "Everything assessed passed. Warnings in 1 of 6 diagnostic layers.",
       {},
       exitcode::kOk},
      {"one unknown",
       PassingBut({Row(kL5, status::kUnknown, "probes ran out of time", status::kTimeout)}),
       status::kUnknown,
       "Everything assessed passed. 1 of 6 diagnostic layers could not be assessed.",
       {},
       exitcode::kInconclusive},
      {"credentials required",
       PassingBut(
           {Row(kL2, status::kUnknown, "the proxy demands credentials", status::kCredentialsRequired)}),
       status::kUnknown,
       "Everything assessed passed, but the proxy demands credentials. 1 of 6 diagnostic layers could not be assessed.",
       kL2, exitcode::kInconclusive},
      {"credentials required outranks an undetermined handshake",
       PassingBut(
           {Row(kL4, status::kUnknown, "the handshake was cut.", status::kUndetermined),
            Row(kL2, status::kUnknown, "the proxy demands credentials", status::kCredentialsRequired)}),
       status::kUnknown,
       "Everything assessed passed, but the proxy demands credentials. 2 of 6 diagnostic layers could not be assessed.",
       kL2, exitcode::kInconclusive},
      {"platform store undetermined",
       PassingBut({Row(kL5, status::kUnknown, "x", status::kProbeError,
                       {Store("curl", true), PlatformStore("the Windows store could not judge the chain")})}),
       status::kUnknown,
       "Everything assessed passed, but the Windows store could not judge the chain. 1 of 6 diagnostic layers could not be assessed.",
       kL5, exitcode::kInconclusive},
      {"L1 and L3 fail",
       PassingBut(
           {Row(kL1, status::kFail, "no resolver knows the name"), Row(kL3, status::kFail, "refused")}),
       status::kFail, "No resolver knows the name. Failures in 2 of 6 diagnostic layers.", kL1,
       exitcode::kDiagnosis},
      {"L1 fails without a detail and still decides",
       PassingBut({Row(kL1, status::kFail), Row(kL3, status::kFail, "refused")}),
       status::kFail,
       "Failures in 2 of 6 diagnostic layers.",
       {},
       exitcode::kDiagnosis},
      {"only the first row of a layer counts",
       {Row(kL1, status::kPass), Row(kL1, status::kFail, "a repeated row"),
        Row(kL3, status::kFail, "refused")},
       status::kFail,
       "Refused. Failures in 2 of 3 diagnostic layers.",
       kL3,
       exitcode::kDiagnosis},
      {"inspection at L5 beats L4",
       PassingBut({Row(kL4, status::kFail, "the chain does not verify"),
                   Row(kL5, status::kFail, "no store trusts the chain", {},
                       {Authority("Signed by Zscaler Root CA", kHeldByNoStores, true)})}),
       status::kFail, "Signed by Zscaler Root CA. Failures in 2 of 6 diagnostic layers.", kL5,
       exitcode::kDiagnosis},
      {"L4 beats L5 without inspection",
       PassingBut({Row(kL4, status::kFail, "the chain does not verify"),
                   Row(kL5, status::kFail, "no store trusts the chain", {},
                       {Authority("Signed by Corp CA", kHeldByNoStores)})}),
       status::kFail, "The chain does not verify. Failures in 2 of 6 diagnostic layers.", kL4,
       exitcode::kDiagnosis},
      {"L3 fails behind a proxy",
       PassingBut({Row(kL2, status::kPass, "", {}, {Challenge()}),
                   Row(kL3, status::kFail, "every address refused")}),
       status::kFail, "Every address refused" + kProxyClauses, kL3, exitcode::kDiagnosis},
      {"shared expired failure",
       PassingBut({Row(kL5, status::kFail, "two stores refuse the chain", {},
                       {Store("curl", false, kFailureExpired), Store("git", false, kFailureExpired),
                        Store("node", true)})}),
       status::kFail, "Two stores refuse the chain - a certificate in the path is past its validity.", kL5,
       exitcode::kDiagnosis},
      {"mixed failures are not shared",
       PassingBut({Row(kL5, status::kFail, "two stores refuse the chain.", {},
                       {Store("curl", false, kFailureExpired), Store("git", false, kFailureOther)})}),
       status::kFail, "Two stores refuse the chain.", kL5, exitcode::kDiagnosis},
      {"unknown authority is never the shared failure",
       PassingBut(
           {Row(kL5, status::kFail, "stores refuse", {}, {Store("curl", false, kFailureUnknownAuthority)})}),
       status::kFail, "Stores refuse.", kL5, exitcode::kDiagnosis},
      {"held by some stores names the runtimes without it",
       PassingBut({Row(kL5, status::kFail, "some refuse", {},
                       {Store("python", false, kFailureUnknownAuthority), Store("python", true),
                        Store("node", false, kFailureUnknownAuthority), Store("curl", false, kFailureExpired),
                        Authority("Corp CA is held by some stores", kHeldBySomeStores)})}),
       status::kFail, "Corp CA is held by some stores. Without it: python (1 of 2), node.", kL5,
       exitcode::kDiagnosis},
      {"held by no stores",
       PassingBut({Row(
           kL5, status::kFail, "nobody trusts it", {},
           {Store("curl", false, kFailureExpired), Authority("No store holds Corp CA.", kHeldByNoStores)})}),
       status::kFail, "No store holds Corp CA.", kL5, exitcode::kDiagnosis},
      {"issuer withheld by the server",
       PassingBut({Row(kL4, status::kPass, "the server sent no intermediate", {}, {Handshake(false)}),
                   Row(kL5, status::kFail, "nobody trusts it", {},
                       {Store("curl", false, kFailureUnknownAuthority),
                        Store("git", false, kFailureUnknownAuthority),
                        Authority("Signed by Intermediate", kHeldByNoStores, false, 2)})}),
       status::kFail,
       "The server sent no intermediate, and none of the 2 store(s) assessed here built one - this is a fact about the server rather than about this machine.",
       kL5, exitcode::kDiagnosis},
      {"a trusting store ends the search for a withheld issuer",
       PassingBut(
           {Row(kL4, status::kPass, "the server sent no intermediate", {}, {Handshake(false)}),
            Row(kL5, status::kFail, "nobody trusts it", {},
                {Store("curl", false, kFailureUnknownAuthority), Store("git", true, kFailureUnknownAuthority),
                 Authority("Signed by Intermediate", kHeldByNoStores, false, 1)})}),
       status::kFail, "Signed by Intermediate.", kL5, exitcode::kDiagnosis},
      {"a complete chain is not withheld",
       PassingBut({Row(kL4, status::kPass, "the server sent no intermediate", {}, {Handshake(true)}),
                   Row(kL5, status::kFail, "nobody trusts it", {},
                       {Store("curl", false, kFailureUnknownAuthority),
                        Authority("Signed by Intermediate", kHeldByNoStores, false, 1)})}),
       status::kFail, "Signed by Intermediate.", kL5, exitcode::kDiagnosis},
      {"L0 alone", PassingBut({Row(kL0, status::kFail, "the clock is a year behind")}), status::kFail,
       "The clock is a year behind.", kL0, exitcode::kDiagnosis},
      {"L2 without a detail names no cause",
       PassingBut({Row(kL2, status::kFail), Row(kL0, status::kWarn, "w")}),
       status::kFail,
       "Failures in 1 of 6 diagnostic layers. Warnings in 1 of 6 diagnostic layers.",
       {},
       exitcode::kDiagnosis},
      // Ties in Worst keep the earlier entry, but only equal words tie: WARN beats UNKNOWN either way round.
      {"warn before unknown",
       PassingBut({Row(kL1, status::kWarn, "w"), Row(kL3, status::kUnknown, "u", status::kTimeout)}),
       status::kWarn,
       "Everything assessed passed. Warnings in 1 of 6 diagnostic layers. 1 of 6 diagnostic layers could not be assessed.",
       {},
       exitcode::kInconclusive},
      {"unknown before warn",
       PassingBut({Row(kL1, status::kUnknown, "u", status::kTimeout), Row(kL3, status::kWarn, "w")}),
       status::kWarn,
       "Everything assessed passed. Warnings in 1 of 6 diagnostic layers. 1 of 6 diagnostic layers could not be assessed.",
       {},
       exitcode::kInconclusive},
      {"fail wins over earlier warn",
       PassingBut({Row(kL0, status::kWarn, "w"), Row(kL4, status::kFail, "bad")}), status::kFail,
       "Bad. Warnings in 1 of 6 diagnostic layers.", kL4, exitcode::kDiagnosis},
      // A status word outside the vocabulary is taken as UNKNOWN for the status and the exit code; the
      // sentence counts it as nothing, which report validation catches.
      {"foreign status word",
       PassingBut({Row(kL3, Status("pass"), "x")}),
       status::kUnknown,
       "Everything that mattered was assessed and passed.",
       {},
       exitcode::kInconclusive},
  };
}

// In "L2 without a detail names no cause", the fallback loop stops at L2 with found false. The
// sentence becomes the failure count, and Tail adds the warning.
TEST(Assess, Sentences) {
  for (const auto& c : Cases()) {
    // SCOPED_TRACE makes each failure report name its case, since all cases share one test.
    SCOPED_TRACE(c.name);
    // Assess reads only the rows, so each case's whole input is shown in the table.
    Verdict v = Assess(c.rows);
    // For "foreign status word", Status("pass") is not valid. WorstOf takes it as UNKNOWN, giving
    // status UNKNOWN and an inconclusive exit, while the sentence still reads as a full pass.
    EXPECT_EQ(v.status, c.status) << v.status.String();
    EXPECT_EQ(v.sentence, c.sentence);
    // Layers are compared even when empty, so a case where no single layer decides must leave the
    // verdict's layer empty too.
    EXPECT_EQ(v.layer, c.layer) << v.layer.String();
    // The exit code follows the counts alone: kDiagnosis on any failure, otherwise kInconclusive
    // when anything is unknown or foreign.
    EXPECT_EQ(v.exit_code, c.code) << v.exit_code.Int();
  }
}

}  // namespace
}  // namespace lv::report
