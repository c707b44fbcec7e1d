// The Python probe's answer reader takes any text the interpreter might print without a fault: it
// refuses with a sentence exactly when the text is not a JSON object, and what it reads from an object
// never holds more than the object gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapter/probe/jsonfield.h"
#include "adapter/pythonprobe/answer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::size_t Count(const lv::jsontext::Value& obj, std::string_view name) {
  const auto* v = lv::probe::Field(obj, name);
  return v != nullptr && v->kind == lv::jsontext::Kind::kArray ? v->items.size() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto answer = lv::pythonprobe::Decode(in);
  auto doc = lv::probe::ParseObject(in);
  Check(answer.has_value() == doc.has_value());
  if (!answer) {
    Check(!answer.error().Text().empty());
    return 0;
  }
  Check(answer->open_ssl.size() <= Count(*doc, "openssl"));
  Check(answer->der.size() <= Count(*doc, "der"));
  const auto* pip = lv::probe::Field(*doc, "pip");
  Check(answer->pip.has_value() == (pip != nullptr && pip->kind == lv::jsontext::Kind::kObject));
  if (answer->pip && answer->pip->truststore_loads)
    Check(answer->pip->truststore_loads->size() == Count(*pip, "truststore_loads"));
  return 0;
}
