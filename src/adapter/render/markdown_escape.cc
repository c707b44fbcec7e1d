/*
 * Escapes report text for Markdown in four forms: plain inline text, text that opens a block, a
 * code span and an indented fenced block. Each form starts from display::Visible's rendering of
 * the input, so the escaping works on what will be shown. MdLead builds on MdText, while the two
 * code forms leave the text as it is and instead size their backtick fence from LongestRun so that
 * no run inside can close it.
 */
#include "adapter/render/markdown_escape.h"

#include <algorithm>
#include <cctype>

#include "core/display/escape.h"

namespace lv::render {
namespace {

// Longest unbroken run of c: for "a``b`" it is 2.
std::size_t LongestRun(std::string_view s, char c) {
  std::size_t best = 0, run = 0;
  for (char x : s) {
    run = x == c ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

bool AlnumAt(std::string_view s, std::size_t i) {
  // Past the end this is false, so checking i + 1 at the last character is fine; the cast is
  // needed because isalnum is undefined for negative char values.
  return i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]));
}

}  // namespace

std::string MdText(std::string_view text) {
  std::string shown = display::Visible(text);
  std::string out;
  out.reserve(shown.size() + 8);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      // "&" would start an entity reference and "~" a strike-through: both change what is shown.
      case '`':
      case '*':
      case '[':
      case ']':
      case '<':
      case '>':
      case '|':
      case '&':
      case '~':
        out += '\\';
        out += c;
        break;
      case '_':
        // Between two letters or digits an underscore never emphasises (HTTPS_PROXY stays as it is).
        if (!(i > 0 && AlnumAt(shown, i - 1) && AlnumAt(shown, i + 1))) out += '\\';
        out += c;
        break;
      // Line breaks become spaces so the text stays inside its table row or list item.
      case '\n':
      case '\r':
        out += ' ';
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string MdLead(std::string_view text) {
  std::string out = MdText(text);
  // A marker counts only when a space, a tab or the end of the text follows it.
  auto ends_marker = [&](std::size_t at) { return at == out.size() || out[at] == ' ' || out[at] == '\t'; };
  std::size_t hashes = out.find_first_not_of('#');
  std::size_t digits = out.find_first_not_of("0123456789");
  // A run of "#" then a space opens a heading; "#tag" is left as it is.
  if (out.starts_with('#') && ends_marker(hashes == std::string::npos ? out.size() : hashes))
    return "\\" + out;
  // A "*" list marker needs no check here, since MdText has already escaped every "*".
  if ((out.starts_with('-') || out.starts_with('+')) && ends_marker(1)) return "\\" + out;
  // A rule or a fence: three of a kind.
  for (std::string_view three : {"---", "___", "~~~", "==="}) {
    if (out.starts_with(three)) return "\\" + out;
  }
  // "1." or "1)" opens an ordered list.
  if (digits > 0 && digits != std::string::npos && (out[digits] == '.' || out[digits] == ')') &&
      ends_marker(digits + 1)) {
    out.insert(digits, "\\");
  }
  return out;
}

std::string MdCode(std::string_view text) {
  std::string shown = display::Visible(text);
  std::string body;
  body.reserve(shown.size());
  for (char c : shown) {
    // No code span stands in a table cell, and outside one a backslash before "|" would show.
    if (c == '\n' || c == '\r') {
      body += ' ';
    } else {
      body += c;
    }
  }
  // One backtick longer than the longest run inside: "a``b" gives "```a``b```".
  std::string fence(LongestRun(body, '`') + 1, '`');
  // A space pads a body that starts or ends with a backtick, so "`x" gives "`` `x ``".
  std::string pad = !body.empty() && (body.front() == '`' || body.back() == '`') ? " " : "";
  return fence + pad + body + pad + fence;
}

std::string FencedBlock(std::string_view text, std::string_view indent) {
  std::string shown = display::Visible(text);
  std::string body;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\r') {
      body += '\n';
      // A CR LF pair becomes one LF, and a lone CR becomes LF.
      if (i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
    } else {
      body += shown[i];
    }
  }
  std::string fence(std::max<std::size_t>(3, LongestRun(body, '`') + 1), '`');
  std::string out = std::string(indent) + fence + "\n";
  std::size_t at = 0;
  // Looping while at <= size writes a final line even when the body is empty or ends in a newline,
  // so "a\n" gives the lines "a" and an empty one, each indented.
  while (at <= body.size()) {
    std::size_t end = std::min(body.find('\n', at), body.size());
    out += std::string(indent) + body.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out + std::string(indent) + fence + "\n";
}

}  // namespace lv::render
