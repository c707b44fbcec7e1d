// The Markdown and HTML pages of a report with 10,000 findings of every kind, against the JSON
// encoder on the same report, and reading that JSON back as --from does.
#include <benchmark/benchmark.h>

#include "adapter/render/json.h"
#include "adapter/render/json_fixture_test.h"
#include "adapter/render/pages.h"
#include "big_report.h"
#include "core/report/verdict.h"

namespace {

// The encoder's fixture, with the one deferral its rules refuse taken out, so that the report also
// reads back.
lv::report::Report BigReport() {
  auto kinds = lv::render::fixture::Findings();
  for (auto& f : kinds) {
    if (f.trust_store) f.trust_store->defers_to.reset();
  }
  lv::report::Report r = lv::bench::WithManyFindings(lv::render::fixture::Full(), kinds);
  (*r.layers[5].findings)[0].trust_store->defers_to.reset();
  r.verdict = lv::report::Assess(r.layers);
  return r;
}

const lv::report::Report& Report() {
  static const lv::report::Report kR = BigReport();
  return kR;
}

template <class Render>
void Measure(benchmark::State& state, Render render) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string page = render(Report());
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BmJson(benchmark::State& state) {
  Measure(state, [](const lv::report::Report& r) { return *lv::render::Encode(r); });
}
BENCHMARK(BmJson)->Unit(benchmark::kMillisecond);

void BmMarkdown(benchmark::State& state) {
  Measure(state, [](const lv::report::Report& r) { return lv::render::Markdown().Page(r); });
}
BENCHMARK(BmMarkdown)->Unit(benchmark::kMillisecond);

void BmHtml(benchmark::State& state) {
  Measure(state, [](const lv::report::Report& r) { return lv::render::HTML().Page(r); });
}
BENCHMARK(BmHtml)->Unit(benchmark::kMillisecond);

// The whole reading of a saved report: every check, and the round trip through the encoder.
void BmDecode(benchmark::State& state) {
  std::string saved = *lv::render::Encode(Report());
  for (auto _ : state) {
    auto read = lv::render::Decode(saved);
    if (!read) state.SkipWithError(read.error().Text().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(saved.size() * state.iterations()));
}
BENCHMARK(BmDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
