// Credentials planted in every field the engine masks, in findings of every kind, never reach the
// finished report.
#include <gtest/gtest.h>

#include "adapter/render/json.h"
#include "adapter/render/pages.h"
#include "adapter/terminal/terminal.h"
#include "app/run/execute.h"
#include "core/validate/fixtures_test.h"

namespace lv::run {
namespace {

using report::Finding;

// One secret per form the masking must recognise; each carries a marker no mask would produce.
const std::vector<std::pair<std::string, std::string>>& Forms() {
  static const std::vector<std::pair<std::string, std::string>> forms{
      {"https://alice:PLANTED-A@host.example/x", "PLANTED-A"},
      {"token=PLANTED-B", "PLANTED-B"},
      {"Authorization: Bearer PLANTED-C", "PLANTED-C"},
      {"https://host.example/p?apiKey=PLANTED-D&x=1", "PLANTED-D"},
      {"Proxy-Authorization: Basic PLANTED-E", "PLANTED-E"},
      // User information without a scheme, with "//" alone, and holding a space; each marker stands
      // after the escapes, quotes and spaces a password may hold, so stopping at one of them leaks it.
      {"user:PLANTED-F@proxy.example:8080", "PLANTED-F"},
      {"//user:PLANTED-G@proxy.example:8080", "PLANTED-G"},
      {"https://us er:PLANTED-H@host.example/", "PLANTED-H"},
      {"https://u:p%23%2F%3F%40 \"'PLANTED-I@host.example/x", "PLANTED-I"},
      {"//u:p%23%2F%3F%40 \"'PLANTED-J@proxy.example:8080", "PLANTED-J"},
      {"user:p%23%2F%3F%40\"'PLANTED-K@proxy.example:8080", "PLANTED-K"},
  };
  return forms;
}

struct Field {
  std::string name;
  Finding base;
  std::function<void(Finding&, const std::string&)> plant;
};

std::vector<Field> MaskedFields() {
  using namespace validate;
  auto text = [](std::string Finding::*f) { return [f](Finding& x, const std::string& s) { x.*f = s; }; };
  return {
      {"summary", soundConnect(), text(&Finding::Summary)},
      {"environment value", soundEnvironment(), [](Finding& f, const std::string& s) { f.EnvironmentVariable->Value = s; }},
      {"resolution name", soundResolution(), [](Finding& f, const std::string& s) { f.NameResolution->Name = s; }},
      {"handshake server name", soundHandshake(),
       [](Finding& f, const std::string& s) { f.TLSHandshake->ServerName = s; }},
      {"chain subject", soundHandshake(), [](Finding& f, const std::string& s) { (*f.TLSHandshake->Chain)[0].Subject = s; }},
      {"chain names", soundHandshake(), [](Finding& f, const std::string& s) { (*f.TLSHandshake->Chain)[0].DNSNames = {s}; }},
      {"store path", soundTrustStore(), [](Finding& f, const std::string& s) { f.TrustStore->StorePath = s; }},
      {"store instance", soundTrustStore(), [](Finding& f, const std::string& s) { f.TrustStore->Instance = s; }},
      {"refusal detail", soundTrustStore(), [](Finding& f, const std::string& s) { f.TrustStore->RefusalDetail = s; }},
      {"fix command", soundTrustStore(),
       [](Finding& f, const std::string& s) { f.TrustStore->Fix->Command = "type <anchor.pem> >> x " + s; }},
      {"authority issuer", soundAuthority(), [](Finding& f, const std::string& s) { f.SigningAuthority->Issuer = s; }},
      {"trusting stores", soundAuthority(),
       [](Finding& f, const std::string& s) { f.SigningAuthority->TrustingStores = std::vector<std::string>{s}; }},
      {"proxy detail", soundProxyStack(), [](Finding& f, const std::string& s) { f.ProxyStack->Detail = s; }},
      {"proxy PAC URL", soundProxyStack(), [](Finding& f, const std::string& s) { f.ProxyStack->PACURL = s; }},
      {"script URL", soundPACScript(), [](Finding& f, const std::string& s) { f.PACScript->URL = s; }},
      {"script detail", soundPACScript(), [](Finding& f, const std::string& s) { f.PACScript->Detail = s; }},
      {"challenge detail", soundChallenge(), [](Finding& f, const std::string& s) { f.ProxyChallenge->Detail = s; }},
  };
}

TEST(Execute, NoPlantedCredentialSurvives) {
  for (bool redact : {false, true}) {
    std::vector<Finding> planted;
    std::vector<std::string> skipped;
    for (const auto& field : MaskedFields()) {
      for (const auto& [form, marker] : Forms()) {
        Finding f = field.base;
        field.plant(f, "seen " + form + " here");
        if (!validate::Breach(f).empty()) {
          skipped.push_back(field.name);
          continue;
        }
        planted.push_back(std::move(f));
      }
    }
    // Every field takes at least one form without breaking the finding rules.
    for (const auto& field : MaskedFields()) {
      EXPECT_LT(std::count(skipped.begin(), skipped.end(), field.name), static_cast<long>(Forms().size()))
          << field.name;
    }
    Options o;
    o.Now = [] { return report::Instant{} + std::chrono::hours(500000); };
    o.Redaction = redact::New(redact ? redact::Mode::kNames : redact::Mode::kCredentialsOnly,
                              {{"host", "host.example", nullptr}});
    for (const auto& id : layer::All()) o.Layers[id] = [](const Context&) { return Answer{status::PASS, {}, "", {}}; };
    o.Layers[layer::L2] = [&](const Context&) {
      return Answer{status::WARN, {}, "asked " + Forms()[0].first, planted};
    };
    o.Notes = {report::Note{report::NoteUndetermined, layer::ID(), "run.target", {}, Forms()[2].first}};
    auto r = Execute(Context::Background(), o);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Layers[2].Status, status::WARN) << r->Layers[2].Detail;  // the findings were kept, not dropped
    ASSERT_EQ(r->Layers[2].Findings->size(), planted.size());
    auto doc = render::Encode(*r);
    ASSERT_TRUE(doc);
    auto page = terminal::Terminal::For({}).Page(*r);
    for (const auto& [form, marker] : Forms()) {
      EXPECT_EQ(doc->find(marker), std::string::npos) << marker;
      EXPECT_EQ(page.find(marker), std::string::npos) << marker;
    }
    for (const auto& f : *r->Layers[2].Findings) {
      if (f.EnvironmentVariable) {
        EXPECT_TRUE(f.EnvironmentVariable->CarriedCredentials) << f.EnvironmentVariable->Value;
      }
    }
  }
}

// Every form in every masked field that keeps the finding rules, and again in a note and a detail:
// no page of any format may show one.
TEST(Execute, NoPlantedCredentialReachesAnyPage) {
  std::vector<Finding> planted;
  for (const auto& field : MaskedFields()) {
    for (const auto& [form, marker] : Forms()) {
      Finding f = field.base;
      field.plant(f, form);
      if (validate::Breach(f).empty()) planted.push_back(std::move(f));
    }
  }
  Options o;
  o.Now = [] { return report::Instant{}; };
  o.Redaction = redact::New(redact::Mode::kCredentialsOnly, {});
  for (const auto& id : layer::All())
    o.Layers[id] = [](const Context&) { return Answer{status::PASS, {}, "", {}}; };
  o.Layers[layer::L5] = [&](const Context&) { return Answer{status::FAIL, {}, Forms()[1].first, planted}; };
  o.Notes = {report::Note{report::NoteUndetermined, layer::ID(), "run.target", {}, Forms()[3].first}};
  auto r = Execute(Context::Background(), o);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Layers[5].Findings->size(), planted.size());
  const std::pair<const char*, std::string> pages[] = {
      {"json", render::Encode(*r).value_or("")},
      {"terminal", terminal::Terminal{}.Page(*r)},
      {"md", render::Markdown().Page(*r)},
      {"html", render::HTML().Page(*r)},
  };
  for (const auto& [format, page] : pages) {
    ASSERT_GT(page.size(), 1000u) << format;
    for (const auto& [form, marker] : Forms())
      EXPECT_EQ(page.find(marker), std::string::npos) << format << ": " << marker;
  }
}

}  // namespace
}  // namespace lv::run
