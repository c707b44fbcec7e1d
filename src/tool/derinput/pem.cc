#include "tool/derinput/pem.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/base64/base64.h"

namespace lv::derinput {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool blank(std::string_view s) {
  for (char c : s) {
    if (!blank(c)) return false;
  }
  return true;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::size_t lineEnd(std::string_view raw, std::size_t from) {
  auto e = raw.find('\n', from);
  return e == std::string_view::npos ? raw.size() : e;
}

// The body without its headers ("Name: value" lines ended by an empty line).
std::string_view withoutHeaders(std::string_view body) {
  auto first = body.substr(0, body.find('\n'));
  if (first.find(':') == std::string_view::npos) return body;
  auto gap = body.find("\n\n");
  auto gapCR = body.find("\n\r\n");
  if (gap == std::string_view::npos && gapCR == std::string_view::npos) return {};
  if (gapCR < gap) return body.substr(gapCR + 3);
  return body.substr(gap + 2);
}

// The block starting at p, and where its END line ends.
std::optional<std::pair<Block, std::size_t>> blockAt(std::string_view raw, std::size_t p) {
  std::size_t typeEnd = lineEnd(raw, p);
  auto typeLine = trimRight(raw.substr(p + kBegin.size(), typeEnd - p - kBegin.size()));
  if (!typeLine.ends_with(kDashes)) return std::nullopt;
  std::string type(typeLine.substr(0, typeLine.size() - kDashes.size()));
  if (typeEnd >= raw.size()) return std::nullopt;
  std::size_t bodyStart = typeEnd + 1;
  std::string end = "-----END " + type + kDashes.data();
  std::size_t e = bodyStart;
  for (;;) {
    e = raw.find(end, e);
    if (e == std::string_view::npos) return std::nullopt;
    if (e == bodyStart || raw[e - 1] == '\n') break;
    ++e;
  }
  std::size_t after = lineEnd(raw, e);
  if (!blank(raw.substr(e + end.size(), after - e - end.size()))) return std::nullopt;
  std::string_view body = withoutHeaders(raw.substr(bodyStart, e - bodyStart));
  std::string clean(body.size(), '\0');
  clean.erase(std::copy_if(body.begin(), body.end(), clean.begin(), [](char c) { return !blank(c); }), clean.end());
  auto bytes = base64::Decode(clean, {base64::Alphabet::kStandard, true, false});
  if (!bytes) return std::nullopt;
  return std::pair(Block{std::move(type), std::move(*bytes)}, after);
}

}  // namespace

Found DecodePEM(std::string_view raw) {
  Found f;
  for (auto p = raw.find(kBegin); p != std::string_view::npos; p = raw.find(kBegin, p + 1)) ++f.begins;
  std::size_t cursor = 0;
  std::size_t lastEnd = 0;
  for (std::size_t p; (p = raw.find(kBegin, cursor)) != std::string_view::npos;) {
    std::optional<std::pair<Block, std::size_t>> b;
    if (p == 0 || raw[p - 1] == '\n') b = blockAt(raw, p);
    if (!b) {
      cursor = p + kBegin.size();
      continue;
    }
    if (!blank(raw.substr(lastEnd, p - lastEnd))) f.outside = true;
    f.blocks.push_back(std::move(b->first));
    cursor = lastEnd = b->second;
  }
  if (static_cast<int>(f.blocks.size()) == f.begins && !blank(raw.substr(lastEnd))) f.outside = true;
  return f;
}

}  // namespace lv::derinput
