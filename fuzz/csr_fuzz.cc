// Any input is a decoded request or a refusal; a decoded one always shows its request block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/csr/csr.h"

std::vector<std::string> LvFuzzSeeds() {
  return {
      "-----BEGIN CERTIFICATE REQUEST-----\nMIGbMEMCAQAwETEPMA0GA1UEAwwGYS50ZXN0MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuGgADAFBgMrZXADQQBk\n"
      "-----END CERTIFICATE REQUEST-----\n",
      std::string("\x30\x0b\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 13), "MAMCAQA="};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto out = lv::csr::Decode(in);
  if (!out) {
    if (lv::toolkit::RefusalOf(out.error()) == nullptr) std::abort();
    return 0;
  }
  if (out->view.size() != 2) std::abort();
  return 0;
}
