/*
 * Checks the encoder two ways: whole documents against the reviewed golden files byte for byte,
 * and single keys after one change to a fresh full fixture, read back through a JSON Pointer with
 * rapidjson. Every changed document must also pass ValidateDocument, so a null or presence rule
 * the encoder follows stays inside the declared schema. A last test looks at the raw bytes for
 * escaping and the closing newline.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "adapter/render/json.h"
#include "adapter/render/json_fixture_test.h"
#include "adapter/terminal/fixture_test.h"
#include "lv/source_dir.h"

namespace lv::render {
namespace {

using report::Report;

std::string Encoded(const Report& r) {
  auto doc = Encode(r);
  // A failed Encode fails the test here but still returns an empty text, so the caller's
  // comparison runs and shows what was expected.
  EXPECT_TRUE(doc.has_value());
  return doc.value_or("");
}

// The value at a JSON Pointer, written compactly by the reader's own writer.
std::string At(const std::string& document, const char* pointer) {
  rapidjson::Document doc;
  doc.Parse(document.data(), document.size());
  // The two markers tell a broken document and a missing key apart from a JSON null, which comes
  // back as the text null.
  if (doc.HasParseError()) return "<not JSON>";
  const rapidjson::Value* v = rapidjson::Pointer(pointer).Get(doc);
  if (v == nullptr) return "<missing>";
  // Written compactly, so expected values carry no white space, whatever spacing the encoder used.
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  v->Accept(w);
  return buf.GetString();
}

// Reaches into the fixture's shape without checks: layer 4's first finding must hold a handshake,
// and layer 2's third finding a PAC script, or these dereference an empty optional.
report::TLSHandshake& Handshake(Report& r) {
  return *(*r.layers[4].findings)[0].tls_handshake;
}
report::PACScript& Pac(Report& r) {
  return *(*r.layers[2].findings)[2].pac_script;
}

// Our own fixture, with every field of every body filled, and the terminal page's fixture, so
// the saved form of the report the page shows is reviewed too.
TEST(Encode, MatchesTheReviewedDocuments) {
  const struct {
    Report report;
    const char* golden;
  } cases[] = {
      {fixture::Full(), "json_report_golden.json"},
      {terminal::fixture::Full(), "json_page_fixture_golden.json"},
  };
  for (const auto& c : cases) {
    // Read in binary so the bytes, line endings included, compare exactly with what Encode
    // returns.
    std::ifstream golden(std::string(LV_SOURCE_DIR "/src/adapter/render/") + c.golden, std::ios::binary);
    ASSERT_TRUE(golden) << c.golden << " is missing";
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(Encoded(c.report), want.str()) << c.golden;
  }
}

// One presence rule: change edits a fresh fixture, pointer names the key it affects, and want is
// that value as compact JSON.
struct Case {
  const char* name;
  std::function<void(Report&)> change;
  const char* pointer;
  std::string want;
};

TEST(Encode, FollowsTheNullAndPresenceRules) {
  const std::string tls = "/layers/4/findings/0/tls_handshake";
  const Case cases[] = {
      {"handshake not completed hides what it negotiated",
       [](Report& r) {
         // With completed false, the Completed guard nulls version through chain, and
         // chain_complete too; not_completed and matches_first_address have no guard and are
         // written as held.
         Handshake(r).completed = false;
         Handshake(r).not_completed = "reset";
         Handshake(r).matches_first_address = false;
       },
       "/layers/4/findings/0/tls_handshake",
       R"({"address":"192.0.2.1","port":443,"completed":false,"not_completed":"reset","version":null,)"
       R"("cipher_suite":null,"cipher_suite_name":null,"server_name":null,"alpn":null,)"
       R"("client_certificate_requested":null,"leaf_fingerprint_sha256":null,"chain_complete":null,)"
       R"("matches_first_address":false,"name_covered":true,"chain":null})"},
      {"cipher suite 0 is a number", [](Report& r) { Handshake(r).cipher_suite = 0; },
       "/layers/4/findings/0/tls_handshake/cipher_suite", "0"},
      {"no chain leaves chain_complete null", [](Report& r) { Handshake(r).chain.reset(); },
       "/layers/4/findings/0/tls_handshake/chain_complete", "null"},
      {"absent selected_by is an empty list",
       [](Report& r) { (*r.layers[5].findings)[0].trust_store->selected_by.reset(); },
       "/layers/5/findings/0/trust_store/selected_by", "[]"},
      {"absent asked is null", [](Report& r) { Pac(r).asked.reset(); },
       "/layers/2/findings/2/pac_script/asked", "null"},
      {"empty asked is an empty list", [](Report& r) { Pac(r).asked.emplace(); },
       "/layers/2/findings/2/pac_script/asked", "[]"},
      {"absent findings are null", [](Report& r) { r.layers[3].findings.reset(); }, "/layers/3/findings",
       "null"},
      {"empty findings are an empty list", [](Report& r) { r.layers[3].findings.emplace(); },
       "/layers/3/findings", "[]"},
      {"a byte that is not UTF-8 is spelled out", [](Report& r) { r.run.target = "a\xff\xc3(b\n"; },
       "/run/target", R"("a\\xff\\xc3(b\n")"},
      {"a note without layer, field and reason",
       [](Report& r) {
         // The empty layer, field and reason are OptionalKeys, so each is written as null beside
         // the filled detail.
         r.notes = {{report::kNoteDegraded, {}, "", {}, "d"}};
       },
       "/notes/0", R"({"kind":"degraded","layer":null,"field":null,"reason":null,"detail":"d"})"},
      {"a verdict without a deciding layer", [](Report& r) { r.verdict.layer = {}; }, "/verdict/layer",
       "null"},
      {"an unset variable has no value",
       [](Report& r) { (*r.layers[0].findings)[0].environment_variable->set = false; },
       "/layers/0/findings/0/environment_variable/value", "null"},
      {"a set empty variable has an empty value",
       [](Report& r) { (*r.layers[0].findings)[0].environment_variable->value = ""; },
       "/layers/0/findings/0/environment_variable/value", R"("")"},
      {"container not determined",
       [](Report& r) { r.run.platform.container = report::kTristateUndetermined; }, "/run/platform/container",
       "null"},
      {"whole seconds carry no fraction",
       [](Report& r) { r.run.started_at = fixture::sys_days{fixture::year{2025} / 1 / 31}; },
       "/run/started_at", R"("2025-01-31T00:00:00Z")"},
      {"nanoseconds keep nine digits", [](Report& r) { r.run.started_at += std::chrono::nanoseconds(3); },
       "/run/started_at", R"("2025-01-31T09:05:00.120000003Z")"},
      {"half a millisecond rounds up", [](Report& r) { r.run.duration = std::chrono::microseconds(2500); },
       "/run/duration_ms", "3"},
      {"just under half rounds down", [](Report& r) { r.run.duration = std::chrono::nanoseconds(2499999); },
       "/run/duration_ms", "2"},
      {"a stray body of another kind is null",
       [](Report& r) {
         (*r.layers[3].findings)[0].environment_variable =
             report::EnvironmentVariable{.name = "X", .set = true};
       },
       "/layers/3/findings/0/environment_variable", "null"},
      {"the kind's own body is still written beside a stray one",
       [](Report& r) {
         (*r.layers[3].findings)[0].environment_variable =
             report::EnvironmentVariable{.name = "X", .set = true};
       },
       "/layers/3/findings/0/tcp_connect/port", "443"},
      {"a body its kind does not name is null",
       [](Report& r) { (*r.layers[3].findings)[0].kind = report::kKindTlsHandshake; },
       "/layers/3/findings/0/tcp_connect", "null"},
      {"a layer outside the registry has an empty name", [](Report& r) { r.layers[0].id = layer::ID("L9"); },
       "/layers/0/name", R"("")"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh fixture, so no change carries into the next.
    Report r = fixture::Full();
    c.change(r);
    std::string doc = Encoded(r);
    EXPECT_EQ(At(doc, c.pointer), c.want) << c.name;
    // Whatever the rule made null or empty, the document must still keep the schema.
    auto valid = ValidateDocument(doc);
    EXPECT_TRUE(valid.has_value()) << c.name << ": " << (valid ? "" : valid.error().Text());
  }
}

TEST(Encode, EscapesMarkupAndLineSeparatorsInTheBytes) {
  Report r = fixture::Full();
  r.verdict.sentence = "<b>&</b>\u2028\u2029";
  std::string doc = Encoded(r);
  // The raw bytes are searched, so this also pins the space after the colon in the written key.
  EXPECT_NE(doc.find(R"("sentence": "\u003cb\u003e\u0026\u003c/b\u003e\u2028\u2029")"), std::string::npos);
  // Exactly one newline closes the document: the last byte is one, and the byte before it is not.
  EXPECT_EQ(doc.back(), '\n');
  EXPECT_NE(doc[doc.size() - 2], '\n');
}

}  // namespace
}  // namespace lv::render
