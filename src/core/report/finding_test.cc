/*
 * Checks that each body test sees only its own body, that kinds outside the vocabulary have no
 * test, and that only UNKNOWN makes a layer result unassessed.
 */
#include "core/report/finding.h"

#include <gtest/gtest.h>

#include "core/report/model.h"

namespace lv::report {
namespace {

// One finding of each kind carrying only its own body.
Finding WithBody(const FindingKind& kind) {
  // Exactly one body is set and the rest stay empty, so any test reading the wrong optional shows
  // up as a cross-match.
  Finding f{.kind = kind, .summary = "s", .source = kSourceDetected};
  if (kind == kKindEnvironmentVariable) f.environment_variable.emplace();
  if (kind == kKindNameResolution) f.name_resolution.emplace();
  if (kind == kKindTcpConnect) f.tcp_connect.emplace();
  if (kind == kKindTlsHandshake) f.tls_handshake.emplace();
  if (kind == kKindTrustStore) f.trust_store.emplace();
  if (kind == kKindSigningAuthority) f.signing_authority.emplace();
  if (kind == kKindProxyStack) f.proxy_stack.emplace();
  if (kind == kKindStackDivergence) f.stack_divergence.emplace();
  if (kind == kKindPacScript) f.pac_script.emplace();
  if (kind == kKindProxyChallenge) f.proxy_challenge.emplace();
  return f;
}

// Every pair of kinds is checked: matching pairs must report true and all other pairs false.
TEST(Finding, EachBodyTestSeesOnlyItsOwnBody) {
  for (const auto& own : AllFindingKinds()) {
    Finding f = WithBody(own);
    for (const auto& other : AllFindingKinds()) {
      // ASSERT stops the test before HasBody is called for a kind with no test.
      ASSERT_NE(BodyTestFor(other), nullptr) << other.String();
      EXPECT_EQ(HasBody(f, other), std::optional<bool>(own == other))
          << own.String() << " / " << other.String();
    }
  }
}

TEST(Finding, KindOutsideTheVocabularyHasNoTest) {
  EXPECT_EQ(BodyTestFor(FindingKind("dns_answer")), nullptr);
  // Even an empty kind on a default finding gives nullopt rather than false.
  EXPECT_EQ(HasBody(Finding{}, FindingKind("")), std::nullopt);
}

TEST(LayerResult, AssessedUnlessUnknown) {
  const std::pair<status::Status, bool> cases[] = {
      {status::kPass, true}, {status::kWarn, true}, {status::kFail, true}, {status::kUnknown, false}};
  for (const auto& [s, assessed] : cases) {
    LayerResult r{.id = layer::kL3, .status = s};
    EXPECT_EQ(r.Assessed(), assessed) << s.String();
  }
}

}  // namespace
}  // namespace lv::report
