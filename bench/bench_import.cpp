// Compiling the bundled repertory from its text sources, against reading
// 1.txt into memory in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "model/model.h"
#include "model/textimport.h"
#include "text/textfile.h"

namespace {

const std::string kTree = TARVO_SOURCE_DIR "/data/kent/tree.txt";
const std::string kText = TARVO_SOURCE_DIR "/data/kent/1.txt";

double secondsPerRead = 0;  // set by BM_Read1Txt, which runs first

void BM_Read1Txt(benchmark::State& state) {
  std::size_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    std::string text = textfile::readAll(kText);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
    ++runs;
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  secondsPerRead = spent.count() / static_cast<double>(runs);
  state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / secondsPerRead;
}
BENCHMARK(BM_Read1Txt)->Unit(benchmark::kMillisecond);

// From the files to a finished model (views and groups included); the root
// is destroyed outside the timing.
void BM_ImportBundledRepertory(benchmark::State& state) {
  const std::size_t bytes = textfile::readAll(kText).size();
  double spent = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto root = std::make_unique<JTarvoData>();
    auto start = std::chrono::steady_clock::now();
    importTextSources(root.get(), kTree, kText);
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(d.count());
    spent += d.count();
    ++runs;
    benchmark::DoNotOptimize(root->AllLek->count());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  const double perImport = spent / static_cast<double>(runs);
  state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / perImport;
  if (secondsPerRead > 0) state.counters["x_read"] = perImport / secondsPerRead;
}
BENCHMARK(BM_ImportBundledRepertory)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
