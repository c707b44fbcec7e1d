/*
 * Parses the head of an HTTP/1 response from the bytes received so far. Parse looks for the blank
 * line that ends the head within the first kMaxHead bytes and reads the status line with
 * ReadStatusLine. It then splits each remaining line at its first colon into a trimmed name and
 * value. Head::Values later looks fields up by name, ignoring ASCII case. TakeLine consumes from
 * the front of a view, so lines shrinks as the loop goes.
 */
#include "core/httphead/httphead.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"

namespace lv::httphead {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kVersion = "HTTP/1.";
// For example, in "HTTP/1.1 200 OK" the code starts at offset 9, after the space at offset 8.
constexpr std::size_t kCodeAt = 9;  // "HTTP/1.x " comes first
constexpr std::size_t kCodeDigits = 3;

// The first line of lines, which end with CR LF, taken off the front.
std::string_view TakeLine(std::string_view& lines) {
  const auto end = lines.find(kLineEnd);
  const std::string_view line = lines.substr(0, end);
  // With no CR LF left, the whole rest is the line and lines becomes empty.
  lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + kLineEnd.size());
  return line;
}

std::optional<StatusLine> ReadStatusLine(std::string_view line) {
  // The shortest line accepted is twelve characters, such as "HTTP/1.1 200", which gives code 200
  // and an empty rest.
  if (!line.starts_with(kVersion) || line.size() < kCodeAt + kCodeDigits || line[kCodeAt - 1] != ' ') {
    return std::nullopt;
  }
  StatusLine s;
  const char* digits = line.data() + kCodeAt;
  const char* end = digits + kCodeDigits;
  auto [stop, ec] = std::from_chars(digits, end, s.code);
  // Exactly three characters are parsed, so "20x" stops early and is refused. Codes below 100,
  // such as "099", are refused too.
  if (ec != std::errc() || stop != end || s.code < 100) return std::nullopt;
  s.version = std::string(line.substr(0, kCodeAt - 1));
  // rest keeps its leading space, so Text rebuilds "HTTP/1.1 200 OK" exactly.
  s.rest = std::string(line.substr(kCodeAt + kCodeDigits));
  return s;
}

}  // namespace

std::string StatusLine::Text() const {
  return fmt::format("{} {}{}", version, code, rest);
}

std::vector<std::string> Head::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& f : fields) {
    if (text::EqualFoldASCII(f.name, name)) out.push_back(f.value);
  }
  return out;
}

Result<Head> Parse(std::string_view received) {
  const auto end = received.substr(0, kMaxHead).find(kHeadEnd);
  if (end == std::string_view::npos) {
    // Only the first kMaxHead bytes are searched. Without a terminator, at least kMaxHead bytes
    // means too long; fewer means cut short.
    return Fail(Error::Of(received.size() >= kMaxHead ? kErrTooLong : kErrCutShort));
  }
  // Keeps the CR LF of the last field but drops the blank line, so the last TakeLine ends exactly
  // at the final field.
  std::string_view lines = received.substr(0, end + kLineEnd.size());
  auto status = ReadStatusLine(TakeLine(lines));
  if (!status) return Fail(Error::Of(kErrMalformed, "the first line is not an HTTP/1 status line"));
  // size includes the blank line, so it is the offset where the body begins.
  Head h{.status = std::move(*status), .fields = {}, .size = end + kHeadEnd.size()};
  for (int number = 2; !lines.empty(); ++number) {
    const std::string_view line = TakeLine(lines);
    // Splitting at the first colon keeps later colons in the value, as in "Host: a:80".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      return Fail(Error::Of(kErrMalformed, fmt::format("line {} of the head holds no \":\"", number)));
    }
    h.fields.push_back({std::string(text::TrimSpace(line.substr(0, colon))),
                        std::string(text::TrimSpace(line.substr(colon + 1)))});
  }
  return h;
}

}  // namespace lv::httphead
