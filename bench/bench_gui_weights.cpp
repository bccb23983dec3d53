// A change of a line's weight, an eliminative toggle, and one step of undo
// and redo on a 40-line case of the largest rubrics of the bundled
// repertory, with every window that shows the case open (the main window
// with its case table, the cross workspace with its arms, the search window
// with a query, the analysis window): the change and the repaint of every
// window (the target is a frame, 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "ui/AnalysisWindow.h"
#include "ui/CaseEvents.h"
#include "ui/ReportCommands.h"
#include "ui/MainWindow.h"
#include "ui/RemedyTextWindow.h"
#include "ui/SearchWindow.h"
#include "ui/appvalues.h"
#include "ui/cross/CrossWorkspace.h"

namespace fs = std::filesystem;

namespace {

struct Windows {
  QTemporaryDir dir;
  std::unique_ptr<CrossWorkspace> cross;
  std::unique_ptr<RemedyTextWindow> remedies;
  std::unique_ptr<MainWindow> form;

  Windows() {
    const std::string path = dir.path().toStdString();
    {
      Repertory root;
      importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
      root.saveDatabase(path + "/dat.dat");
    }
    fs::copy_file(TARVO_SOURCE_DIR "/data/kent/remedies.txt", path + "/remedies.txt");
    fs::current_path(path);
    exeDir = path;
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(path + "/state"));
    cross = std::make_unique<CrossWorkspace>();
    cross->createArms();
    remedies = std::make_unique<RemedyTextWindow>();
    form = std::make_unique<MainWindow>(nullptr, MainWindow::Windows{cross.get(), nullptr, remedies.get(), nullptr});
    form->show();
    cross->show();

    // The case: the 40 rubrics with the most remedies, each a line of the
    // main window, their weights 1 … 4.
    std::vector<Rubric*> rubrics;
    const ChapterList& chapters = *form->dataRoot->chapters;
    for (int32_t c = 0; c < chapters.chapterCount(); ++c)
      for (int32_t i = 0; i < chapters.chapter(c)->rubricCount(); ++i) {
        Rubric* r = chapters.chapter(c)->rubric(i);
        if (!r->reference && r->remedies->entryCount() > 0) rubrics.push_back(r);
      }
    std::stable_sort(rubrics.begin(), rubrics.end(),
                     [](Rubric* a, Rubric* b) { return a->remedies->entryCount() > b->remedies->entryCount(); });
    CaseEvents& events = *form->caseEvents;
    for (std::size_t i = 0; i < 40; ++i) events.toggle(rubrics[i], nullptr, 1);
    for (int32_t i = 0; i < 40; ++i) events.setWeight(i, i % 4 + 1);

    form->showSearchWindow();
    form->searchWindow()->queryEdit()->setText(QStringLiteral("pain"));
    form->searchWindow()->runQuery();
    form->reportCommands()->showAnalysis();
    QApplication::processEvents();
  }
};

Windows& windows() {
  static Windows* w = new Windows;
  return *w;
}

// state.range(0): 0 a weight change (line 7, 4 <-> 2), 1 an eliminative
// toggle (line 7), 2 one undo or redo step.
void bench_gui_weighted_change(benchmark::State& state) {
  Windows& w = windows();
  CaseEvents& events = *w.form->caseEvents;
  const int which = static_cast<int>(state.range(0));
  if (which == 2) {
    // One fresh step to undo and redo.
    events.setEliminative(7, false);
    events.session().clearHistory();
    events.setWeight(7, events.engine().line(7)->weight == 3 ? 1 : 3);
  }
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    switch (which) {
      case 0: events.setWeight(7, flip ? 2 : 4); break;
      case 1: events.setEliminative(7, flip); break;
      default:
        if (flip)
          events.undo();
        else
          events.redo();
        break;
    }
    // The change repaints what it changed; the event loop paints the rest.
    QApplication::processEvents();
  }
  if (which == 1 && flip) events.setEliminative(7, false);
  state.counters["lines"] = events.engine().lineCount();
  state.counters["caseRemedies"] = events.engine().caseRemedyCount();
  const QWidgetList tops = QApplication::topLevelWidgets();
  state.counters["windows"] =
      static_cast<double>(std::count_if(tops.begin(), tops.end(), [](QWidget* t) { return t->isVisible(); }));
}
BENCHMARK(bench_gui_weighted_change)
    ->ArgName("weight0_eliminative1_undo2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
