#include "adapter/launch/cmdline.h"

#include <gtest/gtest.h>

namespace lv::launch {
namespace {

TEST(QuoteArgument, QuotesOnlyWhatNeedsItAndEscapesQuotesAndTheirBackslashes) {
  // clang-format off
  struct Case { std::string arg, quoted; } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // the final backslash would escape the quote
      {"a\\\\b", "a\\\\b"},                                  // backslashes alone stay as they are
      {"a\\\"b", "\"a\\\\\\\"b\""},                          // a backslash before a quote doubles
      {"\\\\server\\share", "\\\\server\\share"},
      {"end\\", "end\\"},
      {"\"", "\"\\\"\""},
      {"caf\xc3\xa9 au lait", "\"caf\xc3\xa9 au lait\""},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.arg), c.quoted) << c.arg;
}

TEST(CommandLine, QuotesTheProgramAndRefusesWhatCannotBeCarried) {
  auto line = CommandLine("C:\\Program Files\\Git\\bin\\git.exe", {"config", "--get", "a b"});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "\"C:\\Program Files\\Git\\bin\\git.exe\" config --get \"a b\"");
  EXPECT_FALSE(CommandLine("C:\\odd\"name.exe", {}));
  EXPECT_FALSE(CommandLine("C:\\x.exe", {std::string("nul\0here", 8)}));
}

}  // namespace
}  // namespace lv::launch
