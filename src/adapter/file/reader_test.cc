/*
 * Tests the Reader helpers with in-memory and hand-written sources: ReadAll over many sizes and
 * read chunks, including how much room it keeps, the first error passed on, and Capped over limits
 * at, below and above the data size. For each capped case the test checks the bytes handed over,
 * the bytes taken from the source, and that closing reaches the source.
 */
#include "adapter/file/reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "adapter/file/errors.h"

namespace lv::file {
namespace {

// Every byte in order whatever the sizes of the reads, and a text that just fills the room read
// into is not moved into room twice its size to find its end.
TEST(ReadAll, ReadsEveryByteAndGrowsOnlyForMore) {
  // The sizes sit around the 4096-byte probe and the 64 KiB first reservation, including powers of
  // two that exactly fill a reservation.
  const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 61440, 65535, 65536, 65537, 131072, 300001};
  const std::size_t chunks[] = {SIZE_MAX, 4096, 1000, 1};
  for (std::size_t size : sizes) {
    std::string data(size, '\0');
    // A position-dependent pattern, so a byte that is lost, repeated or moved makes the comparison
    // fail.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 % 251);
    for (std::size_t chunk : chunks) {
      SCOPED_TRACE(testing::Message() << size << " bytes in chunks of " << chunk);
      Reader r = StringReader(data, chunk);
      auto all = ReadAll(r);
      ASSERT_TRUE(all.has_value()) << all.error().Text();
      EXPECT_EQ(*all, data);
      // For 65536 bytes, the 64 KiB reservation fills exactly and the next probe finds the end, so
      // capacity stays 65536 instead of doubling to 131072.
      if (size >= 65536 && (size & (size - 1)) == 0) {
        EXPECT_EQ(all->capacity(), size);
      }
    }
  }
}

TEST(ReadAll, PassesOnTheFirstError) {
  int reads = 0;
  Reader r([&](std::span<char> buf) -> Result<std::size_t> {
    // Two one-byte reads succeed before the third fails; the bytes already read are dropped, and
    // only the error is returned.
    if (++reads == 3) return Fail("the disk went away");
    buf[0] = 'x';
    return 1;
  });
  auto all = ReadAll(r);
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error().Text(), "the disk went away");
}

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
    // The counting wrapper totals what the inner source actually gave, separate from what the cap
    // handed on.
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
    // The loop is bounded at 1000 reads so that a cap that never ends fails the test instead of
    // hanging it.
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
      // On refusal, exactly limit bytes arrive first: with 11 bytes under 10, the bytes read reach
      // 11, one is dropped, 10 are kept, and the next read fails.
      EXPECT_EQ(got.size(), static_cast<std::size_t>(c.limit)) << "the bytes up to the limit are handed over";
    } else {
      EXPECT_EQ(got, data);
    }
    // 1000 bytes in chunks of 7 under 10: the first read asks for 11 and gets 7, the second asks
    // for 4 and gets 4, so 11 bytes are taken, the limit plus one.
    EXPECT_LE(handed, std::min<std::uint64_t>(c.size, static_cast<std::uint64_t>(c.limit) + 1));
    capped.Close();
    // The close function given to the source is reached through the cap's close, which closes the
    // inner reader.
    EXPECT_TRUE(closed) << "closing the capped reader closes the source";
  }
}

}  // namespace
}  // namespace lv::file
