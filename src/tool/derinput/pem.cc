/*
 * Finds PEM blocks in a text. DecodePEM first counts every "-----BEGIN " occurrence, then scans
 * for those that start a line and asks BlockAt to read the type line, pass over optional headers,
 * find the matching END line at a line start and decode the base64 body; a block that fails any of
 * these steps is passed over. It also records whether non-blank text lies outside the blocks that
 * were read, so derinput can report stray text and broken blocks.
 */
#include "tool/derinput/pem.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/base64/base64.h"

namespace lv::derinput {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool Blank(std::string_view s) {
  for (char c : s) {
    if (!Blank(c)) return false;
  }
  return true;
}

// Leaves newlines alone; a line handed in here already excludes its own newline.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::size_t LineEnd(std::string_view raw, std::size_t from) {
  auto e = raw.find('\n', from);
  return e == std::string_view::npos ? raw.size() : e;
}

// The body without its headers ("Name: value" lines ended by an empty line).
std::string_view WithoutHeaders(std::string_view body) {
  // Headers are recognised only when the first body line holds a colon; with no blank line after
  // them the body is empty.
  auto first = body.substr(0, body.find('\n'));
  if (first.find(':') == std::string_view::npos) return body;
  auto gap = body.find("\n\n");
  auto gap_cr = body.find("\n\r\n");
  if (gap == std::string_view::npos && gap_cr == std::string_view::npos) return {};
  // Takes whichever blank line comes first; npos is the largest value, so the comparison still
  // holds when only one kind is found.
  if (gap_cr < gap) return body.substr(gap_cr + 3);
  return body.substr(gap + 2);
}

// The block starting at p, and where its END line ends.
std::optional<std::pair<Block, std::size_t>> BlockAt(std::string_view raw, std::size_t p) {
  std::size_t type_end = LineEnd(raw, p);
  auto type_line = TrimRight(raw.substr(p + kBegin.size(), type_end - p - kBegin.size()));
  if (!type_line.ends_with(kDashes)) return std::nullopt;
  std::string type(type_line.substr(0, type_line.size() - kDashes.size()));
  // A BEGIN line that ends the text has no body, so no block.
  if (type_end >= raw.size()) return std::nullopt;
  std::size_t body_start = type_end + 1;
  std::string end = "-----END " + type + kDashes.data();
  std::size_t e = body_start;
  for (;;) {
    e = raw.find(end, e);
    if (e == std::string_view::npos) return std::nullopt;
    // The END line must start a line; a match in mid-line is passed over by searching again one
    // character on.
    if (e == body_start || raw[e - 1] == '\n') break;
    ++e;
  }
  std::size_t after = LineEnd(raw, e);
  // Only white space may follow the END marker on its line.
  if (!Blank(raw.substr(e + end.size(), after - e - end.size()))) return std::nullopt;
  std::string_view body = WithoutHeaders(raw.substr(body_start, e - body_start));
  std::string clean(body.size(), '\0');
  clean.erase(std::copy_if(body.begin(), body.end(), clean.begin(), [](char c) { return !Blank(c); }),
              clean.end());
  // Decoded with the standard alphabet; a decode failure drops the whole block.
  auto bytes = base64::Decode(clean, {base64::Alphabet::kStandard, true, false});
  if (!bytes) return std::nullopt;
  return std::pair(Block{std::move(type), std::move(*bytes)}, after);
}

}  // namespace

Found DecodePEM(std::string_view raw) {
  Found f;
  for (auto p = raw.find(kBegin); p != std::string_view::npos; p = raw.find(kBegin, p + 1)) ++f.begins;
  std::size_t cursor = 0;
  std::size_t last_end = 0;
  for (std::size_t p; (p = raw.find(kBegin, cursor)) != std::string_view::npos;) {
    std::optional<std::pair<Block, std::size_t>> b;
    // A BEGIN marker that does not start a line is never read as a block, though it is counted in
    // begins.
    if (p == 0 || raw[p - 1] == '\n') b = BlockAt(raw, p);
    if (!b) {
      // Moves past the marker only, so a later BEGIN inside the rejected text can still start a
      // block.
      cursor = p + kBegin.size();
      continue;
    }
    // Checks the gap between the end of the previous block and this BEGIN line.
    if (!Blank(raw.substr(last_end, p - last_end))) f.outside = true;
    f.blocks.push_back(std::move(b->first));
    cursor = last_end = b->second;
  }
  // The tail is checked only when every BEGIN was read; when one was not, its text counts as
  // broken, not as outside.
  if (static_cast<int>(f.blocks.size()) == f.begins && !Blank(raw.substr(last_end))) f.outside = true;
  return f;
}

}  // namespace lv::derinput
