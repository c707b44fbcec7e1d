// Any input either fails with a positioned problem or reads as a value that writes back, in both
// layouts, to text that reads as the same value with the same repeated names; the lenient reading
// agrees with it wherever both take the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/jsontext/parse.h"

std::vector<std::string> LvFuzzSeeds() {
  return {R"({"alg":"RS256","typ":"JWT","kid":"a/b~c"})",
          R"({"a":[1,-2.5e10,1e400,{"b":null,"b":true}],"s":"x\u2028\ud800\"\\"})",
          R"({"schema_version":"1.0","tool":"cert","inputs":{"certificates":{"path":"chain.pem"}}})",
          "[[[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]]",
          "\"\xc3\xa9\"",
          "  0.5 \n"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto parsed = lv::jsontext::Parse(in);
  // The lenient reading refuses with a sentence, and where both readings take a text that escapes
  // no code point (so no lone surrogate is mended) they read the same value.
  auto lenient = lv::jsontext::ParseLenient(in);
  if (!lenient && lenient.error().Text().empty()) std::abort();
  if (parsed && lenient && in.find("\\u") == std::string_view::npos && *lenient != parsed->value)
    std::abort();
  if (!parsed) {
    const auto* detail = lv::As<lv::jsontext::Error>(parsed.error());
    if (detail == nullptr || detail->offset > size) std::abort();
    return 0;
  }
  for (const auto& text : {parsed->value.Compact(), parsed->value.Indent()}) {
    auto again = lv::jsontext::Parse(text);
    if (!again || again->value != parsed->value || again->duplicates != parsed->duplicates) std::abort();
  }
  return 0;
}
