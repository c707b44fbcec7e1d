/*
 * Turns header-style challenge values into a list of schemes, each with the realm given beside it.
 * Each value is split at commas outside double quotes. A piece whose text before an unquoted "="
 * has no blank is a bare parameter and is skipped. Any other piece starts a scheme named by its
 * first word. The realm is looked for only among the parameters that follow the name in that same
 * piece, so a realm sent after a later comma is not picked up.
 */
#include <string>

#include "adapter/proxyauth/proxyauth.h"
#include "base/text.h"

namespace lv::proxyauth {

namespace {

// Splits at commas outside double quotes (a backslash inside quotes escapes the next character).
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s) {
  std::vector<std::string_view> out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Inside quotes a backslash skips the character after it, so an escaped quote does not end the
    // quoted run.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // The text after the last comma is pushed even when empty, so "a,b," gives "a", "b" and "".
  out.push_back(s.substr(start));
  return out;
}

// The position of a "=" outside quotes, or npos.
std::size_t EqualsOutsideQuotes(std::string_view s) {
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (quoted && s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      quoted = !quoted;
    } else if (s[i] == '=' && !quoted) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool HasBlank(std::string_view s) {
  return s.find_first_of(" \t") != std::string_view::npos;
}

bool IsParameter(std::string_view piece) {
  const auto eq = EqualsOutsideQuotes(piece);
  // `realm="x y"` has "realm" before its "=" and so is a parameter; `Basic realm="x"` has "Basic
  // realm", which holds a blank, so it starts a scheme.
  return eq != std::string_view::npos && !HasBlank(text::TrimSpace(piece.substr(0, eq)));
}

std::string Unquoted(std::string_view v) {
  v = text::TrimSpace(v);
  // Only one pair of surrounding quotes is stripped, and only the sequence \" is unescaped; any
  // other backslash stays in the text.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == '"') {
      out += '"';
      ++i;
    } else {
      out += v[i];
    }
  }
  return out;
}

}  // namespace

std::vector<report::ProxyAuthScheme> ParseSchemes(const std::vector<std::string>& values) {
  std::vector<report::ProxyAuthScheme> out;
  for (const auto& value : values) {
    for (auto raw : SplitOutsideQuotes(value)) {
      const std::string_view piece = text::TrimSpace(raw);
      // Empty pieces, such as those from doubled commas, are dropped here.
      if (piece.empty() || IsParameter(piece)) continue;
      const auto blank = piece.find_first_of(" \t");
      report::ProxyAuthScheme s;
      s.scheme = std::string(piece.substr(0, blank));
      if (blank != std::string_view::npos) {
        // The parameters are split again from the text after the scheme name's first blank.
        for (auto param : SplitOutsideQuotes(text::TrimSpace(piece.substr(blank)))) {
          const auto eq = EqualsOutsideQuotes(param);
          if (eq == std::string_view::npos) continue;
          if (text::EqualFoldASCII(text::TrimSpace(param.substr(0, eq)), "realm")) {
            s.realm = Unquoted(param.substr(eq + 1));
            // When several realm parameters appear, the first one wins.
            break;
          }
        }
      }
      out.push_back(std::move(s));
    }
  }
  return out;
}

}  // namespace lv::proxyauth
