/*
 * Checks several rules of the report vocabularies. Each table must be well formed. A word outside
 * its table must be kept as written but read as invalid, with no meaning. AllFindingKinds must
 * follow table order, Reached must be false for just the two never-sent outcomes, and the test
 * pins where Tristate draws its valid and determined lines.
 */
#include "core/report/vocabulary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lv::report {
namespace {

// Every table: distinct non-empty words, and a meaning for every word where the vocabulary has them.
template <class W>
void ExpectWellFormed(const char* name) {
  // Words seen so far. The second copy of a word fails to insert, which flags a repeated word.
  std::set<std::string_view> seen;
  for (const auto& e : W::Entries()) {
    SCOPED_TRACE(std::string(name) + " " + std::string(e.word));
    EXPECT_FALSE(e.word.empty());
    EXPECT_TRUE(seen.insert(e.word).second) << "repeated word";
    // Round trip: building the word type from a table entry must give a valid word that prints
    // back unchanged.
    W w{std::string(e.word)};
    EXPECT_TRUE(w.Valid());
    EXPECT_EQ(w.String(), e.word);
    // The meaning check compiles only for types that expose Meaning, so a vocabulary declared
    // without meanings skips it.
    if constexpr (requires { w.Meaning(); }) {
      EXPECT_FALSE(w.Meaning().empty());
    }
  }
}

TEST(Vocabulary, TablesAreWellFormed) {
  ExpectWellFormed<FindingKind>("FindingKind");
  ExpectWellFormed<Source>("Source");
  ExpectWellFormed<ResolutionView>("ResolutionView");
  ExpectWellFormed<NoAnswer>("NoAnswer");
  ExpectWellFormed<Divergence>("Divergence");
  ExpectWellFormed<ConnectOutcome>("ConnectOutcome");
  ExpectWellFormed<TrustFailure>("TrustFailure");
  ExpectWellFormed<StoreForm>("StoreForm");
  ExpectWellFormed<AnchorHolding>("AnchorHolding");
  ExpectWellFormed<NoteKind>("NoteKind");
  ExpectWellFormed<PrivilegeLevel>("PrivilegeLevel");
}

// Builds a word type from text not in its table. The type must keep the text but not claim it is
// valid, and any meaning must be empty.
template <class W>
void ExpectOutside(std::string word) {
  W w{word};
  EXPECT_FALSE(w.Valid()) << word;
  EXPECT_EQ(w.String(), word);
  if constexpr (requires { w.Meaning(); }) {
    EXPECT_EQ(w.Meaning(), "") << word;
  }
}

TEST(Vocabulary, WordsOutsideTheTable) {
  // Case, trailing space, a word of a neighbouring vocabulary and the empty word are all outside.
  ExpectOutside<FindingKind>("Trust_Store");
  ExpectOutside<Divergence>("agree ");
  ExpectOutside<NoteKind>("skipped_budget");
  ExpectOutside<TrustFailure>("revoked");
  ExpectOutside<Source>("");
  ExpectOutside<PrivilegeLevel>("admin");
  ExpectOutside<ConnectOutcome>("closed");
}

// AllFindingKinds must match kFindingKinds in size and order, entry for entry.
TEST(Vocabulary, FindingKindsInTableOrder) {
  auto all = AllFindingKinds();
  ASSERT_EQ(all.size(), FindingKind::Entries().size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].String(), FindingKind::Entries()[i].word);
  EXPECT_EQ(all.front(), kKindEnvironmentVariable);
  EXPECT_EQ(all.back(), kKindProxyChallenge);
}

TEST(Vocabulary, ConnectOutcomeReached) {
  const std::pair<ConnectOutcome, bool> cases[] = {
      {kOutcomeConnected, true},     {kOutcomeRefused, true},     {kOutcomeTimeout, true},
      {kOutcomeReset, true},         {kOutcomeUnreachable, true}, {kOutcomeRefusedByRule, false},
      {kOutcomeNotAttempted, false},
  };
  for (const auto& [outcome, reached] : cases) EXPECT_EQ(outcome.Reached(), reached) << outcome.String();
}

// 0 is valid but undetermined, 1 and 2 are determined, and 3 and 255 show that any byte above 2 is
// both invalid and undetermined.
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
