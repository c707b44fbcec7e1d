#include "core/report/vocabulary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lv::report {
namespace {

// Every table: distinct non-empty words, and a meaning for every word where the vocabulary has them.
template <class W>
void expectWellFormed(const char* name) {
  std::set<std::string_view> seen;
  for (const auto& e : W::Entries()) {
    SCOPED_TRACE(std::string(name) + " " + std::string(e.word));
    EXPECT_FALSE(e.word.empty());
    EXPECT_TRUE(seen.insert(e.word).second) << "repeated word";
    W w{std::string(e.word)};
    EXPECT_TRUE(w.Valid());
    EXPECT_EQ(w.String(), e.word);
    if constexpr (requires { w.Meaning(); }) {
      EXPECT_FALSE(w.Meaning().empty());
    }
  }
}

TEST(Vocabulary, TablesAreWellFormed) {
  expectWellFormed<FindingKind>("FindingKind");
  expectWellFormed<Source>("Source");
  expectWellFormed<ResolutionView>("ResolutionView");
  expectWellFormed<NoAnswer>("NoAnswer");
  expectWellFormed<Divergence>("Divergence");
  expectWellFormed<ConnectOutcome>("ConnectOutcome");
  expectWellFormed<TrustFailure>("TrustFailure");
  expectWellFormed<StoreForm>("StoreForm");
  expectWellFormed<AnchorHolding>("AnchorHolding");
  expectWellFormed<NoteKind>("NoteKind");
  expectWellFormed<PrivilegeLevel>("PrivilegeLevel");
}

template <class W>
void expectOutside(std::string word) {
  W w{word};
  EXPECT_FALSE(w.Valid()) << word;
  EXPECT_EQ(w.String(), word);
  if constexpr (requires { w.Meaning(); }) {
    EXPECT_EQ(w.Meaning(), "") << word;
  }
}

TEST(Vocabulary, WordsOutsideTheTable) {
  // Case, trailing space, a word of a neighbouring vocabulary and the empty word are all outside.
  expectOutside<FindingKind>("Trust_Store");
  expectOutside<Divergence>("agree ");
  expectOutside<NoteKind>("skipped_budget");
  expectOutside<TrustFailure>("revoked");
  expectOutside<Source>("");
  expectOutside<PrivilegeLevel>("admin");
  expectOutside<ConnectOutcome>("closed");
}

TEST(Vocabulary, FindingKindsInTableOrder) {
  auto all = AllFindingKinds();
  ASSERT_EQ(all.size(), FindingKind::Entries().size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].String(), FindingKind::Entries()[i].word);
  EXPECT_EQ(all.front(), KindEnvironmentVariable);
  EXPECT_EQ(all.back(), KindProxyChallenge);
}

TEST(Vocabulary, ConnectOutcomeReached) {
  const std::pair<ConnectOutcome, bool> cases[] = {
      {OutcomeConnected, true},     {OutcomeRefused, true},     {OutcomeTimeout, true},
      {OutcomeReset, true},         {OutcomeUnreachable, true}, {OutcomeRefusedByRule, false},
      {OutcomeNotAttempted, false},
  };
  for (const auto& [outcome, reached] : cases) EXPECT_EQ(outcome.Reached(), reached) << outcome.String();
}

TEST(Vocabulary, Tristate) {
  const struct {
    std::uint8_t v;
    bool valid, determined;
  } cases[] = {{0, true, false}, {1, true, true}, {2, true, true}, {3, false, false}, {255, false, false}};
  for (const auto& c : cases) {
    Tristate t(c.v);
    EXPECT_EQ(t.Valid(), c.valid) << int(c.v);
    EXPECT_EQ(t.Determined(), c.determined) << int(c.v);
  }
}

}  // namespace
}  // namespace lv::report
