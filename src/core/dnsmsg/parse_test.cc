/*
 * Feeds hand-built and FakeAnswer packets to Parse, asking every time for "example.org" with id
 * kID and the case's type. Each case checks either the parsed response code, truncation flag and
 * addresses, or the exact refusal text and whether it is tagged kErrNotOurs. Cases cover valid
 * answers, answers to other questions, and packets broken at each field. Cut and Patch derive
 * broken packets by trimming a valid packet or overwriting one of its bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dnsmsg/dnsmsg.h"
#include "core/dnsmsg/fake_answer.h"

namespace lv::dnsmsg {
namespace {

constexpr std::uint16_t kID = 0x4242;
// The 12-byte header, "example.org" as 1+7+1+3+1 = 13 wire bytes, and the 4 bytes of QTYPE and
// QCLASS add up to 29. That is the offset of the first answer's owner name.
constexpr std::size_t kAnswers = 12 + 13 + 4;  // where records start after "example.org"
const Bytes kV4{192, 0, 2, 1}, kV4b{198, 51, 100, 7};
const Bytes kV6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// CNAME data: the label "www" followed by a pointer to offset 12, the question name.
const Bytes kCNAME{3, 'w', 'w', 'w', 0xC0, 0x0C};

FakeAnswer Answer(Type t = Type::kA, std::string_view name = "example.org") {
  return FakeAnswer(kID, name, t);
}

// The id bytes equal kID. Only the low byte of each count is written, so counts given here must
// stay below 256.
Bytes Header(std::uint8_t flags, std::uint8_t rcode, std::uint16_t questions = 0, std::uint16_t answers = 0) {
  return {0x42,  0x42,
          flags, rcode,
          0,     static_cast<std::uint8_t>(questions),
          0,     static_cast<std::uint8_t>(answers),
          0,     0,
          0,     0};
}

Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// at() throws on an out-of-range offset, so a wrong index fails the test instead of writing past
// the end.
Bytes Patch(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

struct Case {
  std::string what;
  Bytes packet;
  Type want = Type::kA;
  // Compared only when err is empty; the err text must match the error's whole text.
  Message msg;      // when err is empty
  std::string err;  // the whole refusal
  bool not_ours = false;
};

// Succeeding cases compare the three Message fields one by one, so each mismatch is reported
// separately.
void Check(const Case& c) {
  auto got = Parse(c.packet, kID, "example.org", c.want);
  if (c.err.empty()) {
    ASSERT_TRUE(got.has_value()) << c.what << ": " << got.error().Text();
    EXPECT_EQ(got->response_code, c.msg.response_code) << c.what;
    EXPECT_EQ(got->truncated, c.msg.truncated) << c.what;
    EXPECT_EQ(got->addresses, c.msg.addresses) << c.what;
    return;
  }
  ASSERT_FALSE(got.has_value()) << c.what;
  EXPECT_EQ(got.error().Text(), c.err) << c.what;
  EXPECT_EQ(got.error().Is(kErrNotOurs), c.not_ours) << c.what;
}

TEST(Parse, ResponseCodesAndAddresses) {
  // In the cut case, "example.net" ends at byte 25 and 25 + 2 > 26, so the foreign name is never
  // compared; 25 + 4 > 26 then produces the length error.
  const Case cases[] = {
      {"bare header, rcode 0", Header(0x80, 0), Type::kA, {"NODATA", false, {}}},
      {"bare header, rcode 3", Header(0x80, 3), Type::kA, {"NXDOMAIN", false, {}}},
      {"bare header, rcode 9", Header(0x81, 9), Type::kA, {"RCODE9", false, {}}},
      {"nxdomain with question", Answer().Rcode(3).Packet(), Type::kA, {"NXDOMAIN", false, {}}},
      {"cname then two A",
       Answer().Record(5, kCNAME).Record(1, kV4).Record(1, kV4b).Packet(),
       Type::kA,
       {"NOERROR", false, {"192.0.2.1", "198.51.100.7"}}},
      {"AAAA",
       Answer(Type::kAaaa).Record(28, kV6).Packet(),
       Type::kAaaa,
       {"NOERROR", false, {"2001:db8::1"}}},
      {"only other types and classes",
       Answer().Record(28, kV6).Record(1, kV4, 3).Packet(),
       Type::kA,
       {"NODATA", false, {}}},
      {"servfail keeps its records",
       Answer().Rcode(2).Record(1, kV4).Packet(),
       Type::kA,
       {"SERVFAIL", false, {"192.0.2.1"}}},
      {"truncated", Answer().Truncated().Record(1, kV4).Packet(), Type::kA, {"NOERROR", true, {"192.0.2.1"}}},
      {"question name in other case",
       Answer(Type::kA, "EXAMPLE.Org").Record(1, kV4).Packet(),
       Type::kA,
       {"NOERROR", false, {"192.0.2.1"}}},
      {"question name with trailing dot",
       Answer(Type::kA, "example.org.").Packet(),
       Type::kA,
       {"NODATA", false, {}}},
      {"owner behind a pointer",
       Answer().Record(1, kV4, 1, {0xC0, 0x0C}).Packet(),
       Type::kA,
       {"NOERROR", false, {"192.0.2.1"}}},
      // Fewer than two bytes after the name: neither name nor type is compared.
      {"question cut after its name",
       Cut(Answer(Type::kA, "example.net").Packet(), 26),
       Type::kA,
       {},
       "question 1 of 1 runs past the end of a 26 byte answer"},
  };
  for (const auto& c : cases) Check(c);
}

TEST(Parse, RefusesAnswersToOtherQuestions) {
  // Patching byte 1 gives id 0x4243, read as 16963, against kID 0x4242, which is 16962. A question
  // name that is a pointer never matches.
  const Case cases[] = {
      {"other id",
       Patch(Answer().Packet(), 1, 0x43),
       Type::kA,
       {},
       "this answer belongs to a different question: it carries id 16963 and 16962 was asked",
       true},
      {"records without question",
       Header(0x80, 0, 0, 1),
       Type::kA,
       {},
       "this answer belongs to a different question: it carries 1 answer record(s) and no question, so nothing ties them to what was asked",
       true},
      {"other name",
       Answer(Type::kA, "example.net").Packet(),
       Type::kA,
       {},
       "this answer belongs to a different question: it answers a different name than the one that was asked",
       true},
      {"longer name",
       Answer(Type::kA, "www.example.org").Packet(),
       Type::kA,
       {},
       "this answer belongs to a different question: it answers a different name than the one that was asked",
       true},
      {"compressed question name",
       [] {
         // One question whose name is only a pointer to offset 12, followed by type A and class
         // IN.
         Bytes b = Header(0x80, 0, 1);
         b.insert(b.end(), {0xC0, 0x0C, 0, 1, 0, 1});
         return b;
       }(),
       Type::kA,
       {},
       "this answer belongs to a different question: it answers a different name than the one that was asked",
       true},
      {"other type",
       Answer(Type::kAaaa).Packet(),
       Type::kA,
       {},
       "this answer belongs to a different question: it answers a question about AAAA and A was asked",
       true},
  };
  for (const auto& c : cases) Check(c);
}

TEST(Parse, RefusesBrokenPackets) {
  // 29 bytes of header and question, a 2-byte owner pointer, 10 record-header bytes and 4 data
  // bytes make 45.
  const Bytes one = Answer().Record(1, kV4).Packet();
  // Cutting to 15 leaves 2 of the 7 bytes of the "example" label at 12. Patching byte 5 to 2
  // claims a second question at 29, the packet's end. The record-header cut keeps 29 + 2 + 9 = 40
  // bytes, one short of the header. The data cut leaves 2 of 4 data bytes. Patching byte 7 to 2
  // claims a second record at 45, the end.
  const Case cases[] = {
      {"11 bytes",
       Cut(Header(0x80, 0), 11),
       Type::kA,
       {},
       "an answer of 11 bytes is shorter than a DNS header"},
      {"a question",
       Query(kID, "example.org", Type::kA).value(),
       Type::kA,
       {},
       "this packet is a question, not an answer"},
      {"question name missing",
       Header(0x80, 0, 1),
       Type::kA,
       {},
       "reading question 1 of 1: a name runs past the end of a 12 byte answer"},
      {"question label past the end",
       Cut(Answer().Packet(), 15),
       Type::kA,
       {},
       "reading question 1 of 1: a label of 7 bytes runs past the end of a 15 byte answer"},
      {"second question missing",
       Patch(Answer().Packet(), 5, 2),
       Type::kA,
       {},
       "reading question 2 of 2: a name runs past the end of a 29 byte answer"},
      {"A record of 16 bytes",
       Answer().Record(1, kV6).Packet(),
       Type::kA,
       {},
       "answer 1 of 1: a A record carries 16 bytes of address"},
      {"AAAA record of 4 bytes",
       Answer(Type::kAaaa).Record(5, kCNAME).Record(28, kV4).Packet(),
       Type::kAaaa,
       {},
       "answer 2 of 2: a AAAA record carries 4 bytes of address"},
      {"owner label 0x40",
       Patch(one, kAnswers, 0x40),
       Type::kA,
       {},
       "reading answer 1 of 1: a label announces the reserved type 1, so this is not a name"},
      {"owner label 0x80",
       Patch(one, kAnswers, 0x80),
       Type::kA,
       {},
       "reading answer 1 of 1: a label announces the reserved type 2, so this is not a name"},
      {"record header cut",
       Cut(one, kAnswers + 2 + 9),
       Type::kA,
       {},
       "answer 1 of 1 has no room for its own header in a 40 byte packet"},
      {"record data cut",
       Cut(one, one.size() - 2),
       Type::kA,
       {},
       "answer 1 of 1 claims 4 bytes of data and 2 are left"},
      {"record missing",
       Patch(one, 7, 2),
       Type::kA,
       {},
       "reading answer 2 of 2: a name runs past the end of a 45 byte answer"},
  };
  for (const auto& c : cases) Check(c);
}

}  // namespace
}  // namespace lv::dnsmsg
