// The resident size of the bundled repertory against its database file, and
// the cost of the view accesses a grid paint makes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/arena.h"
#include "model/repertory.h"
#include "model/textimport.h"

namespace {

const std::string kTree = TARVO_SOURCE_DIR "/data/kent/tree.txt";
const std::string kText = TARVO_SOURCE_DIR "/data/kent/1.txt";

// Heap in use, the blocks malloc maps on their own (the model's arena
// blocks among them) included.
std::size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The bundled repertory written once as a database file.
const std::string& databasePath() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / ("tarvo_bench_model_" + std::to_string(getpid()) + ".dat"))
                        .string();
    Repertory root;
    importTextSources(&root, kTree, kText);
    root.saveDatabase(p);
    return p;
  }();
  return path;
}

// Heap held by a loaded model, and by a compiled one, per byte of the file.
void BM_ResidentModel(benchmark::State& state) {
  const double fileBytes = static_cast<double>(std::filesystem::file_size(databasePath()));
  double loaded = 0, compiled = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse();
    auto root = std::make_unique<Repertory>();
    root->loadDatabase(databasePath());
    loaded = static_cast<double>(heapInUse() - before);
    benchmark::DoNotOptimize(root->chapters->chapterCount());
    root.reset();

    const std::size_t beforeImport = heapInUse();
    root = std::make_unique<Repertory>();
    importTextSources(root.get(), kTree, kText);
    compiled = static_cast<double>(heapInUse() - beforeImport);
    root.reset();
  }
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["loaded_MB"] = loaded / 1e6;
  state.counters["loaded_x_file"] = loaded / fileBytes;
  state.counters["compiled_x_file"] = compiled / fileBytes;
}
BENCHMARK(BM_ResidentModel)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every rubric and sub-rubric of every view once, as a full repaint of every
// list under every selector would ask for them.
void BM_ViewWalk(benchmark::State& state) {
  Repertory root;
  root.loadDatabase(databasePath());
  const auto selector = static_cast<ViewSelector>(state.range(0));
  int64_t accesses = 0;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
      Chapter* chapter = root.chapters->chapter(c);
      for (int32_t i = 0; i < chapter->viewCount(selector); ++i) {
        Rubric* r = chapter->viewEntry(i, selector);
        sum += r->flags;
        for (int32_t k = 0; k < r->viewCount(selector); ++k) sum += r->viewEntry(k, selector)->flags;
        accesses += 1 + r->viewCount(selector);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ViewWalk)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(databasePath());
  return 0;
}
