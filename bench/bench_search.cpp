// Word search on the bundled repertory: building the index, and queries on
// its most common words as the search window runs them on each keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/glossary.h"
#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "text/cp1251.h"
#include "text/textfile.h"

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

// The bundled glossary when it is in the tree; until then a stand-in of the
// same size: the test glossary's lines, and for every other English word of
// the repertory two Russian-looking words (its letters transliterated, and
// that with an adjective's ending), so that the stemmer and the tables have
// as much to do.
const Glossary& glossary() {
  static const Glossary* g = [] {
    auto* out = new Glossary;
    if (out->load(TARVO_SOURCE_DIR "/data/kent/glossary-ru.txt")) return out;
    std::string text = textfile::readAll(TARVO_SOURCE_DIR "/tests/core/glossary-ru.txt");
    static const char* const letters[26] = {"а", "б", "ц", "д", "е", "ф", "г", "х", "и", "й", "к", "л", "м",
                                            "н", "о", "п", "к", "р", "с", "т", "у", "в", "в", "кс", "ы", "з"};
    const Glossary known = Glossary::parse(text);
    std::string word;
    for (const auto& [w, count] : glossaryCoverage(repertory(), known).uncovered) {
      word.clear();
      for (char c : w) word += c >= 'a' && c <= 'z' ? letters[c - 'a'] : std::string(1, c);
      text += w + "\t" + word + "; " + word + "ный\n";
    }
    *out = Glossary::parse(text);
    return out;
  }();
  return *g;
}

void BM_BuildIndexWithGlossary(benchmark::State& state) {
  const Repertory& root = repertory();
  const Glossary& g = glossary();
  WordIndex index;
  for (auto _ : state) {
    index.build(root, &g);
    benchmark::DoNotOptimize(index.wordCount());
  }
  state.counters["glossary_lines"] = static_cast<double>(g.size());
}
BENCHMARK(BM_BuildIndexWithGlossary)->Unit(benchmark::kMillisecond);

const char* const kRussianQueries[] = {
    "боль",                      // "pain": the most common word
    "жажда",
    "боли утро* -ночью",
    "\"голова боль\"",
    "б*",                         // a one-letter prefix: thousands of equivalents
};

void BM_RussianQuery(benchmark::State& state) {
  static const WordIndex index(repertory(), &glossary());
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
