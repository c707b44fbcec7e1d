#include <windows.h>

#include <gtest/gtest.h>

#include "cmd/linkvetter/arguments.h"

namespace lv::cmd {
namespace {

// The command line arrives as UTF-16 and leaves as UTF-8; a lone surrogate has no UTF-8 form and is
// refused with the byte where the converted argument stops being UTF-8.
TEST(Arguments, WideArgumentsBecomeUTF8OrAreRefused) {
  struct Case {
    std::vector<std::wstring_view> wide;
    std::vector<std::string> args;  // empty when refused
    std::string refusal;
  };
  // clang-format off
  const Case cases[] = {
      {{L"--out", L"C:\\Daten\\bericht-\u00fc.json"}, {"--out", "C:\\Daten\\bericht-\xc3\xbc.json"}, ""},
      {{L"https://b\u00fccher.example/", L"\u65e5\u672c"}, {"https://b\xc3\xbc" "cher.example/", "\xe6\x97\xa5\xe6\x9c\xac"}, ""},
      {{L"\U0001F600x"}, {"\xf0\x9f\x98\x80x"}, ""},
      {{L"ok", std::wstring_view(L"ab\xD800", 3)}, {}, "the command-line argument 2 is not UTF-8 text (it stops being UTF-8 at byte 3)"},
      {{std::wstring_view(L"\xDC00z", 2)}, {}, "the command-line argument 1 is not UTF-8 text (it stops being UTF-8 at byte 1)"},
      {{std::wstring_view(L"\xDBFF\xDBFF\xDFFF", 3)}, {}, "the command-line argument 1 is not UTF-8 text (it stops being UTF-8 at byte 1)"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto got = ArgumentsFromWide(c.wide);
    if (c.refusal.empty()) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, c.args);
    } else {
      ASSERT_FALSE(got) << c.refusal;
      EXPECT_EQ(got.error().message, c.refusal);
      EXPECT_EQ(got.error().code, exitcode::kUsage);
    }
  }
}

// Variables are read in UTF-16: a value beyond the ANSI code page arrives whole; unset is absent and
// set-but-empty is empty; a value longer than the first guess is read whole.
TEST(Arguments, VariablesAreReadInUTF16) {
  const std::wstring long_value(1000, L'\u00e9');
  const struct {
    const wchar_t* value;  // null: unset
    std::optional<std::string> read;
  } cases[] = {
      {L"C:\\Daten\\pr\u00fcfung\\ca.pem",
       "C:\\Daten\\pr\xc3\xbc"
       "fung\\ca.pem"},
      {L"b\u00fccher.example,\u65e5\u672c.example",
       "b\xc3\xbc"
       "cher.example,\xe6\x97\xa5\xe6\x9c\xac.example"},
      {L"", ""},
      {nullptr, std::nullopt},
      {long_value.c_str(),
       [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += "\xc3\xa9";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LV_TEST_VARIABLE", c.value));
    EXPECT_EQ(Variable("LV_TEST_VARIABLE"), c.read);
  }
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LV_TEST_VARIABLE", nullptr));
}

}  // namespace
}  // namespace lv::cmd
