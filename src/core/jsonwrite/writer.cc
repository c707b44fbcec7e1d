#include "core/jsonwrite/writer.h"

#include <charconv>

#include "core/jsonwrite/escape.h"

namespace lv::jsonwrite {

void Writer::newline() {
  if (!style_.indent) return;
  out_ += '\n';
  out_.append(2 * empty_.size(), ' ');
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  newline();
}

void Writer::open(char bracket) {
  beforeValue();
  out_ += bracket;
  empty_.push_back(true);
}

void Writer::close(char bracket) {
  bool wasEmpty = empty_.back();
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
