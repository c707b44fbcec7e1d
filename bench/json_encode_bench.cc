// Encoding a report of 10,000 findings, against RapidJSON's own pretty writer laying out the same
// document (same keys, same values, two-space indentation) from a ready-made tree. Ours also walks
// the report model and checks every text for UTF-8, so the comparison is in RapidJSON's favour.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "adapter/render/json.h"
#include "adapter/render/json_fixture_test.h"
#include "big_report.h"

namespace {

lv::report::Report BigReport() {
  return lv::bench::WithManyFindings(lv::render::fixture::Full(), lv::render::fixture::Findings());
}

const lv::report::Report& Report() {
  static const lv::report::Report kR = BigReport();
  return kR;
}

void BmEncode(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto doc = lv::render::Encode(Report());
    bytes = doc->size();
    benchmark::DoNotOptimize(doc->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BmEncode)->Unit(benchmark::kMillisecond);

void BmRapidJsonPrettyWriter(benchmark::State& state) {
  std::string text = *lv::render::Encode(Report());
  rapidjson::Document tree;
  tree.Parse(text.data(), text.size());
  std::size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    tree.Accept(w);
    bytes = buf.GetSize();
    benchmark::DoNotOptimize(buf.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BmRapidJsonPrettyWriter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
