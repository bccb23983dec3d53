// The word-search window on the bundled repertory with the query "pain"
// (about 25,000 results): one paint of a screenful of the result grid at the
// top and near the end, with every tenth result marked, and a query run with
// the grid fitted to its results; a keystroke typed and a long text pasted,
// each to its results on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <memory>

#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/textfile.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/SearchWindow.h"

namespace {

struct Setup {
  Repertory root;
  WordIndex index;
  ImageList marks;
  std::unique_ptr<CaseEvents> events;
  std::unique_ptr<Browser> browser;
  std::unique_ptr<SearchWindow> window;
  Setup() {
    importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    index.build(root);
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    QPixmap tick(16, 16);
    tick.fill(Qt::transparent);
    QPainter(&tick).fillRect(4, 4, 8, 8, Qt::red);
    marks.add(blank);
    marks.add(tick);
    events = std::make_unique<CaseEvents>(root);
    browser = std::make_unique<Browser>(root, *events, marks, nullptr);
    window = std::make_unique<SearchWindow>(
        root, index, *events, [this](int c, int r, int s) { return browser->showSymptom(c, r, s); }, marks);
    window->resize(1280, 900);
    window->show();
    window->queryEdit()->setText(QStringLiteral("pain"));
    window->runQuery();
    const auto& hits = window->result().hits;
    for (std::size_t i = 0; i < hits.size(); i += 10) {
      Rubric* rubric = root.chapters->chapter(hits[i].chapter)->rubric(hits[i].rubric);
      if (hits[i].sub < 0)
        rubric->marks |= 1;
      else
        rubric->subRubric(hits[i].sub)->marks |= 1;
    }
    QApplication::processEvents();
  }
};

// Left to the end of the process: the window must not outlive the application.
Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void bench_gui_search_paint(benchmark::State& state) {
  Setup& s = setup();
  DrawGrid* grid = s.window->resultGrid();
  const int rows = grid->rowCount();
  grid->setTopRow(state.range(0) == 0 ? 1 : rows - 60);
  for (auto _ : state) grid->repaintNow();
  state.counters["results"] = static_cast<double>(s.window->result().hits.size());
  state.counters["visible_rows"] = grid->visibleRowCount();
}
BENCHMARK(bench_gui_search_paint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A query as the typing pause ends: the search, the grid fitted to the
// results and its repaint.
void bench_gui_search_query(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    s.window->runQuery();
    s.window->resultGrid()->repaintNow();
  }
}
BENCHMARK(bench_gui_search_query)->Unit(benchmark::kMillisecond);

// One keystroke in the query box as the user types it, to the results on
// screen: the key event, the query it runs when the events are handled, the
// grid fitted and repainted. The keystrokes go "pai" → "pain" (24,919
// results) → "pai" → …
void bench_gui_search_typing(benchmark::State& state) {
  Setup& s = setup();
  QLineEdit* box = s.window->queryEdit();
  box->setText(QStringLiteral("pai"));
  box->setFocus();
  QApplication::processEvents();
  bool longer = true;
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, longer ? Qt::Key_N : Qt::Key_Backspace, Qt::NoModifier,
                    longer ? QStringLiteral("n") : QString());
    QApplication::sendEvent(box, &press);
    QApplication::processEvents();
    s.window->resultGrid()->repaintNow();
    longer = !longer;
  }
  state.counters["results"] = static_cast<double>(s.window->result().hits.size());
}
BENCHMARK(bench_gui_search_typing)->Unit(benchmark::kMillisecond);

// A long text pasted into the query box (as long as the box takes, 32,767
// characters of the repertory's own words), to its results on screen; two
// texts in turn, so that each paste is a new query.
void bench_gui_search_paste(benchmark::State& state) {
  Setup& s = setup();
  const std::string source = textfile::readAll(TARVO_SOURCE_DIR "/data/kent/1.txt");
  QString texts[2];
  for (int k = 0; k < 2; ++k) {
    const QString text = toQString(source.substr(k * 200000, 60000)).simplified();
    texts[k] = text.left(s.window->queryEdit()->maxLength());
  }
  int k = 0;
  for (auto _ : state) {
    s.window->queryEdit()->setText(texts[k]);
    QApplication::processEvents();
    s.window->resultGrid()->repaintNow();
    k = 1 - k;
  }
  state.counters["chars"] = texts[0].size();
  s.window->queryEdit()->setText(QStringLiteral("pain"));
  s.window->runQuery();
}
BENCHMARK(bench_gui_search_paste)->Unit(benchmark::kMillisecond);

}  // namespace
