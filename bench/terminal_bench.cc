// Rendering the terminal page of a report with 10,000 findings of every kind, with their
// attachments, in plain ASCII and with colour and Unicode marks.
#include <benchmark/benchmark.h>

#include "adapter/terminal/fixture_test.h"
#include "adapter/terminal/terminal.h"
#include "big_report.h"

namespace {

lv::report::Report BigReport() {
  lv::report::Report r = lv::terminal::fixture::Full();
  std::vector<lv::report::Finding> kinds;
  for (const auto& layer : r.layers)
    kinds.insert(kinds.end(), layer.findings->begin(), layer.findings->end());
  return lv::bench::WithManyFindings(std::move(r), kinds);
}

const lv::report::Report& Report() {
  static const lv::report::Report kR = BigReport();
  return kR;
}

void Render(benchmark::State& state, lv::terminal::Terminal t) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto written = t.Render(
        [&](std::string_view page) -> lv::Result<void> {
          bytes = page.size();
          benchmark::DoNotOptimize(page.data());
          return {};
        },
        Report());
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BmRenderPlain(benchmark::State& state) {
  Render(state, {});
}
BENCHMARK(BmRenderPlain)->Unit(benchmark::kMillisecond);

void BmRenderColourUnicode(benchmark::State& state) {
  Render(state, {.color = lv::terminal::ColorMode::kANSI, .glyph = lv::terminal::GlyphMode::kUnicode});
}
BENCHMARK(BmRenderColourUnicode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
