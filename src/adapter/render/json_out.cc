/*
 * Writes report fields through a jsonwrite::Writer, each call writing a key and then its value
 * under the null rule the method names. Every text goes through Value, which hands valid UTF-8 to
 * the writer unchanged and otherwise writes Decodable(text).
 */
#include "adapter/render/json_out.h"

#include "adapter/render/json_decodable.h"
#include "base/text.h"

namespace lv::render {

void JSONOut::Value(std::string_view text) {
  // The copy is made only for the rare text that is not UTF-8.
  if (text::ValidUTF8(text)) {
    w_.String(text);
  } else {
    w_.String(Decodable(text));
  }
}

void JSONOut::TextOrNull(std::string_view key, std::string_view text) {
  w_.Key(key);
  if (text.empty()) {
    w_.Null();
  } else {
    Value(text);
  }
}

void JSONOut::BoolOrNull(std::string_view key, std::optional<bool> b) {
  w_.Key(key);
  if (b) {
    w_.Bool(*b);
  } else {
    w_.Null();
  }
}

// Only kTristateNo and kTristateYes become booleans. Any other value writes null.
void JSONOut::Tristate(std::string_view key, report::Tristate t) {
  if (t == report::kTristateNo || t == report::kTristateYes) {
    Bool(key, t == report::kTristateYes);
  } else {
    Null(key);
  }
}

void JSONOut::Texts(std::string_view key, const std::vector<std::string>& texts) {
  w_.Key(key);
  w_.BeginArray();
  for (const auto& t : texts) Value(t);
  w_.EndArray();
}

void JSONOut::Texts(std::string_view key, const std::optional<std::vector<std::string>>& texts) {
  // A static empty list lets an absent list write [] without building a vector on each call.
  static const std::vector<std::string> kNone;
  Texts(key, texts ? *texts : kNone);
}

void JSONOut::TextsOrNull(std::string_view key, const std::optional<std::vector<std::string>>& texts) {
  if (texts) {
    Texts(key, *texts);
  } else {
    Null(key);
  }
}

}  // namespace lv::render
