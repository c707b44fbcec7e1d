// ToASCII against Python's punycode codec, applied to each lower-cased non-ASCII label.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/idna/idna.h"

namespace lv::idna {
namespace {

constexpr const char* kScript =
    "import sys\n"
    "for h in sys.argv[1:]:\n"
    "    labels = bytes.fromhex(h).decode().lower().split(\".\")\n"
    "    print(\".\".join(l if l.isascii() else \"xn--\" + l.encode(\"punycode\").decode() for l in labels))\n";

std::string Hex(const std::string& s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// One output line per name, or nothing when python3 cannot be run.
std::vector<std::string> Oracle(const std::vector<std::string>& names) {
  // The script holds no single quote, so the shell passes it as it is.
  std::string cmd = std::string("python3 -c '") + kScript + "'";
  for (const auto& n : names) cmd += " " + Hex(n);
  cmd += " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (pclose(p) != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ToASCII, AgreesWithPythonPunycode) {
  // Real names without combining marks, where simple and full lower-casing agree.
  const std::vector<std::string> names = {
      "B\xC3\xBC"
      "cher.example",       // Bücher
      "M\xC3\x9CNCHEN.de",  // MÜNCHEN
      "stra\xC3\x9F"
      "e.de",                                                                 // straße
      "\xC3\x85RHUS.dk",                                                      // ÅRHUS
      "www.Z\xC3\xBCrich.ch",                                                 // Zürich
      "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.gr",  // ελληνικά
      "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84",    // пример.рф
      "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.ru",                  // Москва
      "\xE4\xB8\xAD\xE5\x9B\xBD.cn",                                          // 中国
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.jp",                              // 日本語
      "\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",        // 例え.テスト
      "\xED\x95\x9C\xEA\xB5\xAD.kr",                                          // 한국
      "\xD9\x85\xD8\xB5\xD8\xB1.eg",                                          // مصر
      "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2.th",                              // ไทย
      "\xC4\x90\xC3\x80N\xE1\xBA\xB4NG.vn",                                   // ĐÀNẴNG
      "\xC3\x98RESUND.example",                                               // ØRESUND
      "i\xE2\x9D\xA4.ws",                                                     // i❤
      "\xE2\x98\x83-\xE2\x8C\x98.com",                                        // ☃-⌘
  };
  const auto want = Oracle(names);
  if (want.empty()) GTEST_SKIP() << "python3 with its punycode codec is not available";
  ASSERT_EQ(want.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto got = ToASCII(names[i]);
    ASSERT_TRUE(got.has_value()) << names[i] << ": " << got.error().Text();
    EXPECT_EQ(*got, want[i]) << names[i];
  }
}

}  // namespace
}  // namespace lv::idna
