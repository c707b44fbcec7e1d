#include "core/jsonwrite/writer.h"

#include <charconv>

#include "core/jsonwrite/escape.h"

namespace lv::jsonwrite {

void Writer::newline() {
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

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ',';
  empty_.back() = 0;
  newline();
}

void Writer::open(char bracket) {
  beforeValue();
  out_ += bracket;
  empty_.push_back(1);
}

void Writer::close(char bracket) {
  bool wasEmpty = empty_.back() != 0;
  empty_.pop_back();
  if (!wasEmpty) newline();
  out_ += bracket;
}

void Writer::Key(std::string_view name) {
  beforeValue();
  AppendString(out_, name, style_.html);
  out_ += style_.indent ? ": " : ":";
  afterKey_ = true;
}

void Writer::String(std::string_view s) {
  beforeValue();
  AppendString(out_, s, style_.html);
}

void Writer::Literal(std::string_view text) {
  beforeValue();
  out_.append(text);
}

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
