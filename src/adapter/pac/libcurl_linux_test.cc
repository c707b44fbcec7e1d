#include "adapter/pac/libcurl.h"

#include <gtest/gtest.h>

#include "adapter/pac/fetch.h"

namespace lv::pac {
namespace {

// A library that is missing, and one that loads but is not libcurl: each is an error value that
// says which, never a crash.
TEST(Libcurl, MissingOrForeignLibraryIsAnError) {
  struct Case {
    const char* name;
    const char* says;
  };
  for (const Case& c : {Case{"libcurl-linkvetter-absent.so.4", "could not be loaded on this machine"},
                        Case{"libc.so.6", "lacks curl_global_init"}}) {
    auto lib = OpenLibcurl(c.name);
    ASSERT_FALSE(lib) << c.name;
    EXPECT_TRUE(Is(lib.error(), kErrLibcurlUnavailable)) << c.name;
    EXPECT_NE(lib.error().Text().find(c.says), std::string::npos) << lib.error().Text();
    EXPECT_TRUE(lib.error().Text().starts_with("the automatic configuration script could not be fetched: "));
  }
}

TEST(Libcurl, LoadsTheInstalledLibraryOnce) {
  auto first = LoadLibcurl();
  ASSERT_TRUE(first) << first.error().Text();
  auto again = LoadLibcurl();
  ASSERT_TRUE(again);
  EXPECT_EQ(*first, *again);
  EXPECT_NE((*first)->easy_perform, nullptr);
  EXPECT_NE((*first)->free_memory, nullptr);
}

// The fetch hands the loader's error on before it connects anywhere: with the library there, the
// same address gives a dial failure instead.
TEST(Libcurl, FetchWithoutTheLibraryFailsBeforeDialling) {
  const auto allow = [](const std::string&) -> lv::Result<void> { return {}; };
  const LibcurlLoader absent = []() -> lv::Result<const Libcurl*> {
    auto lib = OpenLibcurl("libcurl-linkvetter-absent.so.4");
    if (!lib) return Fail(lib.error());
    return nullptr;
  };
  const auto ctx = Context();
  const std::string address = "http://127.0.0.1:9/p.pac";  // discard: nothing listens
  auto without = Fetch(allow, 1024, absent)(ctx, address);
  ASSERT_FALSE(without);
  EXPECT_TRUE(Is(without.error(), kErrLibcurlUnavailable)) << without.error().Text();
  auto with = Fetch(allow, 1024)(ctx, address);
  ASSERT_FALSE(with);
  EXPECT_FALSE(Is(with.error(), kErrLibcurlUnavailable)) << with.error().Text();
}

}  // namespace
}  // namespace lv::pac
