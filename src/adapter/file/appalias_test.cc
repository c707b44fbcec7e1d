/*
 * Builds reparse data byte by byte. Checks that AppAliasPackage returns the first string and
 * decodes UTF-16, including surrogates. Checks that each malformed shape is refused with the
 * kErrNotAnAppAlias sentinel and the expected wording.
 */
#include "adapter/file/appalias.h"

#include <gtest/gtest.h>

#include "adapter/file/errors.h"

namespace lv::file {
namespace {

// Appends v lowest byte first, the order Le reads back.
void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// Reparse data laid out as the file system hands it over. lengthDelta bends the stated length.
std::string Reparse(const std::vector<std::u16string>& strings, std::uint32_t tag = 0x8000001B,
                    std::uint32_t version = 3, int length_delta = 0, std::string tail = {}) {
  std::string body;
  Put(body, version, 4);
  for (const auto& s : strings) {
    for (char16_t u : s) Put(body, u, 2);
    Put(body, 0, 2);
  }
  body += tail;
  std::string out;
  Put(out, tag, 4);
  // The stated length counts the version, every string and the tail, shifted by length_delta; the
  // two bytes after it are zero.
  Put(out, static_cast<std::uint32_t>(static_cast<int>(body.size()) + length_delta), 2);
  Put(out, 0, 2);
  return out + body;
}

TEST(AppAliasPackage, ReadsTheFirstString) {
  const std::u16string exe = u"C:\\Program Files\\WindowsApps\\Python\\python.exe";
  EXPECT_EQ(
      AppAliasPackage(Reparse({u"PythonSoftwareFoundation.Python.3.12_qbz5n2kfra8p0",
                               u"PythonSoftwareFoundation.Python.3.12_qbz5n2kfra8p0!Python", exe, u"0"}))
          .value(),
      "PythonSoftwareFoundation.Python.3.12_qbz5n2kfra8p0");
  // Non-ASCII, a surrogate pair and a lone surrogate.
  EXPECT_EQ(AppAliasPackage(Reparse({u"Caf\u00e9\U0001F600\xD800x", u"a", exe})).value(),
            "Caf\u00e9\U0001F600\uFFFDx");
  // Bytes past the stated length are not part of the alias.
  EXPECT_EQ(AppAliasPackage(Reparse({u"P", u"a", u"b"}, 0x8000001B, 3, 0, std::string("\x41\x00\x00\x00", 4)))
                .value(),
            "P");
}

TEST(AppAliasPackage, RefusesOtherShapes) {
  const std::string wrong = "not an app execution alias in the shape this program was measured on";
  // three has an 8-byte header and a 16-byte body, so its first 7 bytes are shorter than a header.
  std::string three = Reparse({u"P", u"a", u"b"});
  struct Case {
    std::string name, data, text;
  };
  // A delta of 2 states 18 against the 16 body bytes. Empty data, a short header or another tag
  // get the bare refusal, whose text is just the sentinel's. In "unended third" the tail's unit
  // has no zero after it, so Strings drops it and two strings remain.
  const Case cases[] = {
      {"empty", "", wrong},
      {"seven bytes", three.substr(0, 7), wrong},
      {"symbolic link tag", Reparse({u"P", u"a", u"b"}, 0xA000000C), wrong},
      {"length past the data", Reparse({u"P", u"a", u"b"}, 0x8000001B, 3, 2),
       wrong + ": the data says it is 18 bytes long and 16 arrived"},
      {"version 2", Reparse({u"P", u"a", u"b"}, 0x8000001B, 2), wrong + ": its version is not 3"},
      {"length 3", three.substr(0, 4) + std::string("\x03\x00\x00\x00\x03\x00\x00", 7),
       wrong + ": its version is not 3"},
      {"two strings", Reparse({u"P", u"a"}), wrong + ": it holds 2 of the strings an alias holds"},
      {"unended third", Reparse({u"P", u"a"}, 0x8000001B, 3, 0, std::string("b\0", 2)),
       wrong + ": it holds 2 of the strings an alias holds"},
      {"first empty", Reparse({u"", u"a", u"b"}), wrong + ": it holds 3 of the strings an alias holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = AppAliasPackage(c.data);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), c.text);
    // Every refusal, worded or not, stays recognisable by identity.
    EXPECT_TRUE(got.error().Is(kErrNotAnAppAlias));
  }
}

}  // namespace
}  // namespace lv::file
