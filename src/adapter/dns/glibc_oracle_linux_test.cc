// glibc itself is the oracle for nameserver lines: over a generated corpus of address texts, the
// resolvers our reader finds are exactly those glibc's resolver would send to (its inet_aton for the
// whole value, else inet_pton for IPv6 up to a zone).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "adapter/dns/enumerate.h"

namespace lv::dns {
namespace {

// What one reading of a value produced. All three fields are compared, so glibc and our reader
// must agree on family, bytes and zone.
struct Seen {
  int family = 0;
  std::array<unsigned char, 16> bytes{};
  std::string zone;
  bool operator==(const Seen&) const = default;
};

// What glibc's resolver makes of one nameserver value (res_init's reading of the line).
std::optional<Seen> GlibcReads(const std::string& value) {
  Seen s;
  in_addr a{};
  // inet_aton stops at white space; the resolver wants the whole value read.
  const bool blank = std::any_of(value.begin(), value.end(), [](unsigned char c) { return std::isspace(c); });
  // Only a value that inet_aton takes whole counts as IPv4. Its four bytes are copied in the
  // network order in_addr keeps.
  if (!value.empty() && !blank && ::inet_aton(value.c_str(), &a) == 1) {
    s.family = AF_INET;
    std::memcpy(s.bytes.data(), &a, 4);
    return s;
  }
  // Otherwise only the text before the first '%' must parse as IPv6, and whatever follows is the
  // zone: "fe80::53%" gives an empty zone, "fe80::53%eth0" gives "eth0".
  const auto pct = value.find('%');
  const std::string address = value.substr(0, pct);
  if (address.empty() || ::inet_pton(AF_INET6, address.c_str(), s.bytes.data()) != 1) return std::nullopt;
  s.family = AF_INET6;
  if (pct != std::string::npos) s.zone = value.substr(pct + 1);
  return s;
}

// What our reader made of it, read back with the same library.
std::optional<Seen> OursRead(const std::string& value) {
  // Wraps the value in a one-line resolv.conf text. Getting no line back means our reader refused
  // the value.
  auto lines = NameserverLines("nameserver " + value + "\n");
  if (lines.empty()) return std::nullopt;
  // One nameserver line may give at most one resolver.
  EXPECT_EQ(lines.size(), 1u) << value;
  Seen s;
  const std::string& text = lines[0];
  const auto pct = text.find('%');
  const std::string address = text.substr(0, pct);
  if (pct != std::string::npos) s.zone = text.substr(pct + 1);
  if (::inet_pton(AF_INET, address.c_str(), s.bytes.data()) == 1) {
    s.family = AF_INET;
  } else if (::inet_pton(AF_INET6, address.c_str(), s.bytes.data()) == 1) {
    s.family = AF_INET6;
  } else {
    // A text that is no address still returns a Seen with family 0, so the comparison with glibc
    // fails for it too.
    ADD_FAILURE() << value << " was read as " << text << ", which is no address";
  }
  return s;
}

// Numbers in every base inet_aton knows, near the edges of each part's width, with stray characters.
std::string V4Like(std::mt19937& rng) {
  // Picks one of the given strings uniformly.
  auto pick = [&](auto... options) {
    const std::vector<std::string> all{options...};
    return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)];
  };
  auto number = [&]() {
    const std::vector<std::uint64_t> edges{0,
                                           1,
                                           7,
                                           8,
                                           9,
                                           10,
                                           44,
                                           127,
                                           255,
                                           256,
                                           65535,
                                           65536,
                                           16777215,
                                           16777216,
                                           4294967295ull,
                                           4294967296ull,
                                           18446744073709551615ull};
    // One draw in three is a small number up to 300. The rest are edge values: each width
    // inet_aton gives a part (8, 16, 24, 32 bits) and one past it, up to 2^64-1.
    std::uint64_t v = std::uniform_int_distribution<int>(0, 2)(rng) == 0
                          ? std::uniform_int_distribution<std::uint64_t>(0, 300)(rng)
                          : edges[std::uniform_int_distribution<std::size_t>(0, edges.size() - 1)(rng)];
    // Writes the number in octal, lower- or upper-case hex, with a "00" prefix, as a malformed
    // fragment, or as plain decimal. inet_aton reads the "00" form as octal, so any 8 or 9 in it
    // makes the value invalid.
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0:
        return fmt::format("0{:o}", v);
      case 1:
        return fmt::format("0x{:x}", v);
      case 2:
        return fmt::format("0X{:X}", v);
      case 3:
        return "00" + std::to_string(v);
      case 4:
        return pick(std::string("0x"), std::string("08"), std::string("09"), std::string("0xg"),
                    std::string("-1"), std::string("+1"), std::string(""));
      default:
        return std::to_string(v);
    }
  };
  std::string out = number();
  // One to five dotted parts; inet_aton takes at most four, so every five-part value must be
  // refused.
  const int parts = std::uniform_int_distribution<int>(1, 5)(rng);
  for (int i = 1; i < parts; ++i) out += "." + number();
  // One value in ten gets a tail: a trailing dot, a control character, comment-like text, a zone
  // or a stray letter.
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
      out += pick(std::string("."), std::string("\r"), std::string("\v"), std::string("#x"),
                  std::string(";x"), std::string("%eth0"), std::string("x"));
      break;
    default:
      break;
  }
  return out;
}

