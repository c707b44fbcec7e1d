/*
 * Tests that ValidateDocument accepts the JSON that Encode writes for the full fixture, reports
 * each schema problem with a fixed sentence, and refuses text that is not JSON at all. Edited
 * starts from that accepted document, parses it into a rapidjson value, applies one case's edit
 * through JSON pointers and writes it back, so each case differs from a valid document by known
 * changes. ProblemList is checked by random trials: lists are opened, filled and merged like a
 * stack of nested values, and what the root keeps must equal the first few of everything added in
 * sorted order, while Count covers all of it. A second trial checks that Past promises that adding
 * a problem with that start leaves the kept list unchanged.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <functional>
#include <random>

#include "adapter/render/json.h"
#include "adapter/render/json_fixture_test.h"
#include "adapter/render/json_read.h"

namespace lv::render {
namespace {

using Doc = rapidjson::Document;

// The fixture's document, edited as a generic value.
std::string Edited(const std::function<void(Doc&)>& edit) {
  // The result is dereferenced without a check, so the fixture must always encode.
  auto text = Encode(fixture::Full());
  Doc doc;
  // Parsing with an explicit size reads exactly the encoded bytes.
  doc.Parse(text->data(), text->size());
  edit(doc);
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  // Members added with AddMember are written after the existing ones, which is where the extra-key
  // cases put them.
  doc.Accept(w);
  return buf.GetString();
}

// Pointer::Set creates any missing objects along the path and replaces whatever value is already
// there.
void Set(Doc& d, const char* pointer, rapidjson::Value v) {
  rapidjson::Pointer(pointer).Set(d, v);
}
void SetText(Doc& d, const char* pointer, const char* text) {
  // Sets a string where Set would need a Value to be built first.
  rapidjson::Pointer(pointer).Set(d, text);
}

TEST(ValidateDocument, AcceptsWhatEncodeWrites) {
  auto doc = Encode(fixture::Full());
  ASSERT_TRUE(doc.has_value());
  auto valid = ValidateDocument(*doc);
  // gtest evaluates the streamed message only when the expectation fails, so error() is read only
  // when there is one.
  EXPECT_TRUE(valid.has_value()) << valid.error().Text();
}

// An empty want means the edited document must be accepted; several problems come back joined by
// newlines.
TEST(ValidateDocument, NamesEveryProblemSorted) {
  const struct {
    const char* name;
    std::function<void(Doc&)> edit;
    std::string want;
  } cases[] = {
      {"an extra root key", [](Doc& d) { d.AddMember("debug", true, d.GetAllocator()); },
       R"(the document carries "debug", which the schema does not declare - a field nobody declared is a field )"
       "nobody versioned"},
      {"a missing key", [](Doc& d) { rapidjson::Pointer("/run/platform/os").Erase(d); },
       R"(run.platform has no "os", which the schema declares)"},
      {"null where not allowed", [](Doc& d) { Set(d, "/run", rapidjson::Value()); },
       "run is null and the schema does not allow that"},
      {"null where allowed",
       [](Doc& d) { Set(d, "/layers/5/findings/0/trust_store/fix", rapidjson::Value()); }, ""},
      {"a null list item", [](Doc& d) { Set(d, "/layers/1/findings/0/name_resolution/addresses/0", {}); },
       "layers[1].findings[0].name_resolution.addresses[0] is null and the schema does not allow that"},
      {"another kind", [](Doc& d) { SetText(d, "/run/duration_ms", "5"); },
       "run.duration_ms is a string, the schema declares a number"},
      {"the wrong container", [](Doc& d) { Set(d, "/notes", rapidjson::Value(rapidjson::kObjectType)); },
       "notes is an object, the schema declares an array"},
      {"several problems in byte order",
       [](Doc& d) {
         // Four problems in one document: the expected text lists them in byte order, "layers" <
         // "the" < "tool" < "verdict", since 'l' < 't', 'h' < 'o' and 't' < 'v'.
         Set(d, "/verdict/exit_code", rapidjson::Value(true));
         Set(d, "/layers/4/findings/0/tls_handshake/chain/1/is_ca", rapidjson::Value(1));
         // "tool" is an object in the encoded fixture, so it can take an undeclared member.
         d["tool"].AddMember("zz", 1, d.GetAllocator());
         d.RemoveMember("notes");
       },
       "layers[4].findings[0].tls_handshake.chain[1].is_ca is a number, the schema declares a boolean\n"
       R"(the document has no "notes", which the schema declares)"
       "\n"
       R"(tool carries "zz", which the schema does not declare - a field nobody declared is a field nobody versioned)"
       "\nverdict.exit_code is a boolean, the schema declares a number"},
      {"a root that is not an object", [](Doc& d) { d.SetArray(); },
       "the document is an array, the schema declares an object"},
  };
  // Each case is checked on its own; the name only labels a failure.
  for (const auto& c : cases) {
    auto valid = ValidateDocument(Edited(c.edit));
    // Mapping success to "" lets one comparison cover both the accepted and the refused cases.
    EXPECT_EQ(valid.has_value() ? "" : valid.error().Text(), c.want) << c.name;
  }
}

TEST(ValidateDocument, RefusesWhatIsNotJSON) {
  // Empty text, a truncated object, two values in a row, a byte that cannot start a UTF-8 sequence
  // inside a string, and an unclosed nesting a hundred thousand levels deep.
  const std::string inputs[] = {"", "{\"a\":", "{} {}", "\"\xff\"", std::string(100000, '[')};
  for (const auto& in : inputs) {
    auto valid = ValidateDocument(in);
    // Only the first ten bytes go into the message, so the long input does not flood the log.
    ASSERT_FALSE(valid.has_value()) << in.substr(0, 10);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // the prefix.
    EXPECT_EQ(valid.error().Text().rfind("the document is not valid JSON: ", 0), 0u) << valid.error().Text();
  }
}

// Texts from few letters, so that many share a beginning and some repeat.
std::string Random(std::mt19937& rng) {
  // Brackets, a dot, a digit and a space make texts that look like the paths the validator
  // reports.
  static constexpr std::string_view kLetters = "ab[1]. ";
  // Lengths run from 1 to 6.
  std::string s(1 + rng() % 6, ' ');
  for (auto& c : s) c = kLetters[rng() % kLetters.size()];
  return s;
}

// Lists of problems merged into one another as the values holding them close: what is kept is
// always the first few of everything added, in byte order, and the count is of everything.
TEST(ProblemList, KeepsTheFirstInByteOrderOfEverythingMerged) {
  // A fixed seed makes every run draw the same sequence.
  std::mt19937 rng(7);
  // Keep limits of 0 and 1 test the edges, 5 a middle value, and kEveryProblem the largest limit.
  for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{5}, kEveryProblem}) {
    for (int round = 0; round < 200; ++round) {
      std::vector<std::string> all;
      std::vector<ProblemList> open;
      // open is used as a stack; its bottom element stands for the root and is never merged away.
      open.emplace_back(keep);
      for (int step = 0; step < 60; ++step) {
        // One draw in four opens a list, one in four closes the top one, and two in four add a
        // text.
        switch (rng() % 4) {
          case 0:
            open.emplace_back(keep);
            break;
          case 1:
            // A close with only the root open is skipped.
            if (open.size() > 1) {
              ProblemList done = std::move(open.back());
              open.pop_back();
              open.back().Merge(std::move(done));
            }
            break;
          default:
            all.push_back(Random(rng));
            open.back().Add(all.back());
        }
      }
      // Whatever is still open is closed, so every added text ends up merged into open[0].
      while (open.size() > 1) {
        ProblemList done = std::move(open.back());
        open.pop_back();
        open.back().Merge(std::move(done));
      }
      // Count counts every addition, including those beyond keep.
      EXPECT_EQ(open[0].Count(), all.size());
      std::sort(all.begin(), all.end());
      // Expected result: everything sorted, cut to keep; with keep 1 and adds "b", "a[", "a", it
      // is {"a"}.
      if (all.size() > keep) all.resize(keep);
      // First is called on an rvalue, so the list is given up in the process.
      EXPECT_EQ(std::move(open[0]).First(), all) << keep << " kept, round " << round;
    }
  }
}

// Past is a promise that any problem starting so would be let go: adding one changes nothing kept.
TEST(ProblemList, PastOnlyWhenNothingStartingSoCouldBeKept) {
  // A different seed from the merge test, so the two trials draw different texts.
  std::mt19937 rng(11);
  int past = 0;
  for (int round = 0; round < 2000; ++round) {
    // Up to 7 texts are added to a list that keeps 3, so the list is often full.
    ProblemList list(3);
    for (int i = rng() % 8; i > 0; --i) list.Add(Random(rng));
    std::string start = Random(rng);
    // Only rounds where Past holds are checked; the rest are skipped.
    if (!list.Past(start)) continue;
    ++past;
    // A copy is read because First consumes the list it is called on.
    std::vector<std::string> before = ProblemList(list).First();
    for (int i = 0; i < 20; ++i) {
      ProblemList more(list);
      // The added text starts with start and has 0 to 2 more letters, since the substring length
      // is rng() % 3.
      more.Add(start + Random(rng).substr(0, rng() % 3));
      EXPECT_EQ(std::move(more).First(), before) << start;
    }
  }
  // Past must be reached in more than 100 of the 2000 rounds.
  EXPECT_GT(past, 100);  // the case is reached often enough to mean something
}

}  // namespace
}  // namespace lv::render
