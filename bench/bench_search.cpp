// Word search on the bundled repertory: building the index, and queries on
// its most common words as the search window runs them on each keystroke.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "text/textfile.h"

namespace {

// Imported on the first call and kept until the process ends, so both benchmarks share one import.
// Each asks for it ahead of its loop, which keeps the import out of the measured time.
const Repertory& repertory() {
  static const Repertory* root = [] {
    auto* r = new Repertory;
    importTextSources(r, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    return r;
  }();
  return *root;
}

// One index object is rebuilt in every iteration, so from the second on build() works on an index
// that is already filled.
void BM_BuildIndex(benchmark::State& state) {
  const Repertory& root = repertory();
  WordIndex index;
  for (auto _ : state) {
    index.build(root);
    benchmark::DoNotOptimize(index.wordCount());
  }
  state.counters["symptoms"] = index.symptomCount();
  state.counters["words"] = index.wordCount();
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

// BM_Query picks an entry by its argument, so the DenseRange below must stay within this array: 0
// to 4 for five queries.
const char* const kQueries[] = {
    "pain",
    "morning",
    "pain morn* -night",
    "morning pain* -evening",
    "\"pain morning\" -@nux-v",
};

void BM_Query(benchmark::State& state) {
  // Static, so the five queries share one index, built before the first timed loop.
  static const WordIndex index(repertory());
  const char* query = kQueries[state.range(0)];
  std::size_t hits = 0;
  for (auto _ : state) {
    const WordSearchResult r = index.search(query);
    hits = r.hits.size();
    benchmark::DoNotOptimize(r.hits.data());
  }
  state.SetLabel(query);
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Query)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A long text pasted into the query box: one word a thousand times over,
// a stretch of the repertory's own text (its words and remedies repeat),
// and a common word with a thousand distinct words left out.
std::string pastedQuery(int kind) {
  std::string q;
  if (kind == 0) {
    for (int i = 0; i < 1000; ++i) q += "pain ";
  } else if (kind == 1) {
    const std::string text = textfile::readAll(TARVO_SOURCE_DIR "/data/kent/1.txt");
    q = text.substr(0, std::min<std::size_t>(text.size(), 100000));
  } else {
    const std::string text = textfile::readAll(TARVO_SOURCE_DIR "/data/kent/1.txt");
    q = "pain";
    std::string word;
    int words = 0;
    for (std::size_t i = 0; i < text.size() && words < 1000; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        word.push_back(static_cast<char>(c));
      } else if (!word.empty()) {
        q += " -" + word;
        word.clear();
        ++words;
      }
    }
  }
  return q;
}

void BM_PastedQuery(benchmark::State& state) {
  static const WordIndex index(repertory());
  const std::string query = pastedQuery(static_cast<int>(state.range(0)));
  std::size_t hits = 0;
  for (auto _ : state) {
    const WordSearchResult r = index.search(query);
    hits = r.hits.size();
    benchmark::DoNotOptimize(r.hits.data());
  }
  state.SetLabel(state.range(0) == 0 ? "pain x1000" : state.range(0) == 1 ? "100 KB of 1.txt" : "pain -w1 ... -w1000");
  state.counters["bytes"] = static_cast<double>(query.size());
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_PastedQuery)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
