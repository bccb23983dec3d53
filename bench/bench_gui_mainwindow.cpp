// The main window on the bundled repertory: start-up to a painted window
// from dat.dat, a mark toggle on the rubric with the most remedies in a case
// of 40 lines with the repaint, the recovery copy that follows, and one keystroke of the rubric search in
// tree mode on the chapter with the most rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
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
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseRecovery.h"
#include "ui/MainWindow.h"
#include "ui/ReportCommands.h"
#include "ui/SearchWindow.h"
#include "platform/qtext.h"
#include "ui/appvalues.h"

namespace fs = std::filesystem;

namespace {

// A directory holding dat.dat compiled from the bundled sources; it is both
// exeDir and the current directory, so no window writes anything at its end.
struct Setup {
  QTemporaryDir dir;
  Setup() {
    const std::string path = dir.path().toStdString();
    {
      Repertory root;
      importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
      root.saveDatabase(path + "/dat.dat");
    }
    fs::current_path(path);
    exeDir = path;
    // The recovery copy each change of the case writes goes here.
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(path + "/state"));
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void paintAll(MainWindow& form) {
  form.browser()->chapterList()->repaintNow();
  form.browser()->rubricGrid()->repaintNow();
  form.browser()->subRubricGrid()->repaintNow();
  form.casePanel()->repaint();
}

std::unique_ptr<MainWindow> openForm() {
  auto form = std::make_unique<MainWindow>();
  form->show();
  QApplication::processEvents();
  paintAll(*form);
  return form;
}

void bench_gui_startup(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    auto form = openForm();
    benchmark::DoNotOptimize(form.get());
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(bench_gui_startup)->Unit(benchmark::kMillisecond)->Iterations(5);

void bench_gui_mark_toggle(benchmark::State& state) {
  setup();
  auto form = openForm();
  const ChapterList& chapters = *form->dataRoot->chapters;
  std::vector<std::pair<int32_t, Rubric*>> rubrics;  // chapter, rubric
  for (int32_t c = 0; c < chapters.chapterCount(); ++c)
    for (int32_t i = 0; i < chapters.chapter(c)->rubricCount(); ++i) {
      Rubric* r = chapters.chapter(c)->rubric(i);
      if (!r->reference && r->remedies->entryCount() > 0) rubrics.emplace_back(c, r);
    }
  std::stable_sort(rubrics.begin(), rubrics.end(), [](const auto& a, const auto& b) {
    return a.second->remedies->entryCount() > b.second->remedies->entryCount();
  });
  // Forty lines of the next largest rubrics, then the largest one is toggled.
  CaseEngine& engine = form->caseEvents->session().engine();
  for (std::size_t i = 1; i <= 40; ++i) {
    rubrics[i].second->marks |= 1;
    engine.addLine(rubrics[i].second, nullptr, 1);
  }
  form->setMethod(Method::DoubleRepertorization);
  form->browser()->selectChapter(rubrics[0].first);
  paintAll(*form);
  int row = -1;
  for (int r = 0; r < form->browser()->rows().count(); ++r)
    if (form->browser()->rows().at(r).rubric == rubrics[0].second) row = r;
  form->browser()->rubricGrid()->setTopRow(row);
  const Rect cell = form->browser()->rubricGrid()->cellRect(0, row);
  for (auto _ : state) {
    // The press repaints what it changed; the event loop paints the rest.
    form->browser()->rubricGrid()->press(MouseButton::Left, kLeftButton, cell.left + 1, cell.top + 1);
    QApplication::processEvents();
  }
  // Each toggle leaves an unsaved case of 40 or 41 lines; the recovery copy
  // of the marks follows a moment later (bench_gui_recovery_write).
  form->caseRecovery->flush();
  state.counters["recoveryCopy"] = form->caseRecovery && form->caseRecovery->store().exists() ? 1 : 0;
  state.counters["remedies"] = rubrics[0].second->remedies->entryCount();
  state.counters["caseRemedies"] = engine.caseRemedyCount();
}
BENCHMARK(bench_gui_mark_toggle)->Unit(benchmark::kMillisecond);

// The recovery copy of a 40-line case written, as it follows the marks a
// moment after them.
void bench_gui_recovery_write(benchmark::State& state) {
  setup();
  auto form = openForm();
  const ChapterList& chapters = *form->dataRoot->chapters;
  CaseEngine& engine = form->caseEvents->session().engine();
  for (int32_t c = 0; c < chapters.chapterCount() && engine.lineCount() < 40; ++c)
    for (int32_t i = 0; i < chapters.chapter(c)->rubricCount() && engine.lineCount() < 40; ++i) {
      Rubric* r = chapters.chapter(c)->rubric(i);
      if (!r->reference && r->remedies->entryCount() > 0) form->browser()->markToggle(r, nullptr);
    }
  for (auto _ : state) form->caseRecovery->update();
  state.counters["lines"] = engine.lineCount();
}
BENCHMARK(bench_gui_recovery_write)->Unit(benchmark::kMillisecond);

// Marking from the search window, end to end: Space on the result row of the
// rubric with the most remedies, with a 40-line case and the analysis window
// open; the case, the case table, the browser, the analysis window and the
// recovery copy follow.
void bench_gui_search_mark(benchmark::State& state) {
  setup();
  auto form = openForm();
  const ChapterList& chapters = *form->dataRoot->chapters;
  std::vector<std::pair<int32_t, int32_t>> rubrics;  // chapter, rubric
  for (int32_t c = 0; c < chapters.chapterCount(); ++c)
    for (int32_t i = 0; i < chapters.chapter(c)->rubricCount(); ++i) {
      Rubric* r = chapters.chapter(c)->rubric(i);
      if (!r->reference && r->remedies->entryCount() > 0) rubrics.emplace_back(c, i);
    }
  auto remedies = [&](const std::pair<int32_t, int32_t>& p) {
    return chapters.chapter(p.first)->rubric(p.second)->remedies->entryCount();
  };
  std::stable_sort(rubrics.begin(), rubrics.end(),
                   [&](const auto& a, const auto& b) { return remedies(a) > remedies(b); });
  CaseEngine& engine = form->caseEvents->session().engine();
  for (std::size_t i = 1; i <= 40; ++i) {
    Rubric* r = chapters.chapter(rubrics[i].first)->rubric(rubrics[i].second);
    r->marks |= 1;
    engine.addLine(r, nullptr, 1);
  }
  form->reportCommands()->showAnalysis();
  form->showSearchWindow();
  SearchWindow* search = form->searchWindow();
  // The largest rubric among the results of a word of its own text.
  const Chapter* chapter = chapters.chapter(rubrics[0].first);
  search->queryEdit()->setText(toQString(std::string(chapter->rubric(rubrics[0].second)->text.str()))
                                   .section(QLatin1Char(' '), 0, 0)
                                   .remove(QLatin1Char(',')));
  search->runQuery();
  const auto& hits = search->result().hits;
  int row = -1;
  for (std::size_t i = 0; i < hits.size() && row < 0; ++i)
    if (hits[i].chapter == rubrics[0].first && hits[i].rubric == rubrics[0].second && hits[i].sub < 0)
      row = static_cast<int>(i) + 1;
  DrawGrid* grid = search->resultGrid();
  if (row < 0) {
    state.SkipWithError("the largest rubric is not among the results");
    return;
  }
  grid->setTopRow(row);
  grid->setCurrent(1, row);
  QApplication::processEvents();
  // The slowest mark too: a write of the recovery copy that waits on the
  // disk shows there, not in the mean.
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(grid, &press);
    QApplication::processEvents();
    times.push_back(clock.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["max_ms"] = times.back();
  }
  state.counters["remedies"] = remedies(rubrics[0]);
  state.counters["lines"] = engine.lineCount();
}
BENCHMARK(bench_gui_search_mark)->Unit(benchmark::kMillisecond);

void bench_gui_search_keystroke(benchmark::State& state) {
  setup();
  auto form = openForm();
  form->setMethod(Method::DoubleRepertorization);
  form->toggleTreeMode();
  int32_t best = 0, bestRows = -1;
  for (int32_t c = 0; c < form->dataRoot->chapters->chapterCount(); ++c) {
    form->browser()->selectChapter(c);
    if (form->browser()->rows().count() > bestRows) {
      bestRows = form->browser()->rows().count();
      best = c;
    }
  }
  form->browser()->selectChapter(best);
  paintAll(*form);
  // A letter no row begins with: the search walks every row twice (below the
  // last match, then from the top).
  const QString letter = QStringLiteral("ъ");
  for (auto _ : state) {
    state.PauseTiming();
    form->browser()->rubricSearchBox()->clear();
    state.ResumeTiming();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
    QApplication::sendEvent(form->browser()->rubricGrid(), &press);
    QApplication::processEvents();
  }
  state.counters["rows"] = bestRows;
}
BENCHMARK(bench_gui_search_keystroke)->Unit(benchmark::kMillisecond);

}  // namespace
