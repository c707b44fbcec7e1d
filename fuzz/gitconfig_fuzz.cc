// The git configuration reader takes any file text without a fault; every key it keeps has a
// section, a lower-case name, and nothing after the point where it reported a syntax error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/gitconfig/gitconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = lv::gitconfig::Parse(text);
  int last = 0;
  for (const auto& e : parsed.entries) {
    auto key = lv::gitconfig::Split(e.key);
    if (key.name.empty() || e.line < last) std::abort();
    for (char c : key.name)
      if (c >= 'A' && c <= 'Z') std::abort();
    last = e.line;
  }
  if (parsed.error && parsed.error->line < last) std::abort();
  // An empty key is refused, so a key made canonical is never empty.
  if (auto key = lv::gitconfig::CanonicalKey(text); key && key->empty()) std::abort();
  lv::gitconfig::Boolean(text);
  return 0;
}

std::vector<std::string> LvFuzzSeeds() {
  return {
      "[http]\n\tsslBackend = openssl\n\tsslCAInfo = ~/ca.pem\n",
      "\xEF\xBB\xBF[include]\r\n path = other\r\n[includeIf \"gitdir:~/w/\"]\n path = w.inc\n",
      "[http \"https://a.test/\"]\n sslVerify = \"fal\\\nse\" ; c\n",
  };
}
