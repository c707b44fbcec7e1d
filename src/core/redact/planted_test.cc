// Plants secrets in many shapes and surroundings and checks that none comes out of masking.
#include <gtest/gtest.h>

#include <random>

#include "core/redact/redaction.h"

namespace lv::redact {
namespace {

// Forms a secret is carried in; {} stands for the secret.
constexpr std::string_view kForms[] = {
    "https://alice:{}@example.org/path",
    "http://{}@proxy.corp:3128",
    "token={}",
    "ACCESS_TOKEN={}",
    "--password={}",
    "--Password={}",
    "-Djavax.net.ssl.trustStorePassword={}",
    "client_secret={}",
    "Authorization: Bearer {}",
    "Proxy-Authorization: Basic {}",
    "cookie: session={}",
    "https://example.org/x?apiKey={}",
    "https://example.org/x?page=1&key={}&lang=en",
    "https://example.org/?next=/a?sig={}",
    "JAVA_TOOL_OPTIONS=-Dhttp.proxyPassword={}",
};
// Surroundings a form is set in.
constexpr std::pair<std::string_view, std::string_view> kAround[] = {
    {"", ""},
    {"error: ", " was refused"},
    {"(", ")"},
    {"\"", "\"."},
    {"'", "'; retry"},
    {"line one\n", "\nline three"},
    {"HTTPS_PROXY=http://proxy:3128 ", " NO_PROXY=localhost"},
    {"OPTS=", ""},
    {"a=b ", " c=d"},
    {"see [host-1] and ", ", then"},
};

// 16 characters from alphabet, starting with "Q" so that no secret is itself a credential word.
std::string secret(std::mt19937& rng, std::string_view alphabet) {
  std::string s = "Q";
  for (int i = 0; i < 15; ++i) s += alphabet[rng() % alphabet.size()];
  return s;
}

constexpr std::string_view kTokenChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789+-_.=";
// Characters that stand for themselves anywhere in a URL.
constexpr std::string_view kURLChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789-_.";

std::string plant(std::string_view form, std::string_view value) {
  std::string out(form);
  return out.replace(out.find("{}"), 2, value);
}

TEST(Planted, NoSecretSurvivesMasking) {
  std::mt19937 rng(20240501);
  for (auto mode : {Mode::kCredentialsOnly, Mode::kNames}) {
    auto r = New(mode, {{"host", "example.org", {}}});
    for (auto form : kForms) {
      for (const auto& [before, after] : kAround) {
        auto s = secret(rng, kTokenChars);
        auto text = std::string(before) + plant(form, s) + std::string(after);
        EXPECT_EQ(r.Text(text).find(s), std::string::npos) << text;
        EXPECT_EQ(r.Command(text, std::vector<std::string>{"<CERT>"}).find(s), std::string::npos) << text;
        EXPECT_EQ(r.SettingValue("SOME_SETTING", text).value.find(s), std::string::npos) << text;
        EXPECT_EQ(MaskCredentials(text).find(s), std::string::npos) << text;
      }
    }
  }
}

TEST(Planted, TargetKeepsNoUserInfoPathOrQueryValue) {
  std::mt19937 rng(7);
  for (auto mode : {Mode::kCredentialsOnly, Mode::kNames}) {
    auto r = New(mode, {{"host", "example.org", {}}});
    for (int i = 0; i < 50; ++i) {
      auto a = secret(rng, kURLChars), b = secret(rng, kURLChars), c = secret(rng, kURLChars),
           d = secret(rng, kURLChars);
      auto url = "https://" + a + ":x@example.org/" + b + "?q=" + c + "&" + d + "#" + d;
      auto shown = r.Target(url).text;
      for (const auto& s : {a, b, c, d})
        EXPECT_EQ(shown.find(s), std::string::npos) << url << " -> " << shown;
    }
  }
}

}  // namespace
}  // namespace lv::redact
