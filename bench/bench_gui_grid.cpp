// The owner-drawn grid at the size of the largest rubric list: one full paint
// of a 900 × 700 view with a text in every cell, at the top and near the end of
// 14,500 rows, and a page move with the repaint that follows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"

namespace {

constexpr int kRows = 14500;

std::unique_ptr<DrawGrid> makeGrid() {
  auto grid = std::make_unique<DrawGrid>();
  grid->setColCount(2);
  grid->setRowCount(kRows);
  grid->setFixedCols(1);
  grid->setFixedRows(0);
  grid->setOptions(goFixedVertLine | goVertLine | goRowSelect | goThumbTracking);
  grid->setDefaultDrawing(false);
  grid->setDefaultRowHeight(18);
  grid->setColWidth(0, 16);
  grid->setColWidth(1, 1600);
  grid->setGridFont(Font("Arial", 8, clBlack));
  grid->resize(900, 700);
  grid->onDrawCell = [g = grid.get()](int col, int row, const Rect& rect, CellState state) {
    Canvas& c = g->canvas();
    c.brush.color = col == 0 ? clBtnFace : (state.selected ? clBlue : clWhite);
    c.fillRect(rect);
    if (col == 0) return;
    c.font.color = state.selected ? clWhite : clBlack;
    const std::string text = "\xC3\xEE\xEB\xEE\xE2\xED\xE0\xFF \xE1\xEE\xEB\xFC, row " + std::to_string(row);
    c.textOut(rect.left + 3, rect.top, text);
  };
  grid->show();
  QApplication::processEvents();
  return grid;
}

void bench_gui_grid_paint(benchmark::State& state) {
  auto grid = makeGrid();
  grid->setTopRow(static_cast<int>(state.range(0)));
  for (auto _ : state) grid->repaintNow();
  state.counters["visible_rows"] = grid->visibleRowCount();
}
BENCHMARK(bench_gui_grid_paint)->Arg(0)->Arg(kRows - 40)->Unit(benchmark::kMicrosecond);

void bench_gui_grid_page_down(benchmark::State& state) {
  auto grid = makeGrid();
  grid->setFocus();
  for (auto _ : state) {
    if (grid->row() >= kRows - 1) {
      state.PauseTiming();
      grid->setCurrent(1, 0);
      state.ResumeTiming();
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &press);
    grid->repaintNow();
  }
}
BENCHMARK(bench_gui_grid_page_down)->Unit(benchmark::kMicrosecond);

}  // namespace
