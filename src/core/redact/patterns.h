// The fixed masking patterns, each compiled once on first use, and the one loop that rewrites
// their matches.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace lv::redact {

const re2::RE2& UserInfoPattern();
const re2::RE2& BareUserInfoPattern();
const re2::RE2& QuotedPattern();
const re2::RE2& SettingPattern();
const re2::RE2& QueryPattern();
const re2::RE2& EnvironmentAssignmentPattern();
const re2::RE2& HeaderPattern();
// "Bearer" and the token after it, standing on their own without a header name.
const re2::RE2& BearerPattern();
const re2::RE2& HostInURLPattern();
// A bracketed token: where an issued pseudonym may stand.
const re2::RE2& BracketedPattern();

// groups[0] is the whole match, then each capturing group (empty when it took no part).
using Groups = std::span<const std::string_view>;
// Appends the replacement of one match to out.
using Edit = std::function<void(Groups groups, std::string& out)>;

// Appends s[from, to) to out with every non-overlapping match of re replaced by what edit appends.
// Matching sees the whole of s, so \b and ^ judge a match by what precedes it.
void ReplaceIn(const re2::RE2& re, std::string_view s, std::size_t from, std::size_t to, std::string& out,
               const Edit& edit);
std::string ReplaceAll(const re2::RE2& re, std::string_view s, const Edit& edit);

}  // namespace lv::redact
