#include "core/report/finding.h"

#include <gtest/gtest.h>

#include "core/report/model.h"

namespace lv::report {
namespace {

// One finding of each kind carrying only its own body.
Finding withBody(const FindingKind& kind) {
  Finding f{.Kind = kind, .Summary = "s", .Source = SourceDetected};
  if (kind == KindEnvironmentVariable) f.EnvironmentVariable.emplace();
  if (kind == KindNameResolution) f.NameResolution.emplace();
  if (kind == KindTCPConnect) f.TCPConnect.emplace();
  if (kind == KindTLSHandshake) f.TLSHandshake.emplace();
  if (kind == KindTrustStore) f.TrustStore.emplace();
  if (kind == KindSigningAuthority) f.SigningAuthority.emplace();
  if (kind == KindProxyStack) f.ProxyStack.emplace();
  if (kind == KindStackDivergence) f.StackDivergence.emplace();
  if (kind == KindPACScript) f.PACScript.emplace();
  if (kind == KindProxyChallenge) f.ProxyChallenge.emplace();
  return f;
}

TEST(Finding, EachBodyTestSeesOnlyItsOwnBody) {
  for (const auto& own : AllFindingKinds()) {
    Finding f = withBody(own);
    for (const auto& other : AllFindingKinds()) {
      ASSERT_NE(BodyTestFor(other), nullptr) << other.String();
      EXPECT_EQ(HasBody(f, other), std::optional<bool>(own == other))
          << own.String() << " / " << other.String();
    }
  }
}

TEST(Finding, KindOutsideTheVocabularyHasNoTest) {
  EXPECT_EQ(BodyTestFor(FindingKind("dns_answer")), nullptr);
  EXPECT_EQ(HasBody(Finding{}, FindingKind("")), std::nullopt);
}

TEST(LayerResult, AssessedUnlessUnknown) {
  const std::pair<status::Status, bool> cases[] = {
      {status::PASS, true}, {status::WARN, true}, {status::FAIL, true}, {status::UNKNOWN, false}};
  for (const auto& [s, assessed] : cases) {
    LayerResult r{.ID = layer::L3, .Status = s};
    EXPECT_EQ(r.Assessed(), assessed) << s.String();
  }
}

}  // namespace
}  // namespace lv::report
