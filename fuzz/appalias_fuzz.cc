// The app-alias reader refuses or reads any bytes without a fault; what it reads is text it found in them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapter/file/appalias.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto got = lv::file::AppAliasPackage({reinterpret_cast<const char*>(data), size});
  if (got && got->size() > size) std::abort();
  return 0;
}
