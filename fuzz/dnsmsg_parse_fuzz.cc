// Parse reads or refuses any packet without a fault, and what it reads is consistent: the
// response code agrees with the addresses, and each address has the shape of its type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/dnsmsg/dnsmsg.h"
#include "core/dnsmsg/fake_answer.h"

namespace {

using lv::dnsmsg::Type;

constexpr std::string_view kName = "example.org";

bool HasShape(const std::string& address, Type t) {
  if (t == Type::kA) return address.find_first_not_of("0123456789.") == std::string::npos;
  return address.find(':') != std::string::npos &&
         address.find_first_not_of("0123456789abcdef:") == std::string::npos;
}

void Check(std::span<const std::uint8_t> msg, Type t) {
  const auto id = lv::dnsmsg::ID(msg).value_or(0);
  auto got = lv::dnsmsg::Parse(msg, id, kName, t);
  if (!got) return;
  const bool no_error = (msg[3] & 0x0F) == 0;
  if (no_error && (got->response_code == "NODATA") != got->addresses.empty()) std::abort();
  for (const auto& a : got->addresses) {
    if (!HasShape(a, t)) std::abort();
  }
}

std::string Text(const lv::dnsmsg::Bytes& b) {
  return {b.begin(), b.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (Type t : lv::dnsmsg::AllTypes()) Check({data, size}, t);
  return 0;
}

// Valid answers for the smoke driver to start from.
std::vector<std::string> LvFuzzSeeds() {
  using lv::dnsmsg::FakeAnswer;
  const lv::dnsmsg::Bytes v4{192, 0, 2, 1}, cname{3, 'w', 'w', 'w', 0xC0, 0x0C};
  const lv::dnsmsg::Bytes v6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return {
      Text(FakeAnswer(1, kName, Type::kA).Record(5, cname).Record(1, v4).Record(1, v4).Packet()),
      Text(FakeAnswer(2, kName, Type::kAaaa).Record(28, v6).Packet()),
      Text(FakeAnswer(3, "EXAMPLE.org", Type::kA).Rcode(3).Packet()),
      Text(FakeAnswer(4, kName, Type::kA)
               .Truncated()
               .Record(1, v4, 1, {7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0})
               .Packet()),
  };
}
