// The analysis window on a 40-line case of the largest rubrics of the
// bundled repertory: one repaint of the chart and the grid at the top 20
// and the top 50 (the target is a frame, 16 ms), and the case report
// written as PDF (target 300 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/casesession.h"
#include "analysis/casereport.h"
#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "platform/dialogs.h"
#include "ui/AnalysisChart.h"
#include "ui/AnalysisReport.h"
#include "ui/AnalysisWindow.h"

namespace {

// The 40-line case that the benchmarks here share. The session is built on root, so root is
// declared first and is destroyed after it.
struct Setup {
  Repertory root;
  std::unique_ptr<CaseSession> session;
  Setup() {
    importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    session = std::make_unique<CaseSession>(root);
    std::vector<Rubric*> rubrics;
    const ChapterList& chapters = *root.chapters;
    for (int32_t c = 0; c < chapters.chapterCount(); ++c)
      for (int32_t i = 0; i < chapters.chapter(c)->rubricCount(); ++i) {
        Rubric* r = chapters.chapter(c)->rubric(i);
        // Reference rubrics and rubrics without remedies are left out, so each line of the case
        // brings remedies to the analysis.
        if (!r->reference && r->remedies->entryCount() > 0) rubrics.push_back(r);
      }
    // A stable sort keeps rubrics with equal counts in chapter order, so the same 40 are picked on
    // every run.
    std::stable_sort(rubrics.begin(), rubrics.end(), [](Rubric* a, Rubric* b) {
      return a->remedies->entryCount() > b->remedies->entryCount();
    });
    // Takes rubrics 0 to 39 unchecked, so at least 40 must have passed the filter above.
    for (std::size_t i = 0; i < 40; ++i) {
      rubrics[i]->marks |= 1;
      session->engine().addLine(rubrics[i], nullptr, 1);
    }
  }
};

Setup& setup() {
  // Built on the first call and then reused. Callers fetch it before their timed loop, which keeps
  // the import out of the figures.
  static Setup s;
  return s;
}

void bench_gui_analysis_repaint(benchmark::State& state) {
  Setup& s = setup();
  AnalysisWindow window([&s](int32_t top) { return analyseCase(s.session->engine(), s.root, top); });
  window.resize(1280, 900);
  window.show();
  window.setTop(static_cast<int>(state.range(0)));
  // Handles the events queued by showing and resizing the window now, so that they do not fall
  // into the first timed pass.
  QApplication::processEvents();
  for (auto _ : state) {
    // repaint() paints at once, while update() would only queue a paint that the loop never waits
    // for.
    window.chart()->repaint();
    window.grid()->repaint();
  }
  state.counters["lines"] = static_cast<double>(window.analysis().lines.size());
  state.counters["bars"] = static_cast<double>(window.analysis().remedies.size());
}
BENCHMARK(bench_gui_analysis_repaint)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// What following a change of the case costs: the analysis built again and
// the window repainted.
void bench_gui_analysis_refresh(benchmark::State& state) {
  Setup& s = setup();
  AnalysisWindow window([&s](int32_t top) { return analyseCase(s.session->engine(), s.root, top); });
  window.resize(1280, 900);
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    // No top is set here, so the window analyses with the one it starts with.
    window.refresh();
    window.chart()->repaint();
    window.grid()->repaint();
  }
}
BENCHMARK(bench_gui_analysis_refresh)->Unit(benchmark::kMillisecond);

void bench_gui_analysis_pdf(benchmark::State& state) {
  Setup& s = setup();
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/report.pdf";
  // Analysed once before the loop, so only writing the PDF is timed. Each pass writes to the same
  // path.
  const CaseAnalysis analysis = analyseCase(s.session->engine(), s.root, static_cast<int32_t>(state.range(0)));
  const casereport::Heading heading{"case.trv", casereport::todayText()};
  for (auto _ : state) {
    const std::string failure = analysisreport::writePdf(analysis, heading, path);
    // An empty string means the report was written; other text becomes the error of the run.
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
}
BENCHMARK(bench_gui_analysis_pdf)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
