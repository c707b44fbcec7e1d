/*
 * Checks that Base64 agrees with known vectors and refuses malformed forms. It checks that each of
 * the three line kinds survives encoding and decoding, including the null encodings and the
 * clock-dependent member. It also checks that malformed child lines, lookup answers and requests
 * are refused.
 */
#include "adapter/pac/wire.h"

#include <gtest/gtest.h>

#include "adapter/pac/base64.h"

namespace lv::pac::wire {
namespace {

TEST(Base64, AgreesWithTheStandardAndRefusesOtherForms) {
  // RFC 4648 test vectors.
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  // Each pair is checked in both directions.
  for (auto [plain, encoded] : vectors) {
    EXPECT_EQ(EncodeBase64(plain), encoded);
    EXPECT_EQ(DecodeBase64(encoded), plain);
  }
  // Each malformed form must yield no value at all rather than a partial decode.
  for (const char* bad : {"Zg", "Zg=", "Zh==", "Z===", "Zm9v\n", "Zm-v", "=Zm9"})
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

TEST(Wire, LinesRoundTrip) {
  // The URL holds a 0xff byte. It survives the round trip because byte fields travel as Base64
  // rather than as JSON text.
  Request q{1,
            "0.3.0",
            "function FindProxyForURL(u, h) { return \"DIRECT\"; }",
            "http://a/\xff",
            "a",
            700000000,
            67108864,
            1048576,
            2000,
            4,
            16384,
            64,
            true,
            true,
            1700000000123456789};
  const std::string line = Encode(q);
  ASSERT_TRUE(line.ends_with("\n"));
  EXPECT_TRUE(line.starts_with(R"({"protocol":1,"program":"0.3.0","source":")"));
  // The trailing line feed is cut off, because decoders take the line without it.
  auto back = DecodeRequest(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(back) << back.error().Text();
  EXPECT_EQ(*back, q);

  // now_unix_ns is reset to 0 because that is what DecodeRequest leaves when clock is off, and
  // equality depends on it.
  q.clock = false;
  q.now_unix_ns = 0;
  q.host.clear();
  const std::string no_clock = Encode(q);
  EXPECT_EQ(no_clock.find("now_unix_ns"), std::string::npos);
  // The emptied host must come out as null, not as an empty string.
  EXPECT_NE(no_clock.find(R"("host":null)"), std::string::npos);
  EXPECT_EQ(*DecodeRequest(no_clock.substr(0, no_clock.size() - 1)), q);

  ChildLine result;
  result.result = {"answered", "PROXY p:8080; DIRECT", "", true, false, {"myIpAddress"}, {"a", "b"}, true,
                   false};
  // Lookup and refusal lines leave their unused fields empty, so the decoded line compares equal.
  ChildLine lookup{LineKind::kLookup, "wpad.example", {}, {}};
  ChildLine refused{LineKind::kRefused, {}, {}, "no"};
  for (const auto& l : {result, lookup, refused}) {
    const std::string s = Encode(l);
    auto d = DecodeChildLine(s.substr(0, s.size() - 1));
    ASSERT_TRUE(d) << s;
    EXPECT_EQ(*d, l);
  }
  EXPECT_EQ(Encode(lookup), "{\"lookup\":\"wpad.example\"}\n");

  for (const LookupAnswer& a :
       {LookupAnswer{{"192.0.2.1", "2001:db8::1"}, std::nullopt}, LookupAnswer{{}, "no such name"}}) {
    const std::string s = Encode(a);
    EXPECT_EQ(*DecodeLookupAnswer(s.substr(0, s.size() - 1)), a);
  }
  // With no addresses and no failure, the line is just a null list.
  EXPECT_EQ(Encode(LookupAnswer{{}, std::nullopt}), "{\"addresses\":null}\n");
}

TEST(Wire, UnreadableLinesAreRefused) {
  // clang-format off
  const char* child[] = {
    "", "null", "[]", "{}", "{\"lookup\":1}", "{\"lookup\":\"a\",\"refused\":\"b\"}", "{\"bogus\":\"a\"}",
    "{\"result\":{}}",
    "{\"result\":{\"outcome\":\"answered\",\"raw\":\"!!\",\"detail\":null,\"used_randomness\":false,\"used_clock\":false,\"unanswered\":null,\"asked\":null,\"lookups_exhausted\":false,\"lookups_failed\":false}}",
    "{\"result\":{\"outcome\":\"answered\",\"raw\":null,\"detail\":null,\"used_randomness\":false,\"used_clock\":false,\"unanswered\":[1],\"asked\":null,\"lookups_exhausted\":false,\"lookups_failed\":false}}",
    "{\"result\":{\"outcome\":\"answered\",\"raw\":null,\"detail\":null,\"used_randomness\":false,\"used_clock\":false,\"unanswered\":null,\"asked\":null,\"lookups_exhausted\":false,\"lookups_failed\":false,\"extra\":1}}",
    "{\"lookup\":\"a\"} trailing", "{\"lookup\":\"\xff\"}",
  };
  // clang-format on
  for (const char* l : child) EXPECT_FALSE(DecodeChildLine(l)) << l;
  // In order: addresses missing, an empty array, an empty failure, and addresses of the wrong
  // kind.
  for (const char* l :
       {"{}", "{\"addresses\":[]}", "{\"addresses\":null,\"failure\":\"\"}", "{\"addresses\":\"x\"}"}) {
    EXPECT_FALSE(DecodeLookupAnswer(l)) << l;
  }
  Request q;
  q.clock = false;
  std::string ok = Encode(q);
  ok.pop_back();
  ASSERT_TRUE(DecodeRequest(ok));
  // The member is spliced in before the closing brace while clock stays false, which DecodeRequest
  // must refuse.
  std::string with_now = ok.substr(0, ok.size() - 1) + ",\"now_unix_ns\":1}";
  EXPECT_FALSE(DecodeRequest(with_now));
  std::string negative = ok;
  // 13 is the length of "max_stack":0 including its quotes and colon. The default Request has
  // max_stack 0, so the replacement always finds its target.
  negative.replace(negative.find("\"max_stack\":0"), 13, "\"max_stack\":-1");
  EXPECT_FALSE(DecodeRequest(negative));
}

}  // namespace
}  // namespace lv::pac::wire
