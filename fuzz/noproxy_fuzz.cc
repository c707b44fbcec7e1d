// Every exception-list reading takes any list and host without a fault, and a decision is whole:
// direct with a basis other than "no_entry", or through the proxy with no entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/proxy/decide.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // "list \n host \n port": the last two lines are the target.
  auto first = text.rfind('\n');
  auto second = first == std::string_view::npos ? first : text.rfind('\n', first == 0 ? 0 : first - 1);
  std::string_view list = text, host = "example.com", port;
  if (second != std::string_view::npos && second < first) {
    list = text.substr(0, second);
    host = text.substr(second + 1, first - second - 1);
    port = text.substr(first + 1);
  }
  lv::proxy::Target target{"http", std::string(host), std::string(port)};
  for (const auto& rule : lv::proxy::AllRules()) {
    auto d = lv::proxy::Decide(rule, list, target);
    if (!d) continue;
    if (d->direct == (d->basis == lv::proxy::kBasisNoEntry)) std::abort();
    if (!d->direct && !d->entry.empty()) std::abort();
  }
  return 0;
}

std::vector<std::string> LvFuzzSeeds() {
  return {
      "foo.test, .example.com\nwww.example.com\n",
      "10.0.0.0/8,[::1]:8080,*.example.com\n10.1.2.3\n8080",
      "<local>;http://example.com:80\n[2001:db8::1]\n80",
      "10.0.0.1 - 10.0.0.9|*ample*|::ffff:10.0.0.0/104\n10.0.0.5\n",
  };
}
