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
  static const std::vector<std::pair<std::string, std::string>> kForms{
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
  return kForms;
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
      {"summary", SoundConnect(), text(&Finding::summary)},
      {"environment value", SoundEnvironment(),
       [](Finding& f, const std::string& s) { f.environment_variable->value = s; }},
      {"resolution name", SoundResolution(),
       [](Finding& f, const std::string& s) { f.name_resolution->name = s; }},
      {"handshake server name", SoundHandshake(),
       [](Finding& f, const std::string& s) { f.tls_handshake->server_name = s; }},
      {"chain subject", SoundHandshake(),
       [](Finding& f, const std::string& s) { (*f.tls_handshake->chain)[0].subject = s; }},
      {"chain names", SoundHandshake(),
       [](Finding& f, const std::string& s) { (*f.tls_handshake->chain)[0].dns_names = {s}; }},
      {"store path", SoundTrustStore(),
       [](Finding& f, const std::string& s) { f.trust_store->store_path = s; }},
      {"store instance", SoundTrustStore(),
       [](Finding& f, const std::string& s) { f.trust_store->instance = s; }},
      {"refusal detail", SoundTrustStore(),
       [](Finding& f, const std::string& s) { f.trust_store->refusal_detail = s; }},
      {"fix command", SoundTrustStore(),
       [](Finding& f, const std::string& s) { f.trust_store->fix->command = "type <anchor.pem> >> x " + s; }},
      {"authority issuer", SoundAuthority(),
       [](Finding& f, const std::string& s) { f.signing_authority->issuer = s; }},
      {"trusting stores", SoundAuthority(),
       [](Finding& f, const std::string& s) {
         f.signing_authority->trusting_stores = std::vector<std::string>{s};
       }},
      {"proxy detail", SoundProxyStack(),
       [](Finding& f, const std::string& s) { f.proxy_stack->detail = s; }},
      {"proxy PAC URL", SoundProxyStack(),
       [](Finding& f, const std::string& s) { f.proxy_stack->pacurl = s; }},
      {"script URL", SoundPacScript(), [](Finding& f, const std::string& s) { f.pac_script->url = s; }},
      {"script detail", SoundPacScript(), [](Finding& f, const std::string& s) { f.pac_script->detail = s; }},
      {"challenge detail", SoundChallenge(),
       [](Finding& f, const std::string& s) { f.proxy_challenge->detail = s; }},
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
        if (validate::Breach(f)) {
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
    o.now = [] { return report::Instant{} + std::chrono::hours(500000); };
    o.redaction = redact::New(redact ? redact::Mode::kNames : redact::Mode::kCredentialsOnly,
                              {{"host", "host.example", nullptr}});
    for (const auto& id : layer::All())
      o.layers[id] = [](const Context&) { return Answer{status::kPass, {}, "", {}}; };
    o.layers[layer::kL2] = [&](const Context&) {
      return Answer{status::kWarn, {}, "asked " + Forms()[0].first, planted};
    };
    o.notes = {report::Note{report::kNoteUndetermined, layer::ID(), "run.target", {}, Forms()[2].first}};
    auto r = Execute(Context(), o);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->layers[2].status, status::kWarn)
        << r->layers[2].detail;  // the findings were kept, not dropped
    ASSERT_EQ(r->layers[2].findings->size(), planted.size());
    auto doc = render::Encode(*r);
    ASSERT_TRUE(doc);
    auto page = terminal::Terminal::For({}).Page(*r);
    for (const auto& [form, marker] : Forms()) {
      EXPECT_EQ(doc->find(marker), std::string::npos) << marker;
      EXPECT_EQ(page.find(marker), std::string::npos) << marker;
    }
    for (const auto& f : *r->layers[2].findings) {
      if (f.environment_variable) {
        EXPECT_TRUE(f.environment_variable->carried_credentials) << f.environment_variable->value;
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
      if (!validate::Breach(f)) planted.push_back(std::move(f));
    }
  }
  Options o;
  o.now = [] { return report::Instant{}; };
  o.redaction = redact::New(redact::Mode::kCredentialsOnly, {});
  for (const auto& id : layer::All())
    o.layers[id] = [](const Context&) { return Answer{status::kPass, {}, "", {}}; };
  o.layers[layer::kL5] = [&](const Context&) { return Answer{status::kFail, {}, Forms()[1].first, planted}; };
  o.notes = {report::Note{report::kNoteUndetermined, layer::ID(), "run.target", {}, Forms()[3].first}};
  auto r = Execute(Context(), o);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->layers[5].findings->size(), planted.size());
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
