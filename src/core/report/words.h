// Whole-word search in free text, used to tell what a signer's name or a caveat claims.
#pragma once

#include <string>
#include <string_view>

namespace lv::report {

// s lower-cased rune by rune across all of Unicode; an invalid byte becomes U+FFFD, as a decoder
// reads it. Both sides of the searches below are folded this way.
std::string Lower(std::string_view s);

// True when word occurs in value as a whole word, after both are lower-cased (all of Unicode).
// A word character is a Unicode letter, a decimal digit, or U+FFFD (what an invalid byte reads as).
bool ContainsWord(std::string_view value, std::string_view word);

// The same, but only the start must be bounded: "intercept" is found in "intercepting".
bool ContainsWordStem(std::string_view value, std::string_view word);

}  // namespace lv::report
