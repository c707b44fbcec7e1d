// The system-store probe judging a chain against the whole system bundle (with the chain's root
// appended), beside `openssl verify -CAfile` on the same bundle and chain, in one run.
// Ratio = probe time / openssl verify time (the command's start-up included, as a user would run it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "adapter/file/live.h"
#include "adapter/probe/mint_test.h"
#include "adapter/probe/run.h"
#include "adapter/systemstore/linux.h"

namespace {

using namespace lv;
using namespace lv::probe::mint;

struct Fixture {
  std::string dir, bundle, inter, leaf;
  std::vector<trust::Bytes> chain;

  Fixture() {
    char tmpl[] = "/tmp/lv-bench-store-XXXXXX";
    dir = mkdtemp(tmpl);
    auto root = Make({"/CN=Bench Root", {}, 2, 1, CAExtensions()});
    auto mid = Make({"/CN=Bench Intermediate", {}, 2, 2, CAExtensions()}, &root);
    auto end = Make({"/CN=leaf.test", {}, 2, 3, LeafExtensions()}, &mid);
    std::ifstream system{std::string(lv::probe::kLinuxBundles[0])};
    std::stringstream all;
    all << system.rdbuf() << Pem(root);
    bundle = dir + "/bundle.pem", inter = dir + "/inter.pem", leaf = dir + "/leaf.pem";
    std::ofstream(bundle) << all.str();
    std::ofstream(inter) << Pem(mid);
    std::ofstream(leaf) << Pem(end);
    chain = {Der(end), Der(mid)};
  }
};

const Fixture& SharedFixture() {
  static Fixture f;
  return f;
}

void BmSystemStoreProbe(benchmark::State& state) {
  const auto& f = SharedFixture();
  auto open = file::Open(8388608);
  systemstore::LinuxPorts ports;
  ports.source = [open, &f](const std::string& path) {
    return open(path == lv::probe::kLinuxBundles[0] ? f.bundle : path);
  };
  ports.files = [](const std::string& dir, std::size_t max) { return file::ListEntries(dir, false, max); };
  ports.clock = [] { return std::chrono::system_clock::now(); };
  auto probe = systemstore::LinuxProbe(ports);
  for (auto _ : state) {
    auto rows = probe(Context(), f.chain);
    if (!rows || rows->at(0).trusts_presented_chain != true)
      state.SkipWithError("the probe did not trust the chain");
    benchmark::DoNotOptimize(rows);
  }
  state.counters["anchors"] = static_cast<double>(probe(Context(), f.chain)->at(0).trust_anchor_count);
}

void BmOpenSslVerifyCommand(benchmark::State& state) {
  const auto& f = SharedFixture();
  for (auto _ : state) {
    auto out = probe::Run(Context(), "/usr/bin/openssl",
                          {"verify", "-CAfile", f.bundle, "-untrusted", f.inter, f.leaf});
    if (!out || out->exit_code != 0) state.SkipWithError("openssl verify did not trust the chain");
  }
}

BENCHMARK(BmSystemStoreProbe)->Unit(benchmark::kMillisecond);
BENCHMARK(BmOpenSslVerifyCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
