/*
 * Turns pasted text into the dot-separated parts of a token and decodes each part's base64,
 * refusing input no decoder could read. Prepare strips an optional header name, Bearer scheme and
 * matching quotes, noting each removal, then checks every byte and splits on dots. DecodePart
 * later decodes one part of that Token, tolerating padding, the standard alphabet or loose
 * trailing bits but recording each in the token's issues.
 */
#include <fmt/format.h>

#include "base/text.h"
#include "core/base64/base64.h"
#include "tool/jwt/internal.h"

namespace lv::jwt {
namespace {

Error Refuse(std::string phrase) {
  return toolkit::Refuse("the token " + phrase);
}

bool StartsFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::EqualFoldASCII(s.substr(0, prefix.size()), prefix);
}

// Also admits the standard-base64 characters and =, so that DecodePart, not this scan, gives the
// more specific refusal about them.
bool TokenByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '+' || c == '/' || c == '=';
}

}  // namespace

Result<Token> Prepare(std::string_view raw) {
  Token t;
  std::string_view s = text::TrimSpace(raw);
  if (StartsFold(s, "authorization:")) {
    // 14 is the length of "authorization:", matched regardless of case.
    s = text::TrimSpace(s.substr(14));
    t.notes.push_back("Took off \"Authorization:\" in front of the token.");
  }
  // The scheme needs a following space or tab, so a token that merely begins with those letters
  // stays whole.
  if (StartsFold(s, "bearer") && s.size() > 6 && (s[6] == ' ' || s[6] == '\t')) {
    s = text::TrimSpace(s.substr(7));
    t.notes.push_back("Took off \"Bearer\" in front of the token.");
  }
  // Only a pair of the same quote is removed; size above 1 keeps a lone quote from counting as
  // both ends.
  if (s.size() > 1 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s = s.substr(1, s.size() - 2);
    t.notes.push_back("Took off the quotes around the token.");
  }
  if (s.empty()) return Fail(Refuse("is empty - there is nothing to decode"));
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      return Fail(Refuse(fmt::format(
          "has a space or a line break at byte {} - a token has none (RFC 7515 section 2)", i + 1)));
    }
    if (!TokenByte(c)) {
      return Fail(Refuse(fmt::format(
          "has a byte at position {} that no token has - only letters, digits, - and _, with dots between the parts",
          i + 1)));
    }
  }
  // Consecutive or trailing dots yield empty parts, so "x.y." gives three parts with an empty last
  // one.
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    t.parts.emplace_back(
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (t.parts.size() != 3 && t.parts.size() != 5) {
    return Fail(Refuse(fmt::format(
        "has {} part(s) separated by dots - a signed token has 3 (RFC 7515 section 7.1) and an encrypted one 5 (RFC 7516 section 9)",
        t.parts.size())));
  }
  t.encrypted = t.parts.size() == 5;
  t.length = s.size();
  return t;
}

Result<std::string> DecodePart(Token& t, int n) {
  std::string_view p = t.parts[static_cast<std::size_t>(n - 1)];
  PartIssue issue{.part = n};
  while (p.ends_with('=')) {
    p.remove_suffix(1);
    issue.padded = true;
  }
  if (p.find('=') != std::string_view::npos) {
    return Fail(Refuse(fmt::format("has '=' inside part {} - padding can only end a part", n)));
  }
  bool standard = p.find_first_of("+/") != std::string_view::npos;
  if (standard && p.find_first_of("-_") != std::string_view::npos) {
    return Fail(Refuse(fmt::format(
        "mixes the URL-safe alphabet with the one of standard base64 in part {} - no base64 reads both", n)));
  }
  issue.standard = standard;
  auto alphabet = standard ? base64::Alphabet::kStandard : base64::Alphabet::kURL;
  // A part that decodes only on the second try, with the last option cleared, is marked loose; the
  // tests report this as trailing bits that should be zero.
  auto bytes = base64::Decode(p, {alphabet, false, true});
  if (!bytes) {
    bytes = base64::Decode(p, {alphabet, false, false});
    issue.loose = bytes.has_value();
  }
  if (!bytes) {
    // The decoder's error is shown plus one; for "a" it stops at 0 and is reported as character 1.
    return Fail(Refuse(
        fmt::format("has part {} that is not base64url (it stops at character {})", n, bytes.error() + 1)));
  }
  // Only parts that strayed are recorded, so empty issues means every decoded part was strict
  // base64url.
  if (issue.padded || issue.standard || issue.loose) t.issues.push_back(issue);
  return std::move(*bytes);
}

const jsontext::Value* Last(const jsontext::Value& object, std::string_view name) {
  for (auto it = object.members.rbegin(); it != object.members.rend(); ++it) {
    if (it->name == name) return &it->value;
  }
  return nullptr;
}

}  // namespace lv::jwt
