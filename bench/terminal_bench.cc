// Rendering the terminal page of a report with 10,000 findings of every kind, with their
// attachments, in plain ASCII and with colour and Unicode marks.
#include <benchmark/benchmark.h>

#include "adapter/terminal/fixture_test.h"
#include "adapter/terminal/terminal.h"
#include "big_report.h"

namespace {

lv::report::Report bigReport() {
  lv::report::Report r = lv::terminal::fixture::Full();
  std::vector<lv::report::Finding> kinds;
  for (const auto& layer : r.Layers)
    kinds.insert(kinds.end(), layer.Findings->begin(), layer.Findings->end());
  return lv::bench::WithManyFindings(std::move(r), kinds);
}

const lv::report::Report& report() {
  static const lv::report::Report r = bigReport();
  return r;
}

void render(benchmark::State& state, lv::terminal::Terminal t) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto written = t.Render(
        [&](std::string_view page) -> lv::Result<void> {
          bytes = page.size();
          benchmark::DoNotOptimize(page.data());
          return {};
        },
        report());
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_RenderPlain(benchmark::State& state) {
  render(state, {});
}
BENCHMARK(BM_RenderPlain)->Unit(benchmark::kMillisecond);

void BM_RenderColourUnicode(benchmark::State& state) {
  render(state, {.Color = lv::terminal::ColorMode::kANSI, .Glyph = lv::terminal::GlyphMode::kUnicode});
}
BENCHMARK(BM_RenderColourUnicode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
