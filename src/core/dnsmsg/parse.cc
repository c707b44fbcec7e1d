/*
 * Reads a DNS answer and checks it against the question that was asked. Parse first checks the
 * header length, the identifier, the QR bit and the counts. ReadQuestions then steps over the
 * question section and holds the first question's name and type to the request. ReadAnswers walks
 * each answer record, bounds-checks it, and turns A or AAAA data of class IN into text. The first
 * failure stops the parse, and failures meaning the packet answers some other question go through
 * NotOurs. The response code and the truncation flag are read only after both sections parse.
 */
#include <fmt/format.h>

#include "core/dnsmsg/address.h"
#include "core/dnsmsg/dnsmsg.h"
#include "core/dnsmsg/name.h"
#include "core/dnsmsg/wire.h"

namespace lv::dnsmsg {
namespace {

constexpr std::size_t kQuestionTail = 4;   // QTYPE, QCLASS
constexpr std::size_t kRecordHeader = 10;  // TYPE, CLASS, TTL, RDLENGTH

using Packet = std::span<const std::uint8_t>;

// Tags the error with kErrNotOurs so that Is() finds it, and starts its text with the same phrase.
// For example: "this answer belongs to a different question: it carries id 16963 and 16962 was
// asked".
Error NotOurs(std::string_view why) {
  return Error::Of(kErrNotOurs, fmt::format("{}: {}", kErrNotOurs.text, why));
}

struct Asked {
  std::string_view name;
  Type type;
};

// Steps over the question section; only the first question is held to what was asked.
Result<std::size_t> ReadQuestions(Packet msg, unsigned count, const Asked& want) {
  std::size_t at = kHeaderSize;
  for (unsigned i = 1; i <= count; ++i) {
    auto end = SkipName(msg, at);
    if (!end) return Fail(Wrapf(fmt::format("reading question {} of {}", i, count), end.error()));
    // Name and type are compared only when the two QTYPE bytes are present. A shorter question
    // falls through to the length check below, so a cut packet is reported as broken rather than
    // foreign. QCLASS is never compared.
    if (i == 1 && *end + 2 <= msg.size()) {
      if (!SameName(msg, at, want.name))
        return Fail(NotOurs("it answers a different name than the one that was asked"));
      const auto got = static_cast<Type>(Get16(msg, *end));
      if (got != want.type) {
        return Fail(NotOurs(
            fmt::format("it answers a question about {} and {} was asked", String(got), String(want.type))));
      }
    }
    if (*end + kQuestionTail > msg.size()) {
      return Fail(
          fmt::format("question {} of {} runs past the end of a {} byte answer", i, count, msg.size()));
    }
    at = *end + kQuestionTail;
  }
  return at;
}

Result<std::string> AddressOf(Type t, Packet data) {
  // Any type other than A is held to 16 bytes.
  const std::size_t want = t == Type::kA ? 4 : 16;
  if (data.size() != want)
    return Fail(fmt::format("a {} record carries {} bytes of address", String(t), data.size()));
  return AddressText(data);
}

// Collects the addresses of the wanted type and class; other records are stepped over.
Result<std::vector<std::string>> ReadAnswers(Packet msg, std::size_t at, unsigned count, Type want) {
  std::vector<std::string> addresses;
  for (unsigned i = 1; i <= count; ++i) {
    auto end = SkipName(msg, at);
    if (!end) return Fail(Wrapf(fmt::format("reading answer {} of {}", i, count), end.error()));
    if (*end + kRecordHeader > msg.size()) {
      return Fail(fmt::format("answer {} of {} has no room for its own header in a {} byte packet", i, count,
                              msg.size()));
    }
    const auto type = static_cast<Type>(Get16(msg, *end));
    const auto cls = Get16(msg, *end + 2);
    // RDLENGTH sits after TYPE, CLASS and the four-byte TTL.
    const std::size_t length = Get16(msg, *end + 8);
    const std::size_t data = *end + kRecordHeader;
    if (data + length > msg.size()) {
      return Fail(fmt::format("answer {} of {} claims {} bytes of data and {} are left", i, count, length,
                              msg.size() - data));
    }
    // Records of other types or classes are bounds-checked and skipped, so a CNAME before the A
    // records still parses.
    if (type == want && cls == kClassIN) {
      auto address = AddressOf(type, msg.subspan(data, length));
      if (!address) return Fail(Wrapf(fmt::format("answer {} of {}", i, count), address.error()));
      addresses.push_back(std::move(*address));
    }
    at = data + length;
  }
  return addresses;
}

}  // namespace

Result<Message> Parse(Packet msg, std::uint16_t want_id, std::string_view want_name, Type want) {
  if (msg.size() < kHeaderSize)
    return Fail(fmt::format("an answer of {} bytes is shorter than a DNS header", msg.size()));
  if (const auto id = Get16(msg, 0); id != want_id) {
    return Fail(NotOurs(fmt::format("it carries id {} and {} was asked", id, want_id)));
  }
  if ((msg[2] & 0x80) == 0) return Fail("this packet is a question, not an answer");
  const unsigned questions = Get16(msg, 4), answers = Get16(msg, 6);
  // A bare header with neither questions nor answers is accepted and reported by its response code
  // alone.
  if (questions == 0 && answers != 0) {
    return Fail(NotOurs(fmt::format(
        "it carries {} answer record(s) and no question, so nothing ties them to what was asked", answers)));
  }
  auto at = ReadQuestions(msg, questions, {want_name, want});
  if (!at) return Fail(at.error());
  auto addresses = ReadAnswers(msg, *at, answers, want);
  if (!addresses) return Fail(addresses.error());

  const unsigned rcode = msg[3] & 0x0F;
  Message out;
  // NOERROR with no usable address is reported as NODATA; other codes keep their name even when
  // addresses were found.
  out.response_code = rcode == 0 && addresses->empty() ? "NODATA" : ResponseCodeName(rcode);
  out.truncated = (msg[2] & 0x02) != 0;
  out.addresses = std::move(*addresses);
  return out;
}

}  // namespace lv::dnsmsg
