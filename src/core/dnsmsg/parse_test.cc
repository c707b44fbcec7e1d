#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dnsmsg/dnsmsg.h"
#include "core/dnsmsg/fake_answer.h"

namespace lv::dnsmsg {
namespace {

constexpr std::uint16_t kID = 0x4242;
constexpr std::size_t kAnswers = 12 + 13 + 4;  // where records start after "example.org"
const Bytes kV4{192, 0, 2, 1}, kV4b{198, 51, 100, 7};
const Bytes kV6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
const Bytes kCNAME{3, 'w', 'w', 'w', 0xC0, 0x0C};

FakeAnswer answer(Type t = Type::A, std::string_view name = "example.org") {
  return FakeAnswer(kID, name, t);
}

Bytes header(std::uint8_t flags, std::uint8_t rcode, std::uint16_t questions = 0, std::uint16_t answers = 0) {
  return {0x42,  0x42,
          flags, rcode,
          0,     static_cast<std::uint8_t>(questions),
          0,     static_cast<std::uint8_t>(answers),
          0,     0,
          0,     0};
}

Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

Bytes patch(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

struct Case {
  std::string what;
  Bytes packet;
  Type want = Type::A;
  Message msg;      // when err is empty
  std::string err;  // the whole refusal
  bool notOurs = false;
};

void check(const Case& c) {
  auto got = Parse(c.packet, kID, "example.org", c.want);
  if (c.err.empty()) {
    ASSERT_TRUE(got.has_value()) << c.what << ": " << got.error().Text();
    EXPECT_EQ(got->ResponseCode, c.msg.ResponseCode) << c.what;
    EXPECT_EQ(got->Truncated, c.msg.Truncated) << c.what;
    EXPECT_EQ(got->Addresses, c.msg.Addresses) << c.what;
    return;
  }
  ASSERT_FALSE(got.has_value()) << c.what;
  EXPECT_EQ(got.error().Text(), c.err) << c.what;
  EXPECT_EQ(got.error().Is(ErrNotOurs), c.notOurs) << c.what;
}

TEST(Parse, ResponseCodesAndAddresses) {
  const Case cases[] = {
      {"bare header, rcode 0", header(0x80, 0), Type::A, {"NODATA", false, {}}},
      {"bare header, rcode 3", header(0x80, 3), Type::A, {"NXDOMAIN", false, {}}},
      {"bare header, rcode 9", header(0x81, 9), Type::A, {"RCODE9", false, {}}},
      {"nxdomain with question", answer().Rcode(3).Packet(), Type::A, {"NXDOMAIN", false, {}}},
      {"cname then two A",
       answer().Record(5, kCNAME).Record(1, kV4).Record(1, kV4b).Packet(),
       Type::A,
       {"NOERROR", false, {"192.0.2.1", "198.51.100.7"}}},
      {"AAAA", answer(Type::AAAA).Record(28, kV6).Packet(), Type::AAAA, {"NOERROR", false, {"2001:db8::1"}}},
      {"only other types and classes",
       answer().Record(28, kV6).Record(1, kV4, 3).Packet(),
       Type::A,
       {"NODATA", false, {}}},
      {"servfail keeps its records",
       answer().Rcode(2).Record(1, kV4).Packet(),
       Type::A,
       {"SERVFAIL", false, {"192.0.2.1"}}},
      {"truncated", answer().Truncated().Record(1, kV4).Packet(), Type::A, {"NOERROR", true, {"192.0.2.1"}}},
      {"question name in other case",
       answer(Type::A, "EXAMPLE.Org").Record(1, kV4).Packet(),
       Type::A,
       {"NOERROR", false, {"192.0.2.1"}}},
      {"question name with trailing dot",
       answer(Type::A, "example.org.").Packet(),
       Type::A,
       {"NODATA", false, {}}},
      {"owner behind a pointer",
       answer().Record(1, kV4, 1, {0xC0, 0x0C}).Packet(),
       Type::A,
       {"NOERROR", false, {"192.0.2.1"}}},
      // Fewer than two bytes after the name: neither name nor type is compared.
      {"question cut after its name",
       cut(answer(Type::A, "example.net").Packet(), 26),
       Type::A,
       {},
       "question 1 of 1 runs past the end of a 26 byte answer"},
  };
  for (const auto& c : cases) check(c);
}

TEST(Parse, RefusesAnswersToOtherQuestions) {
  const Case cases[] = {
      {"other id",
       patch(answer().Packet(), 1, 0x43),
       Type::A,
       {},
       "this answer belongs to a different question: it carries id 16963 and 16962 was asked",
       true},
      {"records without question",
       header(0x80, 0, 0, 1),
       Type::A,
       {},
       "this answer belongs to a different question: it carries 1 answer record(s) and no question, so "
       "nothing "
       "ties them to what was asked",
       true},
      {"other name",
       answer(Type::A, "example.net").Packet(),
       Type::A,
       {},
       "this answer belongs to a different question: it answers a different name than the one that was asked",
       true},
      {"longer name",
       answer(Type::A, "www.example.org").Packet(),
       Type::A,
       {},
       "this answer belongs to a different question: it answers a different name than the one that was asked",
       true},
      {"compressed question name",
       [] {
         Bytes b = header(0x80, 0, 1);
         b.insert(b.end(), {0xC0, 0x0C, 0, 1, 0, 1});
         return b;
       }(),
       Type::A,
       {},
       "this answer belongs to a different question: it answers a different name than the one that was asked",
       true},
      {"other type",
       answer(Type::AAAA).Packet(),
       Type::A,
       {},
       "this answer belongs to a different question: it answers a question about AAAA and A was asked",
       true},
  };
  for (const auto& c : cases) check(c);
}

TEST(Parse, RefusesBrokenPackets) {
  const Bytes one = answer().Record(1, kV4).Packet();
  const Case cases[] = {
      {"11 bytes",
       cut(header(0x80, 0), 11),
       Type::A,
       {},
       "an answer of 11 bytes is shorter than a DNS header"},
      {"a question",
       Query(kID, "example.org", Type::A).value(),
       Type::A,
       {},
       "this packet is a question, not an answer"},
      {"question name missing",
       header(0x80, 0, 1),
       Type::A,
       {},
       "reading question 1 of 1: a name runs past the end of a 12 byte answer"},
      {"question label past the end",
       cut(answer().Packet(), 15),
       Type::A,
       {},
       "reading question 1 of 1: a label of 7 bytes runs past the end of a 15 byte answer"},
      {"second question missing",
       patch(answer().Packet(), 5, 2),
       Type::A,
       {},
       "reading question 2 of 2: a name runs past the end of a 29 byte answer"},
      {"A record of 16 bytes",
       answer().Record(1, kV6).Packet(),
       Type::A,
       {},
       "answer 1 of 1: a A record carries 16 bytes of address"},
      {"AAAA record of 4 bytes",
       answer(Type::AAAA).Record(5, kCNAME).Record(28, kV4).Packet(),
       Type::AAAA,
       {},
       "answer 2 of 2: a AAAA record carries 4 bytes of address"},
      {"owner label 0x40",
       patch(one, kAnswers, 0x40),
       Type::A,
       {},
       "reading answer 1 of 1: a label announces the reserved type 1, so this is not a name"},
      {"owner label 0x80",
       patch(one, kAnswers, 0x80),
       Type::A,
       {},
       "reading answer 1 of 1: a label announces the reserved type 2, so this is not a name"},
      {"record header cut",
       cut(one, kAnswers + 2 + 9),
       Type::A,
       {},
       "answer 1 of 1 has no room for its own header in a 40 byte packet"},
      {"record data cut",
       cut(one, one.size() - 2),
       Type::A,
       {},
       "answer 1 of 1 claims 4 bytes of data and 2 are left"},
      {"record missing",
       patch(one, 7, 2),
       Type::A,
       {},
       "reading answer 2 of 2: a name runs past the end of a 45 byte answer"},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
}  // namespace lv::dnsmsg
