// The encoder's writing vocabulary: one call per key, with the null rules of the report document
// and every text made decodable on the way out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jsonwrite/writer.h"
#include "core/report/vocabulary.h"

namespace lv::render {

class JSONOut {
 public:
  explicit JSONOut(std::string& out) : w_(out, jsonwrite::Style{.indent = true, .html = true}) {}

  void Text(std::string_view key, std::string_view text) {
    w_.Key(key);
    Value(text);
  }
  // Null when the text is empty.
  void TextOrNull(std::string_view key, std::string_view text);
  void Int(std::string_view key, std::int64_t n) {
    w_.Key(key);
    w_.Int(n);
  }
  void Bool(std::string_view key, bool b) {
    w_.Key(key);
    w_.Bool(b);
  }
  void BoolOrNull(std::string_view key, std::optional<bool> b);
  void Tristate(std::string_view key, report::Tristate t);
  void Null(std::string_view key) {
    w_.Key(key);
    w_.Null();
  }
  // A list that is never null: absent and empty both write [].
  void Texts(std::string_view key, const std::vector<std::string>& texts);
  void Texts(std::string_view key, const std::optional<std::vector<std::string>>& texts);
  // A list that is null when absent.
  void TextsOrNull(std::string_view key, const std::optional<std::vector<std::string>>& texts);

  // Containers: the caller writes the members in between.
  void BeginObject(std::string_view key) {
    w_.Key(key);
    w_.BeginObject();
  }
  void BeginArray(std::string_view key) {
    w_.Key(key);
    w_.BeginArray();
  }
  jsonwrite::Writer& Writer() { return w_; }

 private:
  void Value(std::string_view text);

  jsonwrite::Writer w_;
};

}  // namespace lv::render
