/*
 * Table-driven checks of ToASCII: one table gives hosts with the exact ASCII each must become, the
 * other gives hosts that must be refused with the exact error sentence. Together they pin the case
 * rules, empty labels, the 63-octet and 512-code-point limits, and which label names the failure.
 */
#include "core/idna/idna.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace lv::idna {
namespace {

const std::string kUmlaut = "\xC3\xBC";  // ü

// Builds labels from a multi-byte character so the length limits can be reached exactly.
std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ToASCII, ConvertsOnlyLabelsThatNeedIt) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"WWW.Example.ORG", "WWW.Example.ORG"},  // ASCII stays as given, case included
      {"", ""},
      {"b" + kUmlaut + "cher.example", "xn--bcher-kva.example"},
      {"WWW.B\xC3\x9C"
       "CHER.Example.",
       "www.xn--bcher-kva.example."},
      {"a..b" + kUmlaut, "a..xn--b-eha"},
      {"\xE2\x84\xAA"
       "elvin.example",
       "kelvin.example"},  // KELVIN SIGN lower-cases to ASCII
      {Repeat(kUmlaut, 57) + ".de", "xn--td" + std::string(57, 'a') + ".de"},  // 63 octets
  };
  for (const auto& c : cases) {
    auto got = ToASCII(c.in);
    // Stops at the first host that fails, printing its error, since *got would not hold a value.
    ASSERT_TRUE(got.has_value()) << c.in << ": " << got.error().Text();
    EXPECT_EQ(*got, c.want) << c.in;
  }
}

// Cases sit one step past each limit: 58 ü give a 64-octet label, 513 ü exceed the code-point cap.
TEST(ToASCII, RefusesWhatItCannotConvertFaithfully) {
  const std::string accent = "cafe\xCC\x81";  // e + COMBINING ACUTE ACCENT
  const std::string long58 = Repeat(kUmlaut, 58), long513 = Repeat(kUmlaut, 513);
  struct Case {
    std::string in, want;
  } cases[] = {
      {accent + ".fr",
       "the name carries a combining mark in " + text::Quote(accent) +
           ", and linkvetter converts international names without composing them first - give the name in its xn-- form, which is what your browser sends"},
      {"b" + kUmlaut + "\xFF.de",
       R"(the label "b)" + kUmlaut + R"(\xff" is not valid UTF-8, so there is no name in it to convert)"},
      {long513 + ".de", "the label " + text::Quote(long513) +
                            " holds 513 characters, which is past anything a DNS label can carry"},
      {long58, "the label " + text::Quote(long58) + " becomes xn--td" + std::string(58, 'a') +
                   ", which is 64 octets and 63 is the most a DNS label may carry"},
      // The first failing label decides, and it is named in its lower-cased form.
      {"\xC3\x9C\xFF." + accent,
       "the label \"" + kUmlaut + "\\xff\" is not valid UTF-8, so there is no name in it to convert"},
  };
  for (const auto& c : cases) {
    auto got = ToASCII(c.in);
    // The streamed *got is evaluated only when the assertion fails, that is, when a value exists.
    ASSERT_FALSE(got.has_value()) << c.in << " became " << *got;
    EXPECT_EQ(got.error().Text(), c.want);
  }
}

}  // namespace
}  // namespace lv::idna
