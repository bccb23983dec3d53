// Loading and saving the database file of the bundled repertory, and the
// memory the loaded model takes. Every figure is also given relative to
// moving the same bytes in the same run: read_x = time / time to read the
// file into memory (save: write_x = time / time to store the same bytes).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "model/arena.h"
#include "model/repertory.h"
#include "model/recordstream.h"
#include "model/textimport.h"
#include "text/textfile.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best of several runs, for the baselines.
template <class F>
double bestOf(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, seconds(Clock::now() - t0));
  }
  return best;
}

struct Setup {
  fs::path dir;
  std::string path;      // dat.dat of the bundled repertory
  std::string scratch;   // target of the saves
  std::string bytes;     // its contents
  double readSeconds = 0;
  double writeSeconds = 0;

  Setup() {
    std::string tmpl = (fs::temp_directory_path() / "tarvo-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    path = (dir / "dat.dat").string();
    scratch = (dir / "saved.dat").string();
    Repertory root;
    const std::string src = TARVO_SOURCE_DIR "/data/kent/";
    importTextSources(&root, src + "tree.txt", src + "1.txt");
    root.saveDatabase(path);
    bytes = textfile::readAll(path);
    readSeconds = bestOf(20, [&] { benchmark::DoNotOptimize(textfile::readAll(path)); });
    writeSeconds = bestOf(10, [&] { textfile::writeAtomically(scratch, bytes, false); });
  }
  ~Setup() { fs::remove_all(dir); }
};

const Setup& setup() {
  static Setup s;
  return s;
}

void report(benchmark::State& state, double total, const char* name, double baseline) {
  const Setup& s = setup();
  const double perRun = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes.size()));
  state.counters["MB/s"] = static_cast<double>(s.bytes.size()) / perRun / 1e6;
  state.counters[name] = perRun / baseline;
  state.counters["file_MB"] = static_cast<double>(s.bytes.size()) / 1e6;
}

void BM_ReadFileIntoMemory(benchmark::State& state) {
  const Setup& s = setup();
  auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(textfile::readAll(s.path));
  report(state, seconds(Clock::now() - t0), "read_x", s.readSeconds);
}

void BM_LoadDatabase(benchmark::State& state) {
  const Setup& s = setup();
  double total = 0;
  for (auto _ : state) {
    auto root = std::make_unique<Repertory>();
    auto t0 = Clock::now();
    root->loadDatabase(s.path);
    total += seconds(Clock::now() - t0);
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  report(state, total, "read_x", s.readSeconds);
}

void BM_SaveDatabase(benchmark::State& state) {
  const Setup& s = setup();
  Repertory root;
  root.loadDatabase(s.path);
  auto t0 = Clock::now();
  for (auto _ : state) root.saveDatabase(s.scratch);
  const double total = seconds(Clock::now() - t0);
  report(state, total, "write_x", s.writeSeconds);
  state.counters["read_x"] = total / static_cast<double>(state.iterations()) / s.readSeconds;
}

// Both passes into memory, without storing the file.
void BM_SaveToBuffer(benchmark::State& state) {
  const Setup& s = setup();
  Repertory root;
  root.loadDatabase(s.path);
  auto t0 = Clock::now();
  for (auto _ : state) {
    RecordStream stream;
    root.saveToStream(&stream);
    stream.commit();
    stream.counting = 0;
    root.saveToStream(&stream);
    benchmark::DoNotOptimize(stream.bufferBytes().data());
  }
  report(state, seconds(Clock::now() - t0), "read_x", s.readSeconds);
}

// Memory held by the loaded model against the size of the file it came
// from, two ways: the heap in use, malloc's own chunk overhead included and
// the large blocks it maps on their own (hblkhd) counted whole, touched or
// not; and the growth of the resident set, the pages the model really
// touched (after giving back what the heap held free).
std::size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void BM_ModelMemory(benchmark::State& state) {
  const Setup& s = setup();
  double heap = 0, resident = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    const std::size_t residentBefore = residentBytes();
    auto root = std::make_unique<Repertory>();
    root->loadDatabase(s.path);
    malloc_trim(0);  // what the load gave back
    heap = static_cast<double>(heapInUse() - heapBefore);
    resident = static_cast<double>(residentBytes() - residentBefore);
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  const double file = static_cast<double>(s.bytes.size());
  state.counters["file_MB"] = file / 1e6;
  state.counters["heap_MB"] = heap / 1e6;
  state.counters["heap_x_file"] = heap / file;
  state.counters["rss_MB"] = resident / 1e6;
  state.counters["rss_x_file"] = resident / file;
}

// A crafted database of 200,000 small chapters (most of them continuations,
// every group with location rubrics): the chapter views and groups must be
// built in time linear in the chapters.
struct ManyChapters {
  fs::path dir;
  std::string path;
  std::size_t bytes = 0;
  ManyChapters() {
    std::string tmpl = (fs::temp_directory_path() / "tarvo-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    path = (dir / "dat.dat").string();
    std::string tree, text;
    for (int i = 0; i < 200000; ++i) {
      const std::string name = "CH" + std::to_string(i);
      tree += (i % 4 ? " " : "") + name + "\r\n";
      text += name + "\r\nR" + std::to_string(i) + (i % 3 ? "{L}" : "") + ": acon., <b>bell.\r\n";
    }
    Repertory root;
    importTextSourcesFromMemory(&root, tree, text);
    root.saveDatabase(path);
    bytes = textfile::readAll(path).size();
  }
  ~ManyChapters() { fs::remove_all(dir); }
};

void BM_LoadManyChapters(benchmark::State& state) {
  static const ManyChapters m;
  double total = 0;
  for (auto _ : state) {
    auto root = std::make_unique<Repertory>();
    auto t0 = Clock::now();
    root->loadDatabase(m.path);
    total += seconds(Clock::now() - t0);
    benchmark::DoNotOptimize(root->chapters->chapterCount());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.counters["MB/s"] = static_cast<double>(m.bytes) / 1e6 / (total / static_cast<double>(state.iterations()));
  state.counters["file_MB"] = static_cast<double>(m.bytes) / 1e6;
}

}  // namespace

BENCHMARK(BM_LoadManyChapters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
