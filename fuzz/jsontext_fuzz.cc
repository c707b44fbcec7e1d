// Any input either fails with a positioned problem or reads as a value that writes back, in both
// layouts, to text that reads as the same value with the same repeated names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tool/jsontext/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto parsed = lv::jsontext::Parse(in);
  if (!parsed) {
    const auto* detail = lv::As<lv::jsontext::Error>(parsed.error());
    if (detail == nullptr || detail->Offset > size) std::abort();
    return 0;
  }
  for (const auto& text : {parsed->Value.Compact(), parsed->Value.Indent()}) {
    auto again = lv::jsontext::Parse(text);
    if (!again || again->Value != parsed->Value || again->Duplicates != parsed->Duplicates) std::abort();
  }
  return 0;
}
