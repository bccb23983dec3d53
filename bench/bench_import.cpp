// Compiling the bundled repertory from its text sources, against reading
// 1.txt into memory in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "model/repertory.h"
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
    auto root = std::make_unique<Repertory>();
    auto start = std::chrono::steady_clock::now();
    importTextSources(root.get(), kTree, kText);
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(d.count());
    spent += d.count();
    ++runs;
    benchmark::DoNotOptimize(root->remedyNames->count());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  const double perImport = spent / static_cast<double>(runs);
  state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / perImport;
  if (secondsPerRead > 0) state.counters["x_read"] = perImport / secondsPerRead;
}
BENCHMARK(BM_ImportBundledRepertory)->Unit(benchmark::kMillisecond)->UseManualTime();

// Crafted sources that used to take time growing with the square of their
// size: a remedy token made of tags, and a chapter list of 200,000 chapters.
// The figure is MB/s of both sources together.
struct Sources {
  std::string tree, text;
};

Sources tagLine(int tags, const char* tag) {
  Sources s{"\xc3\xce\xcb\xce\xc2\xc0\r\n", "\xc3\xce\xcb\xce\xc2\xc0\r\n\xc1\xee\xeb\xfc: "};  // ГОЛОВА, Боль
  s.text.reserve(s.text.size() + static_cast<std::size_t>(tags) * 6 + 8);
  for (int i = 0; i < tags; ++i) s.text += tag;
  s.text += "acon.\r\n";
  return s;
}

Sources manyChapters(int chapters) {
  Sources s;
  for (int i = 0; i < chapters; ++i) {
    const std::string name = "CH" + std::to_string(i);
    s.tree += (i % 4 ? " " : "") + name + "\r\n";
    s.text += name + "\r\nR" + std::to_string(i) + (i % 3 ? "{L}" : "") + ": acon., <b>bell.\r\n";
  }
  return s;
}

void runImport(benchmark::State& state, const Sources& s) {
  double spent = 0;
  for (auto _ : state) {
    auto root = std::make_unique<Repertory>();
    auto start = std::chrono::steady_clock::now();
    importTextSourcesFromMemory(root.get(), s.tree, s.text);
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(d.count());
    spent += d.count();
    benchmark::DoNotOptimize(root->remedyNames->count());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(s.tree.size() + s.text.size());
  state.counters["MB/s"] = bytes / 1e6 / (spent / static_cast<double>(state.iterations()));
  state.counters["input_MB"] = bytes / 1e6;
}

void BM_ImportTagLine(benchmark::State& state) {
  static const Sources s = tagLine(200000, "ab<i>c");
  runImport(state, s);
}
BENCHMARK(BM_ImportTagLine)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ImportNestedTagLine(benchmark::State& state) {
  static const Sources s = tagLine(1500000, "<b><i>");
  runImport(state, s);
}
BENCHMARK(BM_ImportNestedTagLine)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ImportManyChapters(benchmark::State& state) {
  static const Sources s = manyChapters(200000);
  runImport(state, s);
}
BENCHMARK(BM_ImportManyChapters)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
