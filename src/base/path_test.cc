#include "base/path.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

// UTF-8 text becomes the path of those characters (on Windows, whose paths are UTF-16, where a narrow
// string would have been read in another encoding) and comes back unchanged through path operations.
TEST(Path, UTF8RoundTripsThroughPaths) {
  const struct {
    std::string text;
    std::wstring wide;
  } cases[] = {
      {"bericht-\xc3\xbc.json", L"bericht-\u00fc.json"},
      {"pr\xc3\xbc"
       "fung-\xe6\x97\xa5\xe6\x9c\xac",
       L"pr\u00fcfung-\u65e5\u672c"},
      {"plain", L"plain"},
  };
  for (const auto& c : cases) {
    const auto path = PathOf(c.text);
#if defined(_WIN32)
    EXPECT_EQ(path.wstring(), c.wide) << c.text;
#endif
    EXPECT_EQ(TextOf(path), c.text);
    EXPECT_EQ(TextOf(PathOf("a/" + c.text + "/../b").lexically_normal().parent_path().filename()), "a");
    EXPECT_EQ(TextOf((PathOf(c.text) / "x").parent_path()), c.text);
  }
}

}  // namespace
}  // namespace lv
