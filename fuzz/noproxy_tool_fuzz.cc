// Any list and address (split at the first line feed) give an outcome or a refusal starting "the list "
// or "the address "; an outcome always has its one check and a reading for every rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tool/noproxy/noproxy.h"

std::vector<std::string> LvFuzzSeeds() {
  return {"NO_PROXY=localhost, .example.org\nhttp://[::1]:8080/p?q",
          "*\texample.org,10.0.0.0/8\n10.1.2.3",
          "\nexample.org:080",
          "*.example.org ::1\n[0:0:0:0:0:0:0:1]",
          "a,b\n[fe80::1%eth0]:1",
          "no_proxy=\nhost.0x1f"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto cut = text.find('\n');
  std::string_view list = cut == std::string_view::npos ? text : text.substr(0, cut);
  std::string_view address = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  auto out = lv::noproxy::Ask(list, address);
  if (!out) {
    const auto* refusal = lv::toolkit::RefusalOf(out.error());
    if (refusal == nullptr) std::abort();
    if (!refusal->reason.starts_with("the list ") && !refusal->reason.starts_with("the address "))
      std::abort();
    return 0;
  }
  if (out->checks.size() != 1 || out->view.size() < 4 || out->data.members.size() != 2) std::abort();
  if (out->data.members[1].value.items.size() != 14) std::abort();
  return 0;
}
