// A script's answer of any shape parses without a fault into keywords that are never empty, and a
// shell pattern of any shape is matched without a fault, stopping when told to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/pac/helpers.h"
#include "core/pac/result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& d : lv::pac::ParseDirectives(text)) {
    if (d.kind.empty() || (d.Usable() && !d.recognised)) std::abort();
  }
  auto split = text.find('\n');
  if (split != std::string_view::npos) {
    int asked = 0;
    auto stop = [&] { return ++asked > 4; };
    (void)lv::pac::ShExpMatchUntil(text.substr(split + 1), text.substr(0, split), stop);
  }
  return 0;
}

std::vector<std::string> LvFuzzSeeds() {
  return {
      "PROXY gw.example:8080; SOCKS5 s:1080; DIRECT",
      "*.[a-z]?x\nwww.example.box",
      "[^]x*[\n]x]]",
      "  ;;direct; proxy ;",
  };
}
