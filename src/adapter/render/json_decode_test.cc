#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "adapter/render/json.h"
#include "adapter/render/json_fixture_test.h"
#include "adapter/render/json_read.h"
#include "adapter/terminal/fixture_test.h"
#include "adapter/terminal/terminal.h"
#include "core/jsontext/parse.h"
#include "core/report/verdict.h"
#include "lv/source_dir.h"

namespace lv::render {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(std::string(LV_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Golden(const char* name) {
  return Slurp(std::string("src/adapter/render/") + name);
}

// The encoder's fixture made into a report that keeps every rule: every body filled, every list.
report::Report Sound() {
  report::Report r = fixture::Full();
  (*r.layers[5].findings)[0].trust_store->defers_to.reset();
  r.verdict = report::Assess(r.layers);
  return r;
}

std::string SoundDocument() {
  return Encode(Sound()).value_or("");
}

// The sound document with one piece of text replaced.
std::string WithReplaced(std::string_view from, std::string_view to, std::string doc = SoundDocument()) {
  auto at = doc.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) doc.replace(at, from.size(), to);
  return doc;
}

std::string Refusal(std::string_view doc) {
  auto r = Decode(doc);
  return r ? "<read>" : r.error().Text();
}

// The reviewed fixtures carry every field and attachment but do not keep every report rule, so
// they are read without the rules: what matters here is that nothing is lost on the way back.
report::Report ReadWithoutRules(const std::string& doc) {
  auto parsed = jsontext::Parse(doc);
  EXPECT_TRUE(parsed);
  ReadReport read = ReportFrom(parsed->value);
  EXPECT_TRUE(read.wrong_kinds.empty() && read.bad_values.empty());
  return read.report;
}

TEST(Decode, ReadsTheReviewedDocumentsBackToTheSameBytesAndPage) {
  for (const char* name : {"json_report_golden.json", "json_page_fixture_golden.json"}) {
    std::string doc = Golden(name);
    EXPECT_EQ(Encode(ReadWithoutRules(doc)).value_or(""), doc) << name;
  }
  std::string doc = SoundDocument();
  auto read = Decode(doc);
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(Encode(*read).value_or(""), doc);

  report::Report r = ReadWithoutRules(Golden("json_page_fixture_golden.json"));
  for (auto [file, t] :
       {std::pair{"page_plain.txt", terminal::Terminal{}},
        std::pair{"page_color_unicode.txt", terminal::Terminal{.color = terminal::ColorMode::kANSI,
                                            .glyph = terminal::GlyphMode::kUnicode}}}) {
    EXPECT_EQ(t.Page(r), Slurp(std::string("src/adapter/terminal/testdata/") + file)) << file;
  }
}

TEST(Decode, AcceptsWhatDiffersOnlyInSpelling) {
  std::string doc = SoundDocument();
  EXPECT_EQ(Refusal("\xEF\xBB\xBF" + doc), "<read>");
  // A raw "<", keys in another order, other white space: texts compare by value.
  EXPECT_EQ(Refusal(WithReplaced("\\u003cstore\\u003e\",", "<store>\",")), "<read>");
  std::string reordered = WithReplaced("\"name\": \"linkvetter\",\n    \"version\": \"0.3.0\"",
                                       "\"version\":\"0.3.0\",\t\"name\":\"linkvetter\"");
  EXPECT_EQ(Refusal(reordered), "<read>");
}

TEST(Decode, RefusesWithOneSentencePerStep) {
  std::string doc = SoundDocument();
  const struct {
    std::string doc;
    std::string want;  // the whole refusal, or its beginning when it ends in "..."
  } cases[] = {
      // clang-format off
      {std::string("\xFF\xFE{\0\"\0", 6),
       "it is UTF-16 text, and linkvetter writes UTF-8. Windows PowerShell 5.1 writes UTF-16 when output is redirected with >, so save the report with --out instead"},
      {std::string("\xFE\xFF\0{\0\"", 6),
       "it is UTF-16 text, and linkvetter writes UTF-8. Windows PowerShell 5.1 writes UTF-16 when output is redirected with >, so save the report with --out instead"},
      {" \n\t ", "it is empty"},
      {"", "it is empty"},
      {"{\"a\": \"\xff\"}", "it is not UTF-8 text, and every report linkvetter writes is"},
      {"linkvetter 0.3.0   https://example.org/\n",
       "it is not JSON. Save a report with --json, or with --format json"},
      {doc.substr(0, doc.size() / 2), "it is not JSON. Save a report with --json, or with --format json"},
      {"[1, 2]", "it is JSON but not an object, and a report is one"},
      {"{\"tool\": {}}",
       "it carries no schema_version, so nothing in it says it is a report linkvetter wrote"},
      {"{\"schema_version\": 2.5}",
       "it carries no schema_version, so nothing in it says it is a report linkvetter wrote"},
      {WithReplaced("\"schema_version\": \"2.5\"", "\"schema_version\": \"2.4\""),
       "it was written with report schema \"2.4\" and this linkvetter writes \"2.5\". Write it again with the linkvetter that saved it - its tool.version names which one"},
      {WithReplaced("\"budget_exceeded\": false\n", "\"budget_exceeded\": false, \"debug\": 1\n"),
       "it does not have the shape of a report of schema 2.5:\nrun carries \"debug\", which the schema does not declare - a field nobody declared is a field nobody versioned"},
      {WithReplaced("    \"redacted\": false,\n", ""),
       "it does not have the shape of a report of schema 2.5:\nrun has no \"redacted\", which the schema declares"},
      {WithReplaced("\"port\": 443", "\"port\": 443.5"),
       "it holds a value of the wrong kind for a report: layers[3].findings[0].tcp_connect.port is 443.5, which is not a whole number that fits there"},
      {WithReplaced("\"cipher_suite\": 4865", "\"cipher_suite\": 70000"),
       "it holds a value of the wrong kind for a report: layers[4].findings[0].tls_handshake.cipher_suite is 70000, which is not a whole number that fits there"},
      {WithReplaced("\"duration_ms\": 2,", "\"duration_ms\": -1,"),
       "it holds values that are not what they claim to be:\nrun.duration_ms is -1, which is not a length of time a run can take"},
      {WithReplaced("\"started_at\": \"2025-01-31T09:05:00.12Z\"", "\"started_at\": \"yesterday\""),
       "it holds values that are not what they claim to be:\nrun.started_at is not a time: \"yesterday\""},
      {WithReplaced("\"not_after\": \"2026-03-01T00:00:00Z\"", "\"not_after\": \"2026-02-30T00:00:00Z\""),
       "it holds values that are not what they claim to be:\nlayers[4].findings[0].tls_handshake.chain[0].not_after is not a time: \"2026-02-30T00:00:00Z\""},
      {WithReplaced("\"status\": \"FAIL\",\n      \"reason\": null,\n      \"detail\": \"curl",
                    "\"status\": \"PASS\",\n      \"reason\": null,\n      \"detail\": \"curl"),
       "it breaks the rules every report keeps:\n..."},
      {WithReplaced("\"duration_ms\": 2,", "\"duration_ms\": 2.0,"),
       "run.duration_ms holds a value linkvetter would write differently, so it is not a document linkvetter wrote"},
      {WithReplaced("\"name\": \"Trust matrix\"", "\"name\": \"Trust\""),
       "layers[5].name holds a value linkvetter would write differently, so it is not a document linkvetter wrote"},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::string got = Refusal(c.doc);
    if (c.want.ends_with("...")) {
      EXPECT_TRUE(got.starts_with(c.want.substr(0, c.want.size() - 3))) << got;
      EXPECT_GT(got.size(), c.want.size()) << got;
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(Decode, ShowsFiveProblemsAndCountsTheRest) {
  std::string doc =
      WithReplaced("{\n", "{\"x1\": 1, \"x2\": 1, \"x3\": 1, \"x4\": 1, \"x5\": 1, \"x6\": 1, \"x7\": 1,\n");
  std::string got = Refusal(doc);
  EXPECT_TRUE(got.ends_with("\nand 2 more")) << got;
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 6) << got;
}

// Problems are kept only while they can still be among the five shown, so the shown ones must be
// the first in byte order ("notes[1000]" before "notes[1]") however many there are and wherever they
// stand, and the count must still cover every one.
TEST(Decode, ShowsTheFirstFiveInByteOrderOfMany) {
  std::string items = "[]";
  for (int i = 1; i < 3000; ++i) items += ", []";
  std::string doc = WithReplaced("\"notes\": [", "\"zz\": 1, \"notes\": [" + items + ", ");
  const std::string shape = "it does not have the shape of a report of schema 2.5:\n";
  const std::string item = " is an array, the schema declares an object\n";
  std::string got = Refusal(doc);
  EXPECT_EQ(got, shape + "notes[0]" + item + "notes[1000]" + item + "notes[1001]" + item + "notes[1002]" +
                     item + "notes[1003]" + item + "and 2996 more");
  // The same five as every problem listed and cut afterwards.
  auto every = ValidateDocument(doc);
  ASSERT_FALSE(every);
  EXPECT_EQ(got, shape + FewOf(every.error().Text()));
  EXPECT_EQ(ValidateValue(jsontext::Parse(doc)->value).error().Text(), every.error().Text());
}

// The problems shown are cut from the first five of every problem, however the problems nest and
// repeat: those let go unwritten along the way (past the first five of some list on their way
// out) must never be ones that would have been shown.
TEST(Decode, ShowsTheSameFiveAsEveryProblemListedWhateverTheyNest) {
  std::string empties, mixed;
  for (int i = 0; i < 1200; ++i) empties += i == 0 ? "{}" : ", {}";
  for (int i = 0; i < 300; ++i)
    mixed += R"({"kind": 1, "zz": [1], "detail": null}, [], null, 7, "t", {"a": {}}, )";
  const std::string docs[] = {
      WithReplaced("\"notes\": [", "\"notes\": [" + empties + ", "),
      WithReplaced("\"notes\": [", "\"aa\": 1, \"notes\": [" + mixed),
      // A value with many problems, then the one that replaces it with fewer, and the other way.
      WithReplaced("{\n", "{\"notes\": [" + empties + "], \"zz\": 1,\n"),
      WithReplaced("\"notes\": [", "\"notes\": [" + mixed + "1], \"zz\": 0, \"notes\": [" + empties + ", "),
      WithReplaced("\"notes\": [", "\"notes\": [{}], \"notes\": [" + mixed),
      // Problems deep in the layers as well as after them.
      WithReplaced("\"port\": 443", "\"port\": \"443\", \"x\": {}, \"port\": null, \"y\": 1",
                   WithReplaced("\"notes\": [", "\"notes\": [" + mixed)),
  };
  for (const auto& doc : docs) {
    auto every = ValidateDocument(doc);
    ASSERT_FALSE(every);
    EXPECT_EQ(Refusal(doc),
              "it does not have the shape of a report of schema 2.5:\n" + FewOf(every.error().Text()));
  }
}

// A repeated name counts once, its last value standing: the problems of a value read before it
// are let go, even those already counted among the first five.
TEST(Decode, ChecksOnlyTheLastOfARepeatedName) {
  std::string run_earlier = WithReplaced("{\n", "{\"run\": [], \"zz\": 1,\n");
  EXPECT_EQ(
      Refusal(run_earlier),
      "it does not have the shape of a report of schema 2.5:\nthe document carries \"zz\", which the schema does not declare - a field nobody declared is a field nobody versioned");
  std::string run_later = WithReplaced("\"notes\": [", "\"run\": {\"a\": 1}, \"notes\": [");
  std::string got = Refusal(run_later);
  EXPECT_TRUE(got.starts_with("it does not have the shape of a report of schema 2.5:\nrun carries \"a\""))
      << got;
  EXPECT_TRUE(got.ends_with("\nand 3 more")) << got;
  EXPECT_EQ(got, "it does not have the shape of a report of schema 2.5:\n" +
                     FewOf(ValidateDocument(run_later).error().Text()));
}

TEST(Decode, ReadsTimesAsRFC3339) {
  std::int64_t s = 0, ns = 0;
  EXPECT_TRUE(ParseTime("2025-01-31T09:05:00.25Z", s, ns));
  EXPECT_EQ(s, 1738314300);
  EXPECT_EQ(ns, 250000000);
  EXPECT_TRUE(ParseTime("2025-01-31T10:05:00+01:00", s, ns));
  EXPECT_EQ(s, 1738314300);
  EXPECT_TRUE(ParseTime("9999-12-31T23:59:59Z", s, ns));  // certificates may say so
  std::chrono::system_clock::time_point t;
  EXPECT_FALSE(ParseTime("9999-12-31T23:59:59Z", t));  // a run cannot have started then
  for (const char* bad :
       {"2025-01-31 09:05:00Z", "2025-01-31T09:05:00", "2025-13-01T00:00:00Z", "2025-01-31T24:00:00Z",
        "2025-01-31T09:05:00.Z", "2025-01-31T09:05:00.1234567890Z", "2025-01-31T09:05:00+1:00"}) {
    EXPECT_FALSE(ParseTime(bad, s, ns)) << bad;
  }
}

}  // namespace
}  // namespace lv::render
