/*
 * Exercises Decode end to end by building tokens from JSON text, decoding them against a fixed
 * clock, and comparing checks, notes and data with exact expected sentences. DecodeToken flattens
 * an outcome's checks into maps keyed by check id, so a test reads a status or summary by name,
 * and can also hand back the whole Outcome. The Refusals test calls Decode directly and expects an
 * error that toolkit::RefusalOf recognises.
 */
#include "tool/jwt/jwt.h"

#include <gtest/gtest.h>

#include "core/base64/base64.h"

namespace lv::jwt {
namespace {

// Every Decode call here uses this instant as now, so claims set to 1700000000 fall exactly on it.
const prose::Time kNow{std::chrono::seconds(1'700'000'000)};

std::string Part(std::string_view json) {
  // The false asks for no padding, the form a JWS part takes; the padded case below passes true
  // with the standard alphabet to get the opposite.
  return base64::Encode(json, base64::Alphabet::kURL, false);
}
std::string Token(std::string_view header, std::string_view payload, std::string_view sig) {
  return Part(header) + "." + Part(payload) + "." + Part(sig);
}

struct Seen {
  std::vector<std::string> ids;
  std::map<std::string, std::string> summary;
  std::map<std::string, std::string> status;
};
// A failed decode is recorded but still returns an empty Seen, so later lookups yield empty
// strings and fail as mismatches; keep gets a copy of the outcome only on success.
Seen DecodeToken(std::string_view raw, toolkit::Outcome* keep = nullptr) {
  auto o = Decode(raw, kNow);
  EXPECT_TRUE(o.has_value()) << (o ? "" : o.error().Text());
  Seen s;
  if (!o) return s;
  for (const auto& c : o->checks) {
    s.ids.push_back(c.id);
    s.summary[c.id] = c.summary;
    s.status[c.id] = c.status.String();
  }
  if (keep) *keep = *o;
  return s;
}

TEST(Decode, PreparesAPastedHeaderLine) {
  toolkit::Outcome o;
  // Spaces, the header name, the scheme and quotes all surround the token, so all three removals
  // must fire, in this order.
  DecodeToken("  Authorization: Bearer \"" + Token(R"({"alg":"HS256"})", "{}", std::string(32, 's')) + "\" ",
              &o);
  EXPECT_EQ(o.notes, (std::vector<std::string>{"Took off \"Authorization:\" in front of the token.",
                                               "Took off \"Bearer\" in front of the token.",
                                               "Took off the quotes around the token."}));
}

TEST(Decode, TimesAndTheirChecks) {
  std::string hs = R"({"alg":"HS256"})", sig(32, 's');
  // An empty payload warns about expiry and produces no not_before check at all.
  auto empty = DecodeToken(Token(hs, "{}", sig));
  EXPECT_EQ(empty.status["expiry"], "WARN");
  EXPECT_FALSE(empty.status.contains("not_before"));
  auto now = DecodeToken(Token(hs, R"({"exp":1700000000,"nbf":1700000000})", sig));
  EXPECT_EQ(
      now.summary["expiry"],
      "Expired 0 seconds ago, at 2023-11-14 22:13:20 UTC - from that moment on it must not be accepted (RFC 7519 section 4.1.4).");
  EXPECT_EQ(now.status["not_before"], "PASS");
  EXPECT_EQ(now.status["time_order"], "WARN");
  // Half a second before expiry still passes, so fractions are kept rather than truncated.
  EXPECT_EQ(DecodeToken(Token(hs, R"({"exp":1700000000.5})", sig)).status["expiry"],
            "PASS");  // half a second left
  toolkit::Outcome o;
  // A string exp is not read as a time, so no expiry check appears; the iat 100.5 seconds past now
  // warns, and the data shows its fraction while unread claims are null.
  auto text = DecodeToken(Token(hs, R"({"exp":"1700000100","iat":1700000100.5})", sig), &o);
  EXPECT_EQ(
      text.summary["times"],
      "exp: not a number of seconds since 1970 between the years 1 and 9999 (RFC 7519 section 2), so not read as a time.");
  EXPECT_FALSE(text.status.contains("expiry"));
  EXPECT_EQ(text.status["issued_at"], "WARN");
  EXPECT_EQ(o.data.Find("times")->Compact(), R"({"iat":"2023-11-14T22:15:00.5Z","nbf":null,"exp":null})");
}

TEST(Decode, SignatureShapes) {
  // Four header bytes plus 67 make 71, and the expected sentence treats this as DER rather than
  // the 64 raw bytes ES256 makes.
  std::string der71 = "\x30\x45\x02\x21" + std::string(67, 'r');
  const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
      {R"({"alg":"ES256"})", der71, "FAIL",
       "The signature is ASN.1 DER (71 bytes), the way ECDSA is written outside JOSE, but a JWS carries R and S side by side - 64 bytes for ES256 (RFC 7518 section 3.4) - so a library refuses it."},
      {R"({"alg":"ES256"})", std::string(70, 'x'), "FAIL",
       "The signature is 70 bytes, and ES256 makes 64, so a library refuses it."},
      {R"({"alg":"RS256"})", std::string(128, 'x'), "WARN",
       "The signature is 128 bytes, so the RSA key is about 1024 bits, and RFC 7518 section 3.3 requires 2048 or more."},
      {R"({"alg":"EdDSA"})", std::string(63, 'x'), "FAIL",
       "The signature is 63 bytes, and EdDSA makes 64 with Ed25519 and 114 with Ed448 (RFC 8032), so a library refuses it."},
  };
  for (const auto& [header, sig, status, sentence] : cases) {
    auto s = DecodeToken(Token(header, "{}", sig));
    EXPECT_EQ(s.status["signature_shape"], status) << header;
    EXPECT_EQ(s.summary["signature_shape"], sentence);
    // Nothing is verified offline, so whatever the shape, the signature check stays UNKNOWN.
    EXPECT_EQ(s.status["signature"], "UNKNOWN");
  }
  // Differs from none only in case and carries a 2-byte signature, so the summary reports both.
  auto none = DecodeToken(Token(R"({"alg":"None"})", "{}", "ab"));
  EXPECT_EQ(
      none.summary["algorithm"],
      "alg is none: the token is not signed, so anyone can write one like it, and a library must not accept it unless it was set up to (RFC 7518 section 3.6). It is written \"None\", which a library comparing case by case does not take for none. It also carries a signature of 2 bytes, where an unsigned token must carry none.");
}

TEST(Decode, RepeatedNamesEncryptedAndLooseEncoding) {
  toolkit::Outcome o;
  auto dup = DecodeToken(
      Token(R"({"alg":"none","alg":"HS256"})", R"({"a":{"b":1,"b":2}})", std::string(32, 's')), &o);
  EXPECT_EQ(
      dup.summary["duplicate_names"],
      "Carried twice: \"alg\" in the header and \"b\" in the payload (at /a). A library may refuse such a token or take the last one (RFC 7515 section 4, RFC 7519 section 4), so two libraries can read it differently.");
  EXPECT_EQ(dup.status["signature"], "UNKNOWN");  // the last alg decides
  EXPECT_EQ(o.data.Find("header")->kind, jsontext::Kind::kNull);

  // Five parts make an encrypted token; its payload stays unread, so payload, signature and times
  // are null in the data.
  auto jwe = DecodeToken(Part(R"({"alg":"RSA-OAEP"})") + ".YQ.Yg.Yw.ZA", &o);
  EXPECT_EQ(jwe.status["encrypted"], "UNKNOWN");
  EXPECT_EQ(jwe.status["algorithm"], "FAIL");
  EXPECT_EQ(o.data.Compact(),
            R"({"form":"jwe","header":"{\"alg\":\"RSA-OAEP\"}","payload":null,"payload_bytes":null,)"
            R"("signature_bytes":null,"times":{"iat":null,"nbf":null,"exp":null}})");

  auto padded =
      DecodeToken(base64::Encode(R"({"alg":"HS256" })", base64::Alphabet::kStandard, true) + ".e30.AB");
  EXPECT_EQ(
      padded.summary["encoding"],
      "The token has part 1 that is padded with =, and has part 3 that ends in bits that should be zero. A JWS is base64url without padding (RFC 7515 section 2), so a strict library refuses this token and a lenient one reads it.");
}

TEST(Decode, Refusals) {
  // Each input trips a different refusal; positions in the messages are 1-based.
  const std::pair<std::string, std::string_view> cases[] = {
      {"  ", "the token is empty - there is nothing to decode"},
      {"a.b c", "the token has a space or a line break at byte 4 - a token has none (RFC 7515 section 2)"},
      {"a.b.c.d",
       "the token has 4 part(s) separated by dots - a signed token has 3 (RFC 7515 section 7.1) and an encrypted one 5 (RFC 7516 section 9)"},
      {"a=b.c.d", "the token has '=' inside part 1 - padding can only end a part"},
      {"a+_.c.d",
       "the token mixes the URL-safe alphabet with the one of standard base64 in part 1 - no base64 reads both"},
      {"a.b.c", "the token has part 1 that is not base64url (it stops at character 1)"},
      {Part("[1]") + ".e30.", "the token has a header (part 1) that is JSON but not an object"},
      {Part("{") + ".e30.", "the token has a header (part 1) that ends before its JSON value does at byte 1"},
  };
  for (const auto& [raw, want] : cases) {
    auto o = Decode(raw, kNow);
    ASSERT_FALSE(o.has_value()) << raw;
    EXPECT_NE(toolkit::RefusalOf(o.error()), nullptr);
    EXPECT_EQ(o.error().Text(), want);
  }
}

}  // namespace
}  // namespace lv::jwt
