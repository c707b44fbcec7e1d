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
    "-Dhttps.proxyPassword={}",
    "proxyPass={}",
    "passphrase={}",
    "key.pass={}",
    "pw={}",
    "private_key={}",
    "access_key={}",
    "Bearer {}",
    // A password with "/", "#" or "?" unencoded.
    "http://user:ab/{}@127.0.0.1:3128",
    "http://user:{}/cd@127.0.0.1:3128/x",
    "http://user:{}#cd@127.0.0.1:3128",
    "http://user:ab?{}@127.0.0.1:3128",
    "user:ab/{}@127.0.0.1:3128",
    // A PAC answer and a NO_PROXY list.
    "PROXY user:{}@proxy.test:3128; DIRECT",
    "NO_PROXY=internal.test,http://u:{}@x.test,.corp",
    "NO_PROXY=internal.test,u:{}@x.test;.corp",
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
std::string Secret(std::mt19937& rng, std::string_view alphabet) {
  std::string s = "Q";
  for (int i = 0; i < 15; ++i) s += alphabet[rng() % alphabet.size()];
  return s;
}

constexpr std::string_view kTokenChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789+-_.=";
// Characters that stand for themselves anywhere in a URL.
constexpr std::string_view kURLChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789-_.";

std::string Plant(std::string_view form, std::string_view value) {
  std::string out(form);
  return out.replace(out.find("{}"), 2, value);
}

TEST(Planted, NoSecretSurvivesMasking) {
  std::mt19937 rng(20240501);
  for (auto mode : {Mode::kCredentialsOnly, Mode::kNames}) {
    auto r = New(mode, {{"host", "example.org", {}}});
    for (auto form : kForms) {
      for (const auto& [before, after] : kAround) {
        auto s = Secret(rng, kTokenChars);
        auto text = std::string(before) + Plant(form, s) + std::string(after);
        EXPECT_EQ(r.Text(text).find(s), std::string::npos) << text;
        EXPECT_EQ(r.Command(text, std::vector<std::string>{"<CERT>"}).find(s), std::string::npos) << text;
        EXPECT_EQ(r.SettingValue("SOME_SETTING", text).value.find(s), std::string::npos) << text;
        EXPECT_EQ(MaskCredentials(text).find(s), std::string::npos) << text;
      }
    }
  }
}

// User information in every way it is written: with a scheme, with "//" alone, with neither, and with
// a space in the user name. {} stands for the password.
struct UserInfoForm {
  std::string_view form;
  bool spaces;  // the password may hold a raw space (without "//" a space ends the word)
};
constexpr UserInfoForm kUserInfoForms[] = {
    {"https://alice:{}@example.org/path", true}, {"http://{}@proxy.corp:3128", true},
    {"//user:{}@proxy.corp:8080", true},         {"https://us er:{}@example.org/", true},
    {"user:{}@proxy.corp:8080", false},          {"user:{}@10.0.0.1:8080/x", false},
};
// What a password may hold besides letters and digits: escapes of "#", "/", "?" and "@", spaces and
// quotes.
constexpr std::string_view kAwkward[] = {"%23", "%2F", "%3F", "%40", "%20", "%22", " ", "\"", "'"};

// A password of three random pieces joined by awkward characters; masking must remove every piece.
std::vector<std::string> AwkwardPassword(std::mt19937& rng, bool spaces, std::string& password) {
  std::vector<std::string> pieces;
  password.clear();
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(Secret(rng, kURLChars).substr(0, 8));
    password += pieces.back();
    if (i == 2) break;
    std::string_view glue;
    do glue = kAwkward[rng() % std::size(kAwkward)];
    while (!spaces && glue == " ");
    password += glue;
  }
  return pieces;
}

TEST(Planted, NoUserInfoSurvivesInAnyForm) {
  std::mt19937 rng(20261216);
  for (auto mode : {Mode::kCredentialsOnly, Mode::kNames}) {
    auto r = New(mode, {{"host", "example.org", {}}});
    for (const auto& [form, spaces] : kUserInfoForms) {
      for (const auto& [before, after] : kAround) {
        for (int round = 0; round < 4; ++round) {
          std::string password;
          auto pieces = AwkwardPassword(rng, spaces, password);
          auto value = Plant(form, password);
          auto text = std::string(before) + value + std::string(after);
          auto quoted = "\"" + value + "\" is not a URL";
          auto masked = {r.Text(text), MaskCredentials(text), r.SettingValue("HTTPS_PROXY", value).value,
                         r.Authority(value), MaskCredentials(quoted)};
          for (const auto& out : masked) {
            for (const auto& piece : pieces)
              EXPECT_EQ(out.find(piece), std::string::npos) << text << " -> " << out;
          }
          EXPECT_TRUE(r.SettingValue("HTTPS_PROXY", value).carried_credentials) << value;
        }
      }
    }
  }
}

TEST(Planted, TargetKeepsNoUserInfoPathOrQueryValue) {
  std::mt19937 rng(7);
  for (auto mode : {Mode::kCredentialsOnly, Mode::kNames}) {
    auto r = New(mode, {{"host", "example.org", {}}});
    for (int i = 0; i < 50; ++i) {
      auto a = Secret(rng, kURLChars), b = Secret(rng, kURLChars), c = Secret(rng, kURLChars),
           d = Secret(rng, kURLChars);
      auto escape = kAwkward[i % 6];  // only the escaped ones: raw, they would end the authority
      auto url =
          "https://" + a + ":x" + std::string(escape) + "y@example.org/" + b + "?q=" + c + "&" + d + "#" + d;
      auto shown = r.Target(url).text;
      EXPECT_TRUE(shown.starts_with(mode == Mode::kNames ? "https://[redacted]@[host-1]/"
                                                         : "https://[redacted]@example.org/"))
          << url << " -> " << shown;
      for (const auto& s : {a, b, c, d})
        EXPECT_EQ(shown.find(s), std::string::npos) << url << " -> " << shown;
    }
  }
}

}  // namespace
}  // namespace lv::redact
