/*
 * Splits a script's answer on semicolons into directives. Each piece is trimmed, its first
 * space-separated word is upper-cased as the keyword, and the trimmed rest becomes the endpoint.
 * Usable then checks a directive against the fixed keyword list and the endpoint rule.
 */
#include "core/pac/result.h"

#include <array>

#include "base/text.h"

namespace lv::pac {
namespace {

constexpr std::array<std::string_view, 7> kKeywords = {"DIRECT", "PROXY", "SOCKS", "SOCKS4",
                                                       "SOCKS5", "HTTP",  "HTTPS"};

// Only ASCII a-z are changed; every other byte, including UTF-8, passes through as it is.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

bool Directive::Usable() const {
  if (!recognised || endpoint.find_first_of(" \t") != std::string::npos) return false;
  // DIRECT must carry no endpoint, and every other keyword must carry one, so a bare "PROXY" is
  // not usable.
  return endpoint.empty() == (kind == "DIRECT");
}

std::vector<Directive> ParseDirectives(std::string_view answer) {
  std::vector<Directive> out;
  std::size_t start = 0;
  // The loop runs while start equals size so that the piece after the last semicolon is read.
  // Empty pieces, as in "; ;", are dropped.
  while (start <= answer.size()) {
    auto semi = answer.find(';', start);
    auto end = semi == std::string_view::npos ? answer.size() : semi;
    auto piece = text::TrimSpace(answer.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    auto blank = piece.find(' ');
    Directive d;
    d.kind = Upper(text::TrimSpace(piece.substr(0, blank)));
    if (blank != std::string_view::npos) d.endpoint = std::string(text::TrimSpace(piece.substr(blank + 1)));
    for (auto k : kKeywords) d.recognised = d.recognised || d.kind == k;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace lv::pac
