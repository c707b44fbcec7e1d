// Masking time against input size on hostile text: the walk over matches must stay linear.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "core/redact/redaction.h"

namespace {

constexpr std::string_view kPieces[] = {"a=", "://", "@", "?&="};

// Each piece repeated for a quarter of size: long runs of one shape.
std::string Runs(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < std::size(kPieces); ++i) {
    while (s.size() < size / 4 * (i + 1)) s += kPieces[i];
  }
  return s;
}

// The pieces interleaved, with names and secrets among them.
std::string Mixed(std::size_t size) {
  constexpr std::string_view kUnit = "a=b://c@d?&=e token=x a://u:p@example.org:443?key=v Authorization: x ";
  std::string s;
  while (s.size() < size) s += kUnit;
  return s;
}

void MaskText(benchmark::State& state, std::string (*make)(std::size_t), lv::redact::Mode mode) {
  const auto input = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = lv::redact::New(mode, {{"host", "example.org", {}}, {"resolver", "10.0.0.53", {}}});
    benchmark::DoNotOptimize(r.Text(input));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

BENCHMARK_CAPTURE(MaskText, runs_credentials, Runs, lv::redact::Mode::kCredentialsOnly)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MaskText, runs_names, Runs, lv::redact::Mode::kNames)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MaskText, mixed_names, Mixed, lv::redact::Mode::kNames)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
