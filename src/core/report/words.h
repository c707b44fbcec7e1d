// Whole-word search in free text, used to tell what a signer's name or a caveat claims.
#pragma once

#include <string_view>

namespace lv::report {

// True when word occurs in value as a whole word, after both are lower-cased (all of Unicode).
// A word character is a Unicode letter, a decimal digit, or U+FFFD (what an invalid byte reads as).
bool ContainsWord(std::string_view value, std::string_view word);

// The same, but only the start must be bounded: "intercept" is found in "intercepting".
bool ContainsWordStem(std::string_view value, std::string_view word);

}  // namespace lv::report
