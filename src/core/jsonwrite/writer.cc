/*
 * Builds JSON text into a caller's buffer. empty_ holds one flag per open container, and
 * after_key_ marks a value that follows a key. BeforeValue uses both to decide about a comma and a
 * line break. Close uses the flag to keep empty containers as "{}" or "[]".
 */
#include "core/jsonwrite/writer.h"

#include <charconv>

#include "core/jsonwrite/escape.h"

namespace lv::jsonwrite {

// The width is two spaces per open container. kLead holds a line feed and 64 spaces, so widths up
// to 64 (depth 32) need one append. At depth 2, width 4, the first 5 bytes of kLead are appended.
void Writer::Newline() {
  if (!style_.indent) return;
  // One append for the line break and the indentation of the usual depths.
  static const std::string kLead = "\n" + std::string(64, ' ');
  std::size_t width = 2 * empty_.size();
  if (width < kLead.size()) {
    out_.append(kLead, 0, width + 1);
    return;
  }
  out_ += '\n';
  out_.append(width, ' ');
}

// A value after a key goes on the key's line with no comma. A value at the root has no separator.
// Otherwise a comma comes only once the container already holds something, and then the container
// is marked non-empty.
void Writer::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ',';
  empty_.back() = 0;
  Newline();
}

void Writer::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  empty_.push_back(1);
}

// The line break comes only when something was written, which keeps empty containers as "{}" and
// "[]".
void Writer::Close(char bracket) {
  bool was_empty = empty_.back() != 0;
  empty_.pop_back();
  if (!was_empty) Newline();
  out_ += bracket;
}

void Writer::Key(std::string_view name) {
  BeforeValue();
  AppendString(out_, name, style_.html);
  out_ += style_.indent ? ": " : ":";
  after_key_ = true;
}

void Writer::String(std::string_view s) {
  BeforeValue();
  AppendString(out_, s, style_.html);
}

void Writer::Literal(std::string_view text) {
  BeforeValue();
  out_.append(text);
}

// 24 bytes holds the longest int64 text: 19 digits plus a sign.
void Writer::Int(std::int64_t n) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  Literal(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void Writer::Uint(std::uint64_t n) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  Literal(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace lv::jsonwrite
