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
lv::report::Report bigReport() {
  auto kinds = lv::render::fixture::findings();
  for (auto& f : kinds) {
    if (f.TrustStore) f.TrustStore->DefersTo.reset();
  }
  lv::report::Report r = lv::bench::WithManyFindings(lv::render::fixture::full(), kinds);
  (*r.Layers[5].Findings)[0].TrustStore->DefersTo.reset();
  r.Verdict = lv::report::Assess(r.Layers);
  return r;
}

const lv::report::Report& report() {
  static const lv::report::Report r = bigReport();
  return r;
}

template <class Render>
void measure(benchmark::State& state, Render render) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string page = render(report());
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_JSON(benchmark::State& state) {
  measure(state, [](const lv::report::Report& r) { return *lv::render::Encode(r); });
}
BENCHMARK(BM_JSON)->Unit(benchmark::kMillisecond);

void BM_Markdown(benchmark::State& state) {
  measure(state, [](const lv::report::Report& r) { return lv::render::Markdown().Page(r); });
}
BENCHMARK(BM_Markdown)->Unit(benchmark::kMillisecond);

void BM_HTML(benchmark::State& state) {
  measure(state, [](const lv::report::Report& r) { return lv::render::HTML().Page(r); });
}
BENCHMARK(BM_HTML)->Unit(benchmark::kMillisecond);

// The whole reading of a saved report: every check, and the round trip through the encoder.
void BM_Decode(benchmark::State& state) {
  std::string saved = *lv::render::Encode(report());
  for (auto _ : state) {
    auto read = lv::render::Decode(saved);
    if (!read) state.SkipWithError(read.error().Text().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(saved.size() * state.iterations()));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
