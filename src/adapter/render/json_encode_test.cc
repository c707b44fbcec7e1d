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

std::string encoded(const Report& r) {
  auto doc = Encode(r);
  EXPECT_TRUE(doc.has_value());
  return doc.value_or("");
}

// The value at a JSON Pointer, written compactly by the reader's own writer.
std::string at(const std::string& document, const char* pointer) {
  rapidjson::Document doc;
  doc.Parse(document.data(), document.size());
  if (doc.HasParseError()) return "<not JSON>";
  const rapidjson::Value* v = rapidjson::Pointer(pointer).Get(doc);
  if (v == nullptr) return "<missing>";
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  v->Accept(w);
  return buf.GetString();
}

report::TLSHandshake& handshake(Report& r) {
  return *(*r.Layers[4].Findings)[0].TLSHandshake;
}
report::PACScript& pac(Report& r) {
  return *(*r.Layers[2].Findings)[2].PACScript;
}

// Our own fixture, with every field of every body filled, and the terminal page's fixture, so
// the saved form of the report the page shows is reviewed too.
TEST(Encode, MatchesTheReviewedDocuments) {
  const struct {
    Report report;
    const char* golden;
  } cases[] = {
      {fixture::full(), "json_report_golden.json"},
      {terminal::fixture::Full(), "json_page_fixture_golden.json"},
  };
  for (const auto& c : cases) {
    std::ifstream golden(std::string(LV_SOURCE_DIR "/src/adapter/render/") + c.golden, std::ios::binary);
    ASSERT_TRUE(golden) << c.golden << " is missing";
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(encoded(c.report), want.str()) << c.golden;
  }
}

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
         handshake(r).Completed = false;
         handshake(r).NotCompleted = "reset";
         handshake(r).MatchesFirstAddress = false;
       },
       "/layers/4/findings/0/tls_handshake",
       R"({"address":"192.0.2.1","port":443,"completed":false,"not_completed":"reset","version":null,)"
       R"("cipher_suite":null,"cipher_suite_name":null,"server_name":null,"alpn":null,)"
       R"("client_certificate_requested":null,"leaf_fingerprint_sha256":null,"chain_complete":null,)"
       R"("matches_first_address":false,"name_covered":true,"chain":null})"},
      {"cipher suite 0 is a number", [](Report& r) { handshake(r).CipherSuite = 0; },
       "/layers/4/findings/0/tls_handshake/cipher_suite", "0"},
      {"no chain leaves chain_complete null", [](Report& r) { handshake(r).Chain.reset(); },
       "/layers/4/findings/0/tls_handshake/chain_complete", "null"},
      {"absent selected_by is an empty list",
       [](Report& r) { (*r.Layers[5].Findings)[0].TrustStore->SelectedBy.reset(); },
       "/layers/5/findings/0/trust_store/selected_by", "[]"},
      {"absent asked is null", [](Report& r) { pac(r).Asked.reset(); },
       "/layers/2/findings/2/pac_script/asked", "null"},
      {"empty asked is an empty list", [](Report& r) { pac(r).Asked.emplace(); },
       "/layers/2/findings/2/pac_script/asked", "[]"},
      {"absent findings are null", [](Report& r) { r.Layers[3].Findings.reset(); }, "/layers/3/findings",
       "null"},
      {"empty findings are an empty list", [](Report& r) { r.Layers[3].Findings.emplace(); },
       "/layers/3/findings", "[]"},
      {"a byte that is not UTF-8 is spelled out", [](Report& r) { r.Run.Target = "a\xff\xc3(b\n"; },
       "/run/target", R"("a\\xff\\xc3(b\n")"},
      {"a note without layer, field and reason",
       [](Report& r) {
         r.Notes = {{report::NoteDegraded, {}, "", {}, "d"}};
       },
       "/notes/0", R"({"kind":"degraded","layer":null,"field":null,"reason":null,"detail":"d"})"},
      {"a verdict without a deciding layer", [](Report& r) { r.Verdict.Layer = {}; }, "/verdict/layer",
       "null"},
      {"an unset variable has no value",
       [](Report& r) { (*r.Layers[0].Findings)[0].EnvironmentVariable->Set = false; },
       "/layers/0/findings/0/environment_variable/value", "null"},
      {"a set empty variable has an empty value",
       [](Report& r) { (*r.Layers[0].Findings)[0].EnvironmentVariable->Value = ""; },
       "/layers/0/findings/0/environment_variable/value", R"("")"},
      {"container not determined", [](Report& r) { r.Run.Platform.Container = report::TristateUndetermined; },
       "/run/platform/container", "null"},
      {"whole seconds carry no fraction",
       [](Report& r) { r.Run.StartedAt = fixture::sys_days{fixture::year{2025} / 1 / 31}; },
       "/run/started_at", R"("2025-01-31T00:00:00Z")"},
      {"nanoseconds keep nine digits", [](Report& r) { r.Run.StartedAt += std::chrono::nanoseconds(3); },
       "/run/started_at", R"("2025-01-31T09:05:00.120000003Z")"},
      {"half a millisecond rounds up", [](Report& r) { r.Run.Duration = std::chrono::microseconds(2500); },
       "/run/duration_ms", "3"},
      {"just under half rounds down", [](Report& r) { r.Run.Duration = std::chrono::nanoseconds(2499999); },
       "/run/duration_ms", "2"},
      {"a stray body of another kind is null",
       [](Report& r) {
         (*r.Layers[3].Findings)[0].EnvironmentVariable =
             report::EnvironmentVariable{.Name = "X", .Set = true};
       },
       "/layers/3/findings/0/environment_variable", "null"},
      {"the kind's own body is still written beside a stray one",
       [](Report& r) {
         (*r.Layers[3].Findings)[0].EnvironmentVariable =
             report::EnvironmentVariable{.Name = "X", .Set = true};
       },
       "/layers/3/findings/0/tcp_connect/port", "443"},
      {"a body its kind does not name is null",
       [](Report& r) { (*r.Layers[3].Findings)[0].Kind = report::KindTLSHandshake; },
       "/layers/3/findings/0/tcp_connect", "null"},
      {"a layer outside the registry has an empty name", [](Report& r) { r.Layers[0].ID = layer::ID("L9"); },
       "/layers/0/name", R"("")"},
  };
  for (const auto& c : cases) {
    Report r = fixture::full();
    c.change(r);
    std::string doc = encoded(r);
    EXPECT_EQ(at(doc, c.pointer), c.want) << c.name;
    auto valid = ValidateDocument(doc);
    EXPECT_TRUE(valid.has_value()) << c.name << ": " << (valid ? "" : valid.error().Text());
  }
}

TEST(Encode, EscapesMarkupAndLineSeparatorsInTheBytes) {
  Report r = fixture::full();
  r.Verdict.Sentence = "<b>&</b>\u2028\u2029";
  std::string doc = encoded(r);
  EXPECT_NE(doc.find(R"("sentence": "\u003cb\u003e\u0026\u003c/b\u003e\u2028\u2029")"), std::string::npos);
  EXPECT_EQ(doc.back(), '\n');
  EXPECT_NE(doc[doc.size() - 2], '\n');
}

}  // namespace
}  // namespace lv::render
