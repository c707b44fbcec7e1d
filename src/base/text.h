// Text helpers shared by every package: quoting the way messages quote user values, and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv::text {

// One decoded code point; width is the number of bytes it took. An invalid byte decodes as
// kInvalid with width 1, so a walk always advances.
struct Rune {
  char32_t value;
  std::size_t width;
};
inline constexpr char32_t kInvalid = 0xFFFD;

Rune DecodeRune(std::string_view s, std::size_t at);
// True only for a well-formed code point (an encoded U+FFFD counts as valid).
bool ValidAt(std::string_view s, std::size_t at);
bool ValidUTF8(std::string_view s);
// Code points in s; every invalid byte counts as one.
std::size_t CodePoints(std::string_view s);
void AppendRune(std::string& out, char32_t r);

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrint(char32_t r);

// s in double quotes with backslash escapes: \a \b \f \n \r \t \v \\ \", \xNN for a control
// byte or a byte that is not UTF-8, \uNNNN or \UNNNNNNNN for another code point that does not print.
std::string Quote(std::string_view s);

std::string ToLowerASCII(std::string_view s);
// Every code point mapped to its simple lower-case form; bytes that are not UTF-8 stay as they are.
std::string ToLower(std::string_view s);
bool EqualFoldASCII(std::string_view a, std::string_view b);
std::string_view TrimSpace(std::string_view s);

}  // namespace lv::text
