// The generated Gibson topic on the bundled repertory: the remedy index with
// its counts by grade, the whole page as the help window receives it, and
// the page laid out as the help window shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

#include "model/repertory.h"
#include "model/textimport.h"
#include "analysis/remedyindex.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"

namespace {

Repertory& repertory() {
  static Repertory* root = [] {
    auto* r = new Repertory;
    importTextSources(r, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    return r;
  }();
  return *root;
}

void BM_RemedyGradeIndex(benchmark::State& state) {
  Repertory& root = repertory();
  for (auto _ : state) benchmark::DoNotOptimize(remedyGradeIndex(root));
  state.counters["remedies"] = static_cast<double>(root.remedyNames->count());
}
BENCHMARK(BM_RemedyGradeIndex)->Unit(benchmark::kMillisecond);

void BM_GibsonPage(benchmark::State& state) {
  Repertory& root = repertory();
  for (auto _ : state) benchmark::DoNotOptimize(commands::gibsonIndexHtml(root));
}
BENCHMARK(BM_GibsonPage)->Unit(benchmark::kMillisecond);

void BM_GibsonPageLaidOut(benchmark::State& state) {
  Repertory& root = repertory();
  const QString html = commands::gibsonIndexHtml(root);
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(html);
    benchmark::DoNotOptimize(doc.pageCount());
  }
}
BENCHMARK(BM_GibsonPageLaidOut)->Unit(benchmark::kMillisecond);

}  // namespace
