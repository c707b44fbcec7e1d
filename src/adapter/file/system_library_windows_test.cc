/*
 * Checks on a real Windows system that libraries come from the system directory, that exported
 * names are found and absent ones are not, and that each way the directory query can fail gives
 * its own message. The failure cases call LoadSystemLibraryWith directly, with small functions in
 * place of GetSystemDirectoryW.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "adapter/file/system_library.h"
#include "adapter/file/wide.h"

namespace lv::file {
namespace {

std::string SystemDirectory() {
  wchar_t dir[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
  // Empty when the query fails or the directory does not fit MAX_PATH, which the first test
  // rejects before loading anything.
  return n > 0 && n < MAX_PATH ? Narrow(std::wstring_view(dir, n)) : std::string();
}

// The loaded module is the file in the system directory, and its functions can be found.
TEST(SystemLibrary, LoadsFromTheSystemDirectory) {
  const std::string dir = SystemDirectory();
  ASSERT_FALSE(dir.empty());
  for (const char* name : {"iphlpapi.dll", "winhttp.dll"}) {
    SCOPED_TRACE(name);
    auto library = LoadSystemLibrary(name);
    ASSERT_TRUE(library) << library.error().Text();
    wchar_t loaded[MAX_PATH];
    // Asks Windows which file the handle was loaded from; the TRUE below makes the ordinal
    // comparison ignore case, as Windows file names do.
    const DWORD n = ::GetModuleFileNameW(static_cast<HMODULE>(library->Handle()), loaded, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(CompareStringOrdinal(loaded, static_cast<int>(n), Wide(dir + "\\" + name).c_str(), -1, TRUE),
              CSTR_EQUAL)
        << Narrow(std::wstring_view(loaded, n));
  }
  auto winhttp = LoadSystemLibrary("winhttp.dll");
  ASSERT_TRUE(winhttp);
  // The test expects an exported name to give a pointer and a name the library does not export to
  // give nullptr, as GetProcAddress does.
  EXPECT_NE(winhttp->Function<void (*)()>("WinHttpGetDefaultProxyConfiguration"), nullptr);
  EXPECT_EQ(winhttp->Function<void (*)()>("NoSuchFunction"), nullptr);
}

// A name that is not in the system directory is not looked for anywhere else.
TEST(SystemLibrary, MissingLibraryNamesTheSystemDirectoryPath) {
  auto library = LoadSystemLibrary("lv-no-such-library.dll");
  ASSERT_FALSE(library);
  // The message must begin with "loading", the system-directory path and a colon, as WinError
  // builds it, so the load was tried at that full path only; the system's own words after the
  // colon are not checked.
  EXPECT_TRUE(
      library.error().Text().starts_with("loading " + SystemDirectory() + "\\lv-no-such-library.dll: "))
      << library.error().Text();
}

// Returns 0, which the loader treats as the query failing.
unsigned NoDirectory(wchar_t*, unsigned) {
  return 0;
}
// Returns exactly the buffer size, which the loader's n >= size check reads as a directory that
// did not fit.
unsigned TooLong(wchar_t*, unsigned units) {
  return units;
}

TEST(SystemLibrary, DirectoryQueryFailures) {
  struct Case {
    std::string name;
    Result<SystemDirectoryCall> directory;
    std::string want;
  };
  // clang-format off
  const Case cases[] = {
      {"no answer", NoDirectory, "the system directory could not be established, so winhttp.dll was not loaded"},
      {"longer than the buffer", TooLong, "the system directory could not be established, so winhttp.dll was not loaded"},
      {"no such function", Fail("GetProcAddress kernel32.dll!GetSystemDirectoryW: not found"), "GetSystemDirectoryW is not available, so winhttp.dll could not be loaded from a known place: GetProcAddress kernel32.dll!GetSystemDirectoryW: not found"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third case passes a failed lookup, so the wanted message is the loader's sentence and
    // the lookup's error joined by ": ".
    auto library = LoadSystemLibraryWith("winhttp.dll", c.directory);
    ASSERT_FALSE(library);
    EXPECT_EQ(library.error().Text(), c.want);
  }
}

}  // namespace
}  // namespace lv::file
