// The sandbox's lines from both sides: whatever arrives is read or refused, never a crash, and what
// is read writes back to a line that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/pac/wire.h"

std::vector<std::string> LvFuzzSeeds() {
  using namespace lv::pac::wire;
  Request q{1,           "0.3.0", "function FindProxyForURL(u, h) { return 'DIRECT'; }",
            "http://a/", "a",     700000000,
            67108864,    1048576, 2000,
            4,           16384,   64,
            true,        true,    1};
  ChildLine result;
  result.result = {"answered", "DIRECT", "", false, true, {"myIpAddress"}, {"a"}, false, false};
  ChildLine lookup{LineKind::kLookup, "a.example", {}, {}};
  std::vector<std::string> seeds = {Encode(q), Encode(result), Encode(lookup),
                                    Encode(LookupAnswer{{"192.0.2.1"}, std::nullopt}),
                                    Encode(LookupAnswer{{}, "no"})};
  for (auto& s : seeds) s.pop_back();
  return seeds;
}

namespace {

template <class T, class Decode>
void RoundTrip(std::string_view line, Decode decode) {
  auto first = decode(line);
  if (!first) return;
  std::string again = lv::pac::wire::Encode(*first);
  again.pop_back();
  auto second = decode(again);
  if (!second || !(*second == *first)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lv::pac::wire;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  RoundTrip<Request>(line, DecodeRequest);
  RoundTrip<ChildLine>(line, DecodeChildLine);
  RoundTrip<LookupAnswer>(line, DecodeLookupAnswer);
  return 0;
}
