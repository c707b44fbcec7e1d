#include "core/report/words.h"

#include <gtest/gtest.h>

namespace lv::report {
namespace {

struct Case {
  std::string_view value, word;
  bool whole, stem;
};

TEST(Words, WholeWordAndStem) {
  const Case cases[] = {
      {"MITM proxy", "mitm", true, true},
      {"submitm", "mitm", false, false},
      {"Intercepting CA", "intercept", false, true},
      {"unintercepted", "intercept", false, false},
      {"any text", "", false, false},
      {"", "", false, false},
      // A failed occurrence does not hide a later one.
      {"xmitm mitm", "mitm", true, true},
      {"mitmx mitm", "mitm", true, true},
      // Hyphen and underscore bound a word; digits do not.
      {"corp-intercept_ca", "intercept", true, true},
      {"mitm2", "mitm", false, true},
      {"2mitm", "mitm", false, false},
      // Non-ASCII letters bind, and are lower-cased.
      {"ÉMITM", "mitm", false, false},
      {"MITMé", "mitm", false, true},
      {"ΑΝΤΙΓΡΑΦΉ Ελέγχου", "αντιγραφή", true, true},
      {"ÜBERWACHUNG ca", "überwachung", true, true},
      // The word is lower-cased too, multi-word phrases match across spaces.
      {"A Man In The Middle box", "Man in the MIDDLE", true, true},
      // An invalid byte reads as U+FFFD, a word character.
      {"\xffmitm", "mitm", false, false},
      {"mitm\xff", "mitm", false, true},
      // Punctuation from outside ASCII bounds.
      {"«mitm»", "mitm", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContainsWord(c.value, c.word), c.whole) << c.value << " / " << c.word;
    EXPECT_EQ(ContainsWordStem(c.value, c.word), c.stem) << c.value << " / " << c.word;
  }
}

TEST(Words, Lower) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ÜBER Straße MITM", "über straße mitm"},
      {"ΣΟΦΊΑ", "σοφία"},
      {"a\xff.", "a\uFFFD."},  // an invalid byte reads as U+FFFD
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Lower(in), want) << in;
}

}  // namespace
}  // namespace lv::report