std::string V6Like(std::mt19937& rng) {
  // Random strings of 1 to 40 characters, weighted toward ':' by its repeats, with '.', '%' and
  // non-hex letters mixed in.
  static const std::string kAlphabet = "0123456789abcdefABCDEF:::::..%xg";
  std::string out;
  const int n = std::uniform_int_distribution<int>(1, 40)(rng);
  for (int i = 0; i < n; ++i)
    out += kAlphabet[std::uniform_int_distribution<std::size_t>(0, kAlphabet.size() - 1)(rng)];
  return out;
}

TEST(GlibcOracle, NameserverValuesReadAsGlibcReadsThem) {
  std::mt19937 rng(20261216);
  // Hand-picked values first: short and mixed-base IPv4 forms, zones with and without a name,
  // embedded quads, too many groups and trailing junk.
  std::vector<std::string> corpus{"127.54.1",
                                  "127.054.0.1",
                                  "0x7f.1",
                                  "2130706433",
                                  "017700000001",
                                  "127.0.0.1",
                                  "fe80::53%eth0",
                                  "fe80::53%",
                                  "::ffff:1.2.3.4",
                                  "::1.2.3.4",
                                  "1.2.3.4%x",
                                  "2001:db8::53;x",
                                  "1:2:3:4:5:6:7:8",
                                  "1:2:3:4:5:6:7:8:9",
                                  "::",
                                  "0",
                                  "0x",
                                  "1.2.3.04",
                                  "1.2.3.4."};
  // Then random values, one in three of them IPv6-like.
  for (int i = 0; i < 60000; ++i) corpus.push_back(i % 3 == 0 ? V6Like(rng) : V4Like(rng));
  // Structured IPv6 texts: groups of 0-5 hex digits around one or two "::", an embedded quad sometimes.
  for (int i = 0; i < 30000; ++i) {
    std::string s;
    const int groups = std::uniform_int_distribution<int>(0, 9)(rng);
    // gap says where "::" goes: -1 for nowhere, groups for the end. With groups 3 and gap 1 the
    // text is group, "::", group, ":", group; with groups 0 and gap 0 it is "::".
    const int gap = std::uniform_int_distribution<int>(-1, groups)(rng);
    for (int g = 0; g < groups; ++g) {
      if (g == gap)
        s += "::";
      else if (g > 0)
        s += ":";
      const int digits = std::uniform_int_distribution<int>(0, 5)(rng);
      for (int d = 0; d < digits; ++d)
        s += "0123456789abcdef"[std::uniform_int_distribution<int>(0, 15)(rng)];
    }
    if (gap == groups) s += "::";
    // One value in five gets an IPv4-like tail, joined by ':' unless the text so far is empty.
    if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) s += (s.empty() ? "" : ":") + V4Like(rng);
    corpus.push_back(s);
  }
  // agreed counts the values both readings treat alike. accepted counts those both take as
  // addresses.
  int agreed = 0, accepted = 0;
  for (const auto& value : corpus) {
    auto theirs = GlibcReads(value);
    auto ours = OursRead(value);
    EXPECT_EQ(ours.has_value(), theirs.has_value()) << '"' << value << '"';
    if (ours && theirs) {
      EXPECT_TRUE(*ours == *theirs) << '"' << value << '"';
      ++accepted;
    }
    // The bool adds as 0 or 1.
    agreed += ours.has_value() == theirs.has_value() && (!ours || *ours == *theirs);
  }
  // Every value in the corpus must agree.
  EXPECT_EQ(agreed, static_cast<int>(corpus.size()));
  EXPECT_GT(accepted, 5000);  // the corpus reaches both outcomes in number
  // Records the corpus size and the number accepted in the test's output.
  RecordProperty("corpus", static_cast<int>(corpus.size()));
  RecordProperty("accepted", accepted);
}

}  // namespace
}  // namespace lv::dns
