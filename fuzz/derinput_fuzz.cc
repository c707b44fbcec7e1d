// Any input reads as objects or is refused with a sentence; the certificate decoder built on it
// never fails any other way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/cert/cert.h"
#include "tool/derinput/derinput.h"

std::vector<std::string> LvFuzzSeeds() {
  return {
      "-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----\njunk\n-----BEGIN EC PRIVATE KEY-----\nAA==\n"
      "-----END EC PRIVATE KEY-----\n",
      "-----BEGIN TRUSTED CERTIFICATE-----\\nMAMCAQAwAA==\\n-----END TRUSTED CERTIFICATE-----",
      "\"MAMCAQA\"",
      "[\"MAMCAQA=\", \"!!\"]",
      std::string("\x30\x82\x01\x00\x30", 5),
      "MP-_"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  lv::derinput::Kind kind{.thing = "certificate", .header = "-----BEGIN CERTIFICATE-----"};
  kind.reads = [](int, const lv::derinput::Block& b) { return lv::derinput::Taken{true, b.bytes, ""}; };
  auto read = kind.Read(in);
  if (!read && lv::toolkit::RefusalOf(read.error()) == nullptr) std::abort();
  if (read && read->objects.empty()) std::abort();
  auto decoded = lv::cert::Decode(in, lv::prose::Time{std::chrono::seconds(1'700'000'000)});
  if (!decoded && lv::toolkit::RefusalOf(decoded.error()) == nullptr) std::abort();
  return 0;
}
