#include "adapter/file/reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapter/file/errors.h"

namespace lv::file {
namespace {

TEST(Capped, StopsOneBytePastTheLimit) {
  struct Case {
    std::size_t size, chunk;
    std::int64_t limit;
    bool too_large;
  };
  const Case cases[] = {
      {10, 100, 10, false}, {11, 100, 10, true}, {9, 100, 10, false}, {0, 100, 1, false},
      {10, 3, 10, false},   {11, 3, 10, true},   {1000, 7, 10, true}, {1, 1, 0x7fffffffffffffff, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in chunks of " << c.chunk << " under " << c.limit);
    std::string data(c.size, 'x');
    std::size_t handed = 0;
    auto inner = std::make_shared<Reader>(StringReader(data, c.chunk));
    Reader counting([&, inner](std::span<char> buf) {
      auto n = inner->Read(buf);
      if (n) handed += *n;
      return n;
    });
    bool closed = false;
    Reader capped =
        Capped(Reader([&](std::span<char> b) { return counting.Read(b); }, [&] { closed = true; }), "/r.json",
               c.limit);

    std::string got;
    std::optional<Error> err;
    char buf[64];
    for (int i = 0; i < 1000; ++i) {
      auto n = capped.Read(buf);
      if (!n) {
        err = n.error();
        break;
      }
      if (*n == 0) break;
      got.append(buf, *n);
    }
    EXPECT_EQ(err.has_value(), c.too_large);
    if (c.too_large) {
      auto big = As<TooLarge>(*err);
      ASSERT_NE(big, nullptr);
      EXPECT_EQ(big->limit, c.limit);
      EXPECT_EQ(
          err->Text(),
          fmt::format(
              "/r.json is larger than the {} bytes this may be read under, so it was not handed to a parser",
              c.limit));
      EXPECT_EQ(got.size(), static_cast<std::size_t>(c.limit)) << "the bytes up to the limit are handed over";
    } else {
      EXPECT_EQ(got, data);
    }
    EXPECT_LE(handed, std::min<std::uint64_t>(c.size, static_cast<std::uint64_t>(c.limit) + 1));
    capped.Close();
    EXPECT_TRUE(closed) << "closing the capped reader closes the source";
  }
}

}  // namespace
}  // namespace lv::file
