// Answers read per second: Parse over answers captured from dnsmasq 2.x on 127.0.0.1 (single
// addresses, a CNAME in front of four A or two AAAA records, eight A records, NXDOMAIN, NODATA).
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "core/dnsmsg/dnsmsg.h"

namespace {

using lv::dnsmsg::Type;

struct Captured {
  std::uint16_t id;
  std::string_view name;
  Type type;
  std::string_view hex;
};

constexpr Captured kCorpus[] = {
    {0x5100, "one.example.test", Type::kA,
     "510085800001000100000000036f6e65076578616d706c6504746573740000010001c00c00010001000000000004c000020a"},
    {0x5101, "dual.example.test", Type::kA,
     "510185800001000100000000046475616c076578616d706c6504746573740000010001c00c00010001000000000004c0000214"},
    {0x5102, "dual.example.test", Type::kAaaa,
     "510285800001000100000000046475616c076578616d706c65047465737400001c0001c00c001c000100000000001020010db8000000000000000000000020"},
    {0x5103, "www.example.test", Type::kA,
     "51038580000100050000000003777777076578616d706c6504746573740000010001c00c000500010000000000130465646765076578616d706c65047465737400c02e00010001000000000004c000021fc02e00010001000000000004c0000221c02e00010001000000000004c0000220c02e00010001000000000004c0000222"},
    {0x5104, "www.example.test", Type::kAaaa,
     "51048580000100030000000003777777076578616d706c65047465737400001c0001c00c000500010000000000130465646765076578616d706c65047465737400c02e001c000100000000001020010db8000000000000000000000031c02e001c000100000000001020010db8000000000000000000000032"},
    {0x5105, "cdn.example.test", Type::kA,
     "5105858000010008000000000363646e076578616d706c6504746573740000010001c00c00010001000000000004c0000229c00c00010001000000000004c000022dc00c00010001000000000004c000022bc00c00010001000000000004c000022ec00c00010001000000000004c000022ac00c00010001000000000004c000022fc00c00010001000000000004c000022cc00c00010001000000000004c0000230"},
    {0x5106, "missing.example.test", Type::kA,
     "510681830001000000000000076d697373696e67076578616d706c6504746573740000010001"},
    {0x5107, "one.example.test", Type::kAaaa,
     "510781800001000000000000036f6e65076578616d706c65047465737400001c0001"},
};

lv::dnsmsg::Bytes FromHex(std::string_view hex) {
  auto nibble = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
  lv::dnsmsg::Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return out;
}

void ParseCapturedAnswers(benchmark::State& state) {
  std::vector<lv::dnsmsg::Bytes> packets;
  for (const auto& c : kCorpus) {
    packets.push_back(FromHex(c.hex));
    if (!lv::dnsmsg::Parse(packets.back(), c.id, c.name, c.type)) {
      state.SkipWithError("a captured answer no longer parses");
      return;
    }
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < packets.size(); ++i) {
      benchmark::DoNotOptimize(
          lv::dnsmsg::Parse(packets[i], kCorpus[i].id, kCorpus[i].name, kCorpus[i].type));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(packets.size()));
}

BENCHMARK(ParseCapturedAnswers);

}  // namespace

BENCHMARK_MAIN();
