// Any text is a decoded token or a refusal starting "the token "; a decoded one always has a view.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/jwt/jwt.h"

std::vector<std::string> LvFuzzSeeds() {
  return {"eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjEsImV4cCI6IjIifQ.c2ln",
          "Authorization: Bearer 'eyJhbGciOiJub25lIn0.e30.'",
          "eyJhbGciOiJFUzI1NiIsImI2NCI6ZmFsc2V9.$.MEUCIQ",
          "eyJlbmMiOiJBMjU2R0NNIn0.a.b.c.d",
          "eyJhbGciOiJSUzI1NiIsImN0eSI6IkpXVCJ9.ZXlKaGJHY2lPaUp1YjI1bEluMC5lMzAu.AA==",
          "e30=.e30.+/"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto out = lv::jwt::Decode(in, lv::prose::Time{std::chrono::seconds(1'700'000'000)});
  if (!out) {
    const auto* refusal = lv::toolkit::RefusalOf(out.error());
    if (refusal == nullptr || !refusal->reason.starts_with("the token ")) std::abort();
    return 0;
  }
  if (out->view.empty()) std::abort();
  return 0;
}
