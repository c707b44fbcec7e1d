// A streaming JSON writer that produces exactly the layout our documents promise: either no
// whitespace at all, or one member or element per line indented two spaces per level, a colon
// followed by one space, and "{}" / "[]" for empty containers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv::jsonwrite {

struct Style {
  bool indent = false;  // two spaces per level, one member or element per line
  bool html = false;    // <, > and & escaped inside strings
};

// Appends to a caller's buffer. The caller keeps the calls well nested (a Key before every value
// inside an object); the writer does not check, since every caller writes a fixed shape.
class Writer {
 public:
  Writer(std::string& out, Style style) : out_(out), style_(style) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view name);
  void String(std::string_view s);
  // A number, true, false or null exactly as given.
  void Literal(std::string_view text);
  void Null() { Literal("null"); }
  void Bool(bool b) { Literal(b ? "true" : "false"); }
  void Int(std::int64_t n);
  void Uint(std::uint64_t n);

 private:
  void BeforeValue();
  void Newline();
  void Open(char bracket);
  void Close(char bracket);

  std::string& out_;
  Style style_;
  std::vector<std::uint8_t> empty_;  // per open container: 1 while nothing is written in it
  bool after_key_ = false;
};

}  // namespace lv::jsonwrite
