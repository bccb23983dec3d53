// The cost of a change to a large case on the bundled repertory: one marking
// (a full rebuild of the remedy table and ranking), opening a case file
// (all its lines read, then one rebuild), and building the analysis that the
// reports and the analysis window show. The case holds the rubrics with the
// most remedies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "model/repertory.h"
#include "model/textimport.h"

namespace {

const std::string kTree = TARVO_SOURCE_DIR "/data/kent/tree.txt";
const std::string kText = TARVO_SOURCE_DIR "/data/kent/1.txt";

struct BenchRepertory {
  Repertory root;
  CaseSession session{root};
  std::vector<Rubric*> largest;  // rubrics, most remedies first
};

BenchRepertory& repertory() {
  static BenchRepertory* r = [] {
    auto* rep = new BenchRepertory;
    importTextSources(&rep->root, kTree, kText);
    const ChapterList& chapters = *rep->root.chapters;
    for (int32_t c = 0; c < chapters.chapterCount(); ++c)
      for (int32_t i = 0; i < chapters.chapter(c)->rubricCount(); ++i)
        rep->largest.push_back(chapters.chapter(c)->rubric(i));
    std::stable_sort(rep->largest.begin(), rep->largest.end(), [](const Rubric* a, const Rubric* b) {
      return a->remedies->entryCount() > b->remedies->entryCount();
    });
    rep->largest.resize(400);
    return rep;
  }();
  return *r;
}

void unmarkAll(BenchRepertory& rep) {
  rep.session.engine().clearLines();
  for (Rubric* r : rep.largest) r->marks = 0;
}

// Builds the case of the first `lines` largest rubrics.
void markLargest(BenchRepertory& rep, int lines) {
  unmarkAll(rep);
  for (int i = 0; i < lines; ++i) {
    rep.largest[static_cast<std::size_t>(i)]->marks |= 1;
    rep.session.engine().addLine(rep.largest[static_cast<std::size_t>(i)], nullptr, 1);
  }
}

// Adding the last line of a case of state.range(0) lines.
void BM_AddLine(benchmark::State& state) {
  BenchRepertory& rep = repertory();
  const int lines = static_cast<int>(state.range(0));
  markLargest(rep, lines - 1);
  CaseEngine& engine = rep.session.engine();
  Rubric* last = rep.largest[static_cast<std::size_t>(lines - 1)];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine.addLine(last, nullptr, 2);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(spent.count());
    engine.deleteLine(engine.lineCount() - 1);
  }
  engine.addLine(last, nullptr, 2);
  state.counters["case_remedies"] = engine.caseRemedyCount();
  state.counters["entries_of_last"] = last->remedies->entryCount();
  unmarkAll(rep);
}
BENCHMARK(BM_AddLine)->Arg(40)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// A weight change (1 <-> 3) or an eliminative toggle on one line of a
// 40-line case whose lines already carry weights 1 … 4, and one step of undo
// and of redo in the session: each a full recount and ranking.
void BM_WeightedRecount(benchmark::State& state) {
  BenchRepertory& rep = repertory();
  markLargest(rep, 40);
  CaseSession& session = rep.session;
  CaseEngine& engine = session.engine();
  for (int32_t i = 0; i < engine.lineCount(); ++i) engine.setWeight(i, i % 4 + 1);
  const int which = static_cast<int>(state.range(0));
  session.clearHistory();
  if (which == 2) session.setWeight(7, 2);  // the one step undone and redone
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const auto start = std::chrono::steady_clock::now();
    switch (which) {
      case 0: session.setWeight(7, flip ? 3 : 1); break;
      case 1: session.setEliminative(7, flip); break;
      default:
        if (flip)
          session.undo();
        else
          session.redo();
        break;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(spent.count());
  }
  state.counters["case_remedies"] = engine.caseRemedyCount();
  session.clearHistory();
  unmarkAll(rep);
}
BENCHMARK(BM_WeightedRecount)
    ->ArgName("weight0_eliminative1_undo2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Opening a case file of state.range(0) lines into an empty case.
void BM_LoadCase(benchmark::State& state) {
  BenchRepertory& rep = repertory();
  const int lines = static_cast<int>(state.range(0));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tarvo_bench_case_" + std::to_string(getpid()) + ".trv")).string();
  markLargest(rep, lines);
  CaseEngine& engine = rep.session.engine();
  if (!saveCase(&engine, path, &rep.root).empty()) {
    state.SkipWithError("cannot write the case file");
    return;
  }
  for (auto _ : state) {
    unmarkAll(rep);
    const auto start = std::chrono::steady_clock::now();
    const std::string message = loadCase(&engine, path, &rep.root);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(spent.count());
    if (!message.empty() || engine.lineCount() != lines) state.SkipWithError("case file not read back");
  }
  std::filesystem::remove(path);
  unmarkAll(rep);
}
BENCHMARK(BM_LoadCase)->Arg(40)->Arg(100)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

// The analysis of a case of state.range(0) lines, top 20.
void BM_CaseAnalysis(benchmark::State& state) {
  BenchRepertory& rep = repertory();
  markLargest(rep, static_cast<int>(state.range(0)));
  CaseEngine& engine = rep.session.engine();
  for (auto _ : state) {
    CaseAnalysis a = analyseCase(engine, rep.root);
    benchmark::DoNotOptimize(a);
  }
  state.counters["case_remedies"] = engine.caseRemedyCount();
  unmarkAll(rep);
}
BENCHMARK(BM_CaseAnalysis)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
