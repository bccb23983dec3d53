// Word search on the bundled repertory: building the index, and queries on
// its most common words as the search window runs them on each keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/glossary.h"
#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "standin_glossary.h"
#include "text/cp1251.h"

namespace {

const Repertory& repertory() {
  static const Repertory* root = [] {
    auto* r = new Repertory;
    importTextSources(r, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    return r;
  }();
  return *root;
}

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

const char* const kQueries[] = {
    "pain",
    "morning",
    "pain morn* -night",
    "morning pain* -evening",
    "\"pain morning\" -@nux-v",
};

void BM_Query(benchmark::State& state) {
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

void BM_BuildIndexWithGlossary(benchmark::State& state) {
  const Repertory& root = repertory();
  const Glossary& g = benchGlossary(root);
  WordIndex index;
  for (auto _ : state) {
    index.build(root, &g);
    benchmark::DoNotOptimize(index.wordCount());
  }
  state.counters["glossary_lines"] = static_cast<double>(g.size());
}
BENCHMARK(BM_BuildIndexWithGlossary)->Unit(benchmark::kMillisecond);

// Reading the glossary's text, as the program does at its first use.
void BM_ParseGlossary(benchmark::State& state) {
  const std::string text = textfile::readAll(TARVO_SOURCE_DIR "/data/kent/glossary-ru.txt");
  std::size_t lines = 0;
  for (auto _ : state) {
    const Glossary g = Glossary::parse(text);
    lines = g.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ParseGlossary)->Unit(benchmark::kMillisecond);

const char* const kRussianQueries[] = {
    "боль",                      // "pain": the most common word
    "жажда",
    "боли утро* -ночью",
    "\"голова боль\"",
    "б*",                         // a one-letter prefix: thousands of equivalents
};

void BM_RussianQuery(benchmark::State& state) {
  static const WordIndex index(repertory(), &benchGlossary(repertory()));
  const std::string query = cp1251::fromUtf8(kRussianQueries[state.range(0)]);
  std::size_t hits = 0;
  for (auto _ : state) {
    const WordSearchResult r = index.search(query);
    hits = r.hits.size();
    benchmark::DoNotOptimize(r.hits.data());
  }
  state.SetLabel(kRussianQueries[state.range(0)]);
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RussianQuery)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
