/*
 * Tests the toolkit through its public calls: the registry's lookups, the ordering of checks, the
 * exact text Marshal writes for a small outcome, the error ReadRequest gives for each kind of
 * malformed request, and a request it accepts.
 */
#include <gtest/gtest.h>

#include "core/jsontext/parse.h"
#include "tool/toolkit/data.h"
#include "tool/toolkit/document.h"
#include "tool/toolkit/outcome.h"
#include "tool/toolkit/registry.h"
#include "tool/toolkit/request.h"

namespace lv::toolkit {
namespace {

TEST(Registry, FourToolsWithTheirInputs) {
  ASSERT_EQ(All().size(), 4u);
  // FileSwitch counts from 0, so noproxy's address input, second in its list, gets "address-file".
  const Tool* np = Find("noproxy");
  ASSERT_NE(np, nullptr);
  EXPECT_EQ(np->FileSwitch(0), "file");
  EXPECT_EQ(np->FileSwitch(1), "address-file");
  // 256 KiB for the certificates input.
  EXPECT_EQ(Find("cert")->inputs[0].max_bytes, 262144);
  EXPECT_EQ(Find("Cert"), nullptr);
}

TEST(SortChecks, StatusFirstThenTheToolsOrderThenAsProduced) {
  // Ranks as (status, position in kOrder, 3 when absent): b (0,2), c (1,0), a (3,1), x and y
  // (3,3), z (4,3) since ODD is no known status; x stays ahead of y because the sort is stable.
  std::vector<Check> checks{{"a", status::kPass, ""},  {"b", status::kFail, ""},
                            {"c", status::kWarn, ""},  {"x", status::kPass, "1"},
                            {"y", status::kPass, "2"}, {"z", status::Status("ODD"), ""}};
  constexpr std::string_view kOrder[] = {"c", "a", "b"};
  SortChecks(checks, kOrder);
  std::vector<std::string> ids;
  for (const auto& c : checks) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a", "x", "y", "z"}));
}

TEST(Document, KeysInOrderAbsentMembersLeftOutAndNullsForEmptyNotes) {
  Outcome o;
  o.data = data::Object().Set("form", data::Str("pem")).Set("list", data::Array()).Take();
  // The first field has empty note and status, so both come out null; the code block has no
  // language or body and gets empty strings instead of nulls.
  o.view = {Block{.kind = "fields",
                  .title = "Input",
                  .fields = {{"Read as", "<PEM>", "", status::Status()}, {"Chain", "1", "n", status::kPass}}},
            Block{.kind = "code", .title = "Header"},
            Block{.kind = "text", .title = "Payload", .body = "b & c"}};
  // Notes and checks are left empty and still come out as empty arrays.
  std::string doc = Marshal("0.3.0", "2025-01-31T09:05:00Z", "cert", o);
  EXPECT_EQ(doc, R"({
  "schema_version": "1.0",
  "program": {
    "name": "linkvetter",
    "version": "0.3.0"
  },
  "tool": "cert",
  "evaluated_at": "2025-01-31T09:05:00Z",
  "notes": [],
  "checks": [],
  "data": {
    "form": "pem",
    "list": []
  },
  "view": [
    {
      "kind": "fields",
      "title": "Input",
      "fields": [
        {
          "label": "Read as",
          "value": "<PEM>",
          "note": null,
          "status": null
        },
        {
          "label": "Chain",
          "value": "1",
          "note": "n",
          "status": "PASS"
        }
      ]
    },
    {
      "kind": "code",
      "title": "Header",
      "language": "",
      "body": ""
    },
    {
      "kind": "text",
      "title": "Payload",
      "body": "b & c"
    }
  ]
}
)");
  // The output must also parse back as JSON.
  EXPECT_TRUE(jsontext::Parse(doc).has_value());
}

TEST(ReadRequest, RefusesEachWayADocumentCanBeWrong) {
  const Tool& cert = *Find("cert");
  // Each case trips one check, and the expected text shows the "the request: " prefix on every
  // error. With zz and aa both unknown, aa is reported because names are sorted first; {} and two
  // given ways report their counts.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"text":"a"}},"x":1})",
       "the request: the document does not have the shape of the contract: unknown field \"x\""},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"text":"a"},"certificates":{}}})",
       "the request: the document carries the name \"certificates\" twice (at \"/inputs\")"},
      {R"({"schema_version":"1.1","tool":"cert","inputs":{}})",
       "the request: the request has schema_version \"1.1\", and this program reads \"1.0\""},
      {R"({"schema_version":"1.0","tool":"jwt","inputs":{}})",
       "the request: the request is for the tool \"jwt\", and this is cert"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"zz":{"text":""},"aa":{"text":""}}})",
       "the request: the request gives \"aa\", which cert does not take"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{}})",
       "the request: the request gives no \"certificates\", which cert needs"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"text":"a","path":"b"}}})",
       "the request: the request gives \"certificates\" 2 ways - give it as exactly one of text, base64 and path"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{}}})",
       "the request: the request gives \"certificates\" 0 ways - give it as exactly one of text, base64 and path"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"path":""}}})",
       "the request: the request gives \"certificates\" as an empty path"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"base64":"Zg"}}})",
       "the request: the request gives \"certificates\" as base64 that is not standard base64"},
      {R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"base64":"Zh=="}}})",
       "the request: the request gives \"certificates\" as base64 that is not standard base64"},
      {R"({"schema_version":"1.0",)", "the request: the document ends before its JSON value does at byte 24"},
      {R"([1])",
       "the request: the document does not have the shape of the contract: the document is an array, and it has to be an object"},
  };
  // Every case must fail, and with exactly the expected text.
  for (auto [doc, want] : cases) {
    auto r = ReadRequest(doc, cert);
    ASSERT_FALSE(r.has_value()) << doc;
    EXPECT_EQ(r.error().Text(), want);
  }
}

TEST(ReadRequest, TakesEachWay) {
  const Tool& np = *Find("noproxy");
  // Member order in the document does not matter, and base64 with a line feed inside it still
  // decodes.
  auto r = ReadRequest(
      R"({"tool":"noproxy","schema_version":"1.0","inputs":{"address":{"base64":"Zm9v\nYmFy"},"list":{"path":"l"}}})",
      np);
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  // A base64 input lands in bytes, a path input in path.
  EXPECT_EQ(r->inputs["address"].bytes, "foobar");
  EXPECT_EQ(r->inputs["list"].path, "l");
}

}  // namespace
}  // namespace lv::toolkit
