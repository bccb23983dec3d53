#include "platform/drawgrid.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

// One direction of the layout: columns across or rows down. Every walk starts
// at the first scrolled item and stops at the view's edge, so it costs what is
// on screen, not what the grid holds.
struct DrawGrid::Axis {
  int count;
  // Items 0 to fixed - 1 stay in place; the scrolled ones begin at index fixed. The walks below
  // rely on first being at least fixed, which the clamps in DrawGrid maintain.
  int fixed;
  int first;   // first scrolled item on screen
  int extent;  // pixels of the view in this direction
  const std::vector<int>* sizes;  // empty: every item has defaultSize
  int defaultSize;
  int fixedLine;  // gap after a fixed item
  int line;       // gap after a scrolled item
  int offset = 0;  // pixels the scrolled items are moved back (sideways pixel scrolling)

  // Does not check the index against the vector, so callers must pass an existing item.
  int size(int i) const { return sizes->empty() ? defaultSize : (*sizes)[static_cast<size_t>(i)]; }
  int lineAfter(int i) const { return i < fixed ? fixedLine : line; }
  // Distance from the start of one item to the start of the next: a row 20 high with a line of 1
  // takes 21 pixels.
  int pitch(int i) const { return size(i) + lineAfter(i); }

  int fixedExtent() const {
    int p = 0;
    for (int i = 0; i < fixed && i < count; ++i) p += pitch(i);
    return p;
  }

  // Start of item i when it is on screen.
  bool start(int i, int& pos) const {
    // Returns false for an item scrolled away or beyond the edge and then leaves pos unset, so
    // callers must test the result before they use it.
    if (i < 0 || i >= count) return false;
    int p = 0;
    if (i < fixed) {
      for (int j = 0; j < i; ++j) p += pitch(j);
    } else {
      if (i < first) return false;
      p = fixedExtent() - offset;
      if (sizes->empty()) {
        // Equal sizes allow a multiplication in place of a walk. It is done in 64 bits because the
        // distance to a far row can exceed an int: 200,000,000 rows of 20 pixels make
        // 4,000,000,000.
        const long long s = p + static_cast<long long>(i - first) * pitch(first);
        if (s >= extent) return false;
        p = static_cast<int>(s);
      } else {
        for (int j = first; j < i; ++j) {
          p += pitch(j);
          if (p >= extent) return false;
        }
      }
    }
    if (p >= extent) return false;
    // With 50 pixels of fixed columns and an offset of 60, the first scrolled column starts at
    // -10; if it is 30 wide it ends at 20 and is hidden, while one 80 wide ends at 70 and still
    // shows.
    if (offset > 0 && i >= fixed && p + size(i) <= fixedExtent()) return false;  // wholly under the fixed items
    pos = p;
    return true;
  }

  // Item under a position, -1 beyond the items.
  int at(int pos) const {
    // The line after an item belongs to that item, because the comparison uses the pitch and not
    // the bare size.
    if (pos < 0) return -1;
    int p = 0;
    for (int i = 0; i < fixed && i < count; ++i) {
      p += pitch(i);
      if (pos < p) return i;
    }
    // Also protects the pitch(first) call below from reading past the sizes when there are no
    // scrolled items.
    if (first >= count) return -1;
    // From here on the position is measured as if the scrolled items had not been moved sideways.
    // The fixed items were tested before this, as they do not move.
    pos += offset;
    // With a fixed extent of 20, a pitch of 21 and first at 5, position 70 gives 5 + 50 / 21 = 7.
    // A pitch of zero would divide by zero and takes the loop instead.
    if (sizes->empty() && pitch(first) > 0) {
      const int i = first + (pos - p) / pitch(first);
      return i < count ? i : -1;
    }
    for (int i = first; i < count; ++i) {
      p += pitch(i);
      if (pos < p) return i;
    }
    return -1;
  }

  // Tests the far edge only and leaves out the line after the item, so an item whose line is cut
  // off still counts as fully shown.
  bool wholly(int i) const {
    int p;
    return start(i, p) && p + size(i) <= extent;
  }

  // Counts scrolled items only and stops at the first that does not fit. The result can be 0 in a
  // small view, which is why paging uses at least 1.
  int visibleCount() const {
    int n = 0;
    int p = fixedExtent() - offset;
    for (int i = first; i < count; ++i) {
      if (p + size(i) > extent) break;
      ++n;
      p += pitch(i);
    }
    return n;
  }

  // The first item that puts `last` wholly on screen as the last item, or
  // `last` itself when nothing before it fits.
  int firstShowing(int last) const {
    // Adds items backwards from last while they fit. With room for 100 pixels, sizes of 20 and
    // lines of 1, the totals run 20, 41, 62, 83, 104, so for last = 9 the answer is 6. The line
    // after the last item is not counted.
    const int room = extent - fixedExtent();
    int total = size(last);
    int f = last;
    for (int j = last - 1; j >= fixed; --j) {
      total += pitch(j);
      if (total > room) break;
      f = j;
    }
    return f;
  }

  // The largest useful first item: the one that shows the last items.
  int maxFirst() const {
    // Without scrolled items there is no last item to measure, so the position stays at the start
    // of the scrolled area.
    if (count <= fixed) return fixed;
    return firstShowing(count - 1);
  }

  // The item on screen whose trailing border (its end and the line after
  // it) lies within `zone` pixels of a position; the nearest one, -1 if none.
  int borderNear(int pos, int zone) const {
    // Starting one beyond the zone lets the comparison below use "less or equal" throughout; the
    // final test discards a border that was only that near.
    int best = -1;
    int bestDistance = zone + 1;
    int p = 0;
    auto visit = [&](int i) {
      const int end = p + size(i);
      const int lineEnd = end + lineAfter(i);
      // Zero on the line itself, otherwise the distance to its nearer side. For an item ending at
      // 50 with a line of 1, position 47 gives 3, position 50 gives 0 and position 51 gives 1.
      const int distance = pos < end ? end - pos : (pos >= lineEnd ? pos - lineEnd + 1 : 0);
      if (distance <= bestDistance) {  // a later border wins a tie: a narrow item stays reachable
        best = i;
        bestDistance = distance;
      }
      p = lineEnd;
    };
    for (int i = 0; i < fixed && i < count; ++i) visit(i);
    // The sideways offset applies from the first scrolled item on, so it is subtracted between the
    // two loops.
    p -= offset;
    for (int i = std::max(first, fixed); i < count && p <= extent + zone && p <= pos + zone; ++i) visit(i);
    return bestDistance <= zone ? best : -1;
  }
};

namespace {

// The clock the grids time typed characters by.
const QElapsedTimer& typingClock() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock;
}

// How near a border the pointer grabs it, and the least size a drag leaves,
// so that the border can still be grabbed again.
constexpr int kSizingZone = 3;
constexpr int kSizingMinimum = 4;
// Pixels that Left and Right move a grid scrolled sideways by pixels.
constexpr int kHorzKeyStep = 40;

}  // namespace

DrawGrid::DrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  // The column widths hold one entry per column from the start. The row heights stay empty while
  // all rows are equal, which keeps grids with very many rows cheap.
  colWidths_.assign(static_cast<size_t>(colCount_), defaultColWidth_);
  setFocusPolicy(Qt::StrongFocus);
  // Delivers moves without a pressed button, which the sizing cursor and the owner's onMouseMove
  // depend on.
  viewport()->setMouseTracking(true);
  // Tells Qt not to clear the background first; paintEvent() must therefore fill the whole dirty
  // area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::StyledPanel);
  canvas_.font = font_;
  // While the thumb is dragged the view waits for its release, until setOptions() turns tracking
  // on with goThumbTracking.
  verticalScrollBar()->setTracking(false);
  horizontalScrollBar()->setTracking(false);
  updateScrollBars();
}

DrawGrid::~DrawGrid() = default;

// The result is a snapshot that points at colWidths_. It has to be built again after a change of
// counts, sizes or scroll position.
DrawGrid::Axis DrawGrid::colAxis() const {
  const int fixedLine = (options_ & goFixedVertLine) ? lineWidth_ : 0;
  const int line = (options_ & goVertLine) ? lineWidth_ : 0;
  return Axis{colCount_, fixedCols_, leftCol_, clientWidth(), &colWidths_, defaultColWidth_, fixedLine, line,
              (options_ & goPixelHorzScroll) ? horzOffset_ : 0};
}

DrawGrid::Axis DrawGrid::rowAxis() const {
  const int fixedLine = (options_ & goFixedHorzLine) ? lineWidth_ : 0;
  const int line = (options_ & goHorzLine) ? lineWidth_ : 0;
  return Axis{rowCount_, fixedRows_, topRow_, clientHeight(), &rowHeights_, defaultRowHeight_, fixedLine, line};
}

// ---- Counts ----

void DrawGrid::setColCount(int count) {
  count = std::max(0, count);
  if (count == colCount_) return;
  colCount_ = count;
  // Columns that remain keep their widths and new ones get the default.
  colWidths_.resize(static_cast<size_t>(count), defaultColWidth_);
  fixedCols_ = std::min(fixedCols_, count);
  countsChanged();
}

void DrawGrid::setRowCount(int count) {
  count = std::max(0, count);
  if (count == rowCount_) return;
  rowCount_ = count;
  // An empty vector means equal heights and has to stay empty here, or the fast path in Axis would
  // be lost.
  if (!rowHeights_.empty()) rowHeights_.resize(static_cast<size_t>(count), defaultRowHeight_);
  fixedRows_ = std::min(fixedRows_, count);
  countsChanged();
}

// Changing the number of fixed columns sends the view, the current cell and the anchor to the
// first scrollable column, since their old places may now be fixed.
void DrawGrid::setFixedCols(int count) {
  count = std::clamp(count, 0, colCount_);
  if (count == fixedCols_) return;
  fixedCols_ = count;
  leftCol_ = col_ = anchor_.col = count;
  countsChanged();
}

void DrawGrid::setFixedRows(int count) {
  count = std::clamp(count, 0, rowCount_);
  if (count == fixedRows_) return;
  fixedRows_ = count;
  topRow_ = row_ = anchor_.row = count;
  countsChanged();
}

// The current cell and the anchor stay inside the scrollable cells, the view
// inside the grid; a smaller grid never shows an empty view below its rows.
void DrawGrid::countsChanged() {
  // With no scrollable column the upper bound would fall below the lower one, which std::clamp
  // does not allow. With 2 columns, both fixed, lastCol becomes 2 and col_ rests on an index that
  // has no cell.
  const int lastCol = std::max(fixedCols_, colCount_ - 1);
  const int lastRow = std::max(fixedRows_, rowCount_ - 1);
  col_ = std::clamp(col_, fixedCols_, lastCol);
  row_ = std::clamp(row_, fixedRows_, lastRow);
  anchor_.col = std::clamp(anchor_.col, fixedCols_, lastCol);
  anchor_.row = std::clamp(anchor_.row, fixedRows_, lastRow);
  // Raised before any callback so that a paint in progress notices that its coordinates are out of
  // date.
  ++layoutGeneration_;
  const int oldTop = topRow_;
  const int oldLeft = leftCol_;
  topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, rowAxis().maxFirst()));
  // When scrolling by pixels the first column stays put and horzOffset_ alone carries the
  // position; using both would shift the columns twice.
  if (options_ & goPixelHorzScroll) leftCol_ = fixedCols_;
  leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, colAxis().maxFirst()));
  horzOffset_ = std::clamp(horzOffset_, 0, maxHorzOffset());
  updateScrollBars();
  invalidate();
  if (topRow_ != oldTop || leftCol_ != oldLeft) topLeftChanged();
}

// ---- Sizes ----

void DrawGrid::setDefaultColWidth(int width) {
  width = std::max(0, width);
  // The default alone is not enough to compare, since single columns may have been given other
  // widths, and setting the same default again has to reset those.
  const bool same = width == defaultColWidth_ &&
                    std::all_of(colWidths_.begin(), colWidths_.end(), [&](int w) { return w == width; });
  if (same) return;
  defaultColWidth_ = width;
  colWidths_.assign(static_cast<size_t>(colCount_), width);
  countsChanged();
}

void DrawGrid::setDefaultRowHeight(int height) {
  height = std::max(0, height);
  // An empty vector shows that no row has a height of its own, so no walk over the rows is needed.
  if (height == defaultRowHeight_ && rowHeights_.empty()) return;
  defaultRowHeight_ = height;
  rowHeights_.clear();
  countsChanged();
}

int DrawGrid::colWidth(int col) const {
  if (col < 0 || col >= colCount_) return 0;
  return colWidths_[static_cast<size_t>(col)];
}

void DrawGrid::setColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  width = std::max(0, width);
  if (colWidths_[static_cast<size_t>(col)] == width) return;
  colWidths_[static_cast<size_t>(col)] = width;
  countsChanged();
}

int DrawGrid::rowHeight(int row) const {
  if (row < 0 || row >= rowCount_) return 0;
  return rowHeights_.empty() ? defaultRowHeight_ : rowHeights_[static_cast<size_t>(row)];
}

void DrawGrid::setRowHeight(int row, int height) {
  if (row < 0 || row >= rowCount_) return;
  height = std::max(0, height);
  if (rowHeight(row) == height) return;
  // The first row to differ makes the grid store a height for each row; setDefaultRowHeight()
  // returns it to the compact form.
  if (rowHeights_.empty()) rowHeights_.assign(static_cast<size_t>(rowCount_), defaultRowHeight_);
  rowHeights_[static_cast<size_t>(row)] = height;
  countsChanged();
}

void DrawGrid::setGridLineWidth(int width) {
  width = std::max(0, width);
  if (width == lineWidth_) return;
  lineWidth_ = width;
  countsChanged();
}

// ---- Behaviour and look ----

void DrawGrid::setOptions(GridOptions options) {
  if (options == options_) return;
  options_ = options;
  // Without range selection the anchor has to coincide with the current cell, or selection() would
  // keep reporting the old block.
  if (!(options_ & goRangeSelect)) anchor_ = {col_, row_};
  const bool track = (options_ & goThumbTracking) != 0;
  verticalScrollBar()->setTracking(track);
  horizontalScrollBar()->setTracking(track);
  countsChanged();
}

void DrawGrid::setOption(GridOption option, bool on) { setOptions(on ? (options_ | option) : (options_ & ~option)); }

void DrawGrid::setDefaultDrawing(bool on) {
  defaultDrawing_ = on;
  invalidate();
}

void DrawGrid::setScrollBars(ScrollBars bars) {
  scrollBars_ = bars;
  updateScrollBars();
}

void DrawGrid::setTabStop(bool on) {
  tabStop_ = on;
  // With the tab stop off, a click still gives the grid the focus.
  setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void DrawGrid::setGridFont(const Font& font) {
  font_ = font;
  canvas_.font = font;
  invalidate();
}

void DrawGrid::setFontSize(int points) {
  Font f = font_;
  f.size = points;
  setGridFont(f);
}

void DrawGrid::setColor(Color color) {
  color_ = color;
  invalidate();
}

void DrawGrid::setFixedColor(Color color) {
  fixedColor_ = color;
  invalidate();
}

void DrawGrid::setHint(const QString& hint) {
  setToolTip(hint);
  viewport()->setToolTip(hint);
}

// ---- Scrolling ----

void DrawGrid::setTopRow(int row) { setTop(row, true); }
void DrawGrid::setLeftCol(int col) { setLeft(col, true); }

// With clamp the last page is the limit, so no empty space appears below the rows. Without it any
// scrollable row may become the top one, which scrollIntoView() needs for a row as tall as the
// view. The owner is told last, when the new position is already in force.
void DrawGrid::setTop(int row, bool clamp) {
  const int maxTop = std::max(fixedRows_, clamp ? rowAxis().maxFirst() : rowCount_ - 1);
  row = std::clamp(row, fixedRows_, maxTop);
  if (row == topRow_) return;
  topRow_ = row;
  ++layoutGeneration_;
  updateScrollBars();
  invalidate();
  topLeftChanged();
}

void DrawGrid::setLeft(int col, bool clamp) {
  const int maxLeft = std::max(fixedCols_, clamp ? colAxis().maxFirst() : colCount_ - 1);
  col = std::clamp(col, fixedCols_, maxLeft);
  if (col == leftCol_) return;
  leftCol_ = col;
  ++layoutGeneration_;
  updateScrollBars();
  invalidate();
  topLeftChanged();
}

// The scrollable columns' width beyond what the view shows of them.
int DrawGrid::maxHorzOffset() const {
  // Three scrollable columns of 200 pixels in a room of 450 give 600 - 450 = 150. Columns that fit
  // give a negative difference, which becomes 0. The sum is 64 bits wide so that many wide columns
  // cannot overflow it.
  if (!(options_ & goPixelHorzScroll)) return 0;
  const Axis cols = colAxis();
  long long total = 0;
  for (int i = fixedCols_; i < colCount_; ++i) total += cols.pitch(i);
  const long long room = clientWidth() - cols.fixedExtent();
  return static_cast<int>(std::clamp(total - room, 0LL, static_cast<long long>(INT_MAX)));
}

// The pixel counterpart of setLeft(): out-of-range values are clamped, so key steps may overshoot
// freely, and an unchanged offset causes no callback.
void DrawGrid::setHorzOffset(int pixels) {
  pixels = std::clamp(pixels, 0, maxHorzOffset());
  if (pixels == horzOffset_) return;
  horzOffset_ = pixels;
  ++layoutGeneration_;
  updateScrollBars();
  invalidate();
  topLeftChanged();
}

int DrawGrid::visibleRowCount() const { return rowAxis().visibleCount(); }
int DrawGrid::visibleColCount() const { return colAxis().visibleCount(); }

// A row above the view becomes the top row; one below it moves the view just far enough. With top
// row 0, four rows fitting and row 6 wanted, row 3 becomes the top. The maximum with topRow_ keeps
// a downward move from scrolling back up.
void DrawGrid::scrollIntoView(int col, int row) {
  const Axis rows = rowAxis();
  if (row >= fixedRows_ && row < rowCount_) {
    if (row < topRow_)
      setTop(row, true);
    else if (!rows.wholly(row))
      setTop(std::max(topRow_, rows.firstShowing(row)), false);
  }
  // Built after the rows have scrolled, because that step updates the scroll bars and calls the
  // owner, and either may change the width to measure.
  const Axis cols = colAxis();
  if (col >= fixedCols_ && col < colCount_ && !(options_ & goPixelHorzScroll)) {
    if (col < leftCol_)
      setLeft(col, true);
    else if (!cols.wholly(col))
      setLeft(std::max(leftCol_, cols.firstShowing(col)), false);
  }
}

void DrawGrid::updateScrollBars() {
  if (painting_) {
    // Scroll bars that appear or go change the viewport; not while it paints.
    if (!scrollBarsPending_) {
      // One queued call is enough for any number of requests made during a paint, as it reads the
      // state current when it runs.
      scrollBarsPending_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            scrollBarsPending_ = false;
            updateScrollBars();
          },
          Qt::QueuedConnection);
    }
    return;
  }
  // Setting ranges and values makes the bars call scrollContentsBy(), which would feed
  // half-updated values back into the position; the flag makes it return at once.
  syncingScrollBars_ = true;
  const bool vertical = scrollBars_ == ScrollBars::Vertical || scrollBars_ == ScrollBars::Both;
  const bool horizontal = scrollBars_ == ScrollBars::Horizontal || scrollBars_ == ScrollBars::Both;
  setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  QScrollBar* v = verticalScrollBar();
  // The range includes topRow_ because an unclamped setTop() may go past the last full page.
  // Otherwise the bar would cut its value and stop matching the view.
  v->setRange(fixedRows_, std::max({fixedRows_, rowAxis().maxFirst(), topRow_}));
  v->setPageStep(std::max(1, visibleRowCount()));
  v->setSingleStep(1);
  v->setValue(topRow_);
  QScrollBar* h = horizontalScrollBar();
  if (options_ & goPixelHorzScroll) {
    h->setRange(0, maxHorzOffset());
    h->setPageStep(std::max(1, clientWidth() - colAxis().fixedExtent()));
    h->setSingleStep(std::max(1, defaultRowHeight_));
    h->setValue(horzOffset_);
  } else {
    h->setRange(fixedCols_, std::max({fixedCols_, colAxis().maxFirst(), leftCol_}));
    h->setPageStep(std::max(1, visibleColCount()));
    h->setSingleStep(1);
    h->setValue(leftCol_);
  }
  syncingScrollBars_ = false;
}

// The distances passed in are not needed: the bars' absolute values are taken as the new position.
// The position may lie past the last full page, so no clamp to that page is asked for.
void DrawGrid::scrollContentsBy(int, int) {
  if (syncingScrollBars_) return;
  setTop(verticalScrollBar()->value(), false);
  if (options_ & goPixelHorzScroll)
    setHorzOffset(horizontalScrollBar()->value());
  else
    setLeft(horizontalScrollBar()->value(), false);
}

// A wider view leaves less to scroll, so the pixel offset is brought back into range. The top row
// and left column are kept.
void DrawGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ++layoutGeneration_;
  horzOffset_ = std::clamp(horzOffset_, 0, maxHorzOffset());
  updateScrollBars();
}

// ---- Current cell and selection ----

void DrawGrid::placeCurrent(int col, int row) {
  // Moves to a cell without asking onSelectCell, and ignores cells that are fixed or do not exist.
  // The anchor follows, so any selected range collapses.
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return;
  scrollIntoView(col, row);
  col_ = col;
  row_ = row;
  anchor_ = {col_, row_};
  invalidate();
}

// Returns whether the cell is now current. Asking for the cell that is already current succeeds
// without a question to the owner and without scrolling.
bool DrawGrid::setCurrent(int col, int row) {
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return false;
  if (col == col_ && row == row_) return true;
  return moveCurrent(col, row, false, true);
}

// With `show` the target is scrolled into view before onSelectCell is asked,
// so the owner finds the cell it is asked about on screen (a keyboard move
// past the bottom edge selects the row it lands on, like any other move).
bool DrawGrid::moveCurrent(int col, int row, bool keepAnchor, bool show) {
  if (show) scrollIntoView(col, row);
  if (col != col_ || row != row_) {
    // A refusal keeps the current cell and the anchor, but a scroll made above is not taken back.
    if (!selectCell(col, row)) return false;
    col_ = col;
    row_ = row;
  }
  // The anchor stays behind only when a range is being extended; in other cases it joins the
  // current cell and the selection is one cell.
  if (!keepAnchor || !(options_ & goRangeSelect)) anchor_ = {col_, row_};
  invalidate();
  return true;
}

// The block between the current cell and the anchor in either order, both ends included: a current
// row of 7 and an anchor at 3 give rows 3 to 7. Whole-row selection widens it to all scrollable
// columns.
GridRect DrawGrid::selection() const {
  GridRect r{std::min(col_, anchor_.col), std::min(row_, anchor_.row), std::max(col_, anchor_.col),
             std::max(row_, anchor_.row)};
  if (options_ & goRowSelect) {
    r.left = fixedCols_;
    r.right = std::max(fixedCols_, colCount_ - 1);
  }
  return r;
}

// ---- Geometry ----

int DrawGrid::clientWidth() const { return viewport()->width(); }
int DrawGrid::clientHeight() const { return viewport()->height(); }

// Leaves out the lines after the cell, and may reach beyond the view or under the fixed columns. A
// cell that is off screen yields a default rectangle.
Rect DrawGrid::cellRect(int col, int row) const {
  const Axis cols = colAxis();
  const Axis rows = rowAxis();
  int x, y;
  if (!cols.start(col, x) || !rows.start(row, y)) return {};
  return {x, y, x + cols.size(col), y + rows.size(row)};
}

// The same cell cut to what can be seen: the view's far edges, and for scrolled cells the end of
// the fixed area.
Rect DrawGrid::visibleCellRect(int col, int row) const {
  Rect r = cellRect(col, row);
  if (r.isEmpty()) return {};
  r.right = std::min(r.right, clientWidth());
  r.bottom = std::min(r.bottom, clientHeight());
  if (col >= fixedCols_) r.left = std::max(r.left, colAxis().fixedExtent());
  if (row >= fixedRows_) r.top = std::max(r.top, rowAxis().fixedExtent());
  return r.isEmpty() ? Rect{} : r;
}

// Each part is found separately and is -1 beyond the items, so a point below the last row can
// still have a valid column.
GridCoord DrawGrid::mouseCoord(int x, int y) const { return {colAxis().at(x), rowAxis().at(y)}; }

void DrawGrid::mouseToCell(int x, int y, int& col, int& row) const {
  const GridCoord c = mouseCoord(x, y);
  col = c.col;
  row = c.row;
}

void DrawGrid::invalidate() { viewport()->update(); }

void DrawGrid::invalidateCell(int col, int row) {
  const Rect r = cellRect(col, row);
  if (!r.isEmpty()) viewport()->update(r.toQRect());
}

// Paints before returning, whereas invalidate() only requests a paint that Qt performs later.
void DrawGrid::repaintNow() { viewport()->repaint(); }

// ---- Painting ----

void DrawGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect dirty = event->rect();
  // Covers the area beyond the last row and column as well, which the cell loops do not touch.
  painter.fillRect(dirty, toQColor(color_));

  // From here to the end of the paint updateScrollBars() postpones its work, so handlers may
  // safely cause scroll bar updates while cells are drawn.
  painting_ = true;
  canvas_.begin(&painter);
  canvas_.font = font_;
  canvas_.brush = Canvas::Brush{color_, BrushStyle::Solid};
  const unsigned generation = layoutGeneration_;

  const Axis cols = colAxis();
  const Axis rows = rowAxis();
  const QColor lineColor = toQColor(lineColor_);
  const QColor fixedLineColor = toQColor(fixedLineColor_);
  const int width = cols.extent;
  const int height = rows.extent;
  const int firstRow = rows.fixed > 0 ? 0 : rows.first;
  const int firstCol = cols.fixed > 0 ? 0 : cols.first;
  // Steps from the last fixed row straight to the first scrolled one: with 1 fixed row and row 40
  // on top, the order is 0, 40, 41. The columns do the same.
  auto nextRow = [&](int r) { return r + 1 == rows.fixed ? std::max(rows.first, rows.fixed) : r + 1; };
  auto nextCol = [&](int c) { return c + 1 == cols.fixed ? std::max(cols.first, cols.fixed) : c + 1; };
  const int fixedWidth = cols.fixedExtent();

  bool changed = false;
  int y = 0;
  for (int r = firstRow; r < rows.count && y < height && !changed; r = nextRow(r)) {
    const int h = rows.size(r);
    const int lineH = rows.lineAfter(r);
    if (y + h + lineH > dirty.top() && y <= dirty.bottom()) {
      // Without fixed columns the offset applies from the start; with them it is subtracted
      // further down, once the last fixed column is passed.
      int x = cols.fixed > 0 ? 0 : -cols.offset;
      for (int c = firstCol; c < cols.count && x < width; c = nextCol(c)) {
        const int w = cols.size(c);
        const int lineW = cols.lineAfter(c);
        const bool scrolled = c >= cols.fixed;
        // Skips cells outside the dirty area and scrolled cells that lie wholly under the fixed
        // columns, so the owner is not asked to draw them.
        if (x + w + lineW > dirty.left() && x <= dirty.right() && (!scrolled || x + w + lineW > fixedWidth)) {
          const Rect cell{x, y, x + w, y + h};
          // Only the clip is trimmed at the fixed columns. The cell keeps its full rectangle, so
          // that text in a half-hidden column stays in its true place.
          Rect clip = cell;
          if (scrolled) clip.left = std::max(clip.left, fixedWidth);
          if (w > 0 && h > 0 && clip.left < clip.right) {
            paintCell(painter, c, r, cell, clip);
            // Checked right after the handler returns, because the axes point at the size vectors
            // and hold old counts; going on could read sizes that no longer exist.
            if (layoutGeneration_ != generation) {
              changed = true;
              break;
            }
          }
          // The lines lie outside the cell's clip, so it has to be lifted before they are drawn.
          painter.setClipping(false);
          const bool fixedCell = c < fixedCols_ || r < fixedRows_;
          const QColor& lc = fixedCell ? fixedLineColor : lineColor;
          // The vertical line takes the corner below the cell too, and the horizontal one stops at
          // x + w, so the two do not overlap.
          if (lineW > 0) painter.fillRect(QRect(x + w, y, lineW, h + lineH), lc);
          if (lineH > 0) painter.fillRect(QRect(clip.left, y + h, x + w - clip.left, lineH), lc);
        }
        x += w + lineW;
        if (c + 1 == cols.fixed) x -= cols.offset;
      }
    }
    y += h + lineH;
  }

  canvas_.end();
  painting_ = false;
  // A handler changed the layout under the paint: paint again with the new
  // one, after this paint has ended (an update requested inside it may be
  // swallowed by it).
  if (changed) QMetaObject::invokeMethod(viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

// A fixed cell is reported as neither selected nor focused. The brush and the font colour are set
// for each cell when default drawing is on, so colours a handler left in the canvas do not carry
// over to the next cell.
void DrawGrid::paintCell(QPainter& painter, int col, int row, const Rect& rect, const Rect& clip) {
  CellState state;
  state.fixed = col < fixedCols_ || row < fixedRows_;
  state.selected = !state.fixed && selection().contains(col, row);
  state.focused = !state.fixed && col == col_ && row == row_ && hasFocus();
  painter.setClipRect(clip.toQRect());
  if (defaultDrawing_) {
    canvas_.brush.style = BrushStyle::Solid;
    canvas_.brush.color = state.fixed ? fixedColor_ : (state.selected ? clHighlight : color_);
    canvas_.font.color = state.selected ? clHighlightText : font_.color;
    canvas_.fillRect(rect);
  }
  drawCell(col, row, rect, state);
  // Drawn after the owner's handler so that its painting does not cover the focus frame. Whole-row
  // selection gets no frame around a single cell.
  if (defaultDrawing_ && state.focused && !(options_ & goRowSelect)) canvas_.drawFocusRect(rect);
}

// ---- Input ----

bool DrawGrid::event(QEvent* event) {
  // Qt's own event handling uses Tab to move the focus before keyPressEvent() sees it, so the key
  // is taken here. With Ctrl or Alt it goes the usual way.
  if ((options_ & goTabs) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void DrawGrid::keyPressEvent(QKeyEvent* event) {
  const ShiftState shift = shiftFromQt(event->modifiers());
  bool handled = false;
  int key = keyFromQt(event->key());
  char ch = charFromKeyEvent(*event);
  const unsigned char typedChar = static_cast<unsigned char>(ch);
  const qint64 now = typingClock().elapsed();
  // A blank inside a phrase being typed ("bad news") is one more character
  // of the phrase, not the key that marks.
  const bool inPhrase = onKeyPress && ch == ' ' && lastTyped_ >= 0 &&
                        now - lastTyped_ <= QApplication::keyboardInputInterval();
  if (key != kKeyNone && !inPhrase) {
    keyDown(key, shift);
    handled = key == kKeyNone || navigate(key, shift);
  }
  if (ch != 0) {
    keyPress(ch);
    if (ch == 0 || onKeyPress) handled = true;
  }
  // Only characters that are text (a blank of a phrase included) start or
  // continue a phrase; a blank that marked, Enter or an arrow ends it.
  const bool typed = onKeyPress && typedChar >= 32 && (typedChar != ' ' || inPhrase);
  lastTyped_ = typed ? now : -1;
  event->setAccepted(handled);
}

// Returns whether the key belongs to the grid, not whether the cell moved: a move refused by the
// owner or stopped at an edge still counts as handled.
bool DrawGrid::navigate(int key, ShiftState shift) {
  const bool rowSelect = (options_ & goRowSelect) != 0;
  const bool ctrl = (shift & kCtrl) != 0;
  const bool oneColumn = colCount_ - fixedCols_ == 1;
  const bool pixelScroll = (options_ & goPixelHorzScroll) != 0;
  const int lastCol = colCount_ - 1;
  const int lastRow = rowCount_ - 1;
  int c = col_;
  int r = row_;
  bool page = false;
  switch (key) {
    case kKeyUp: --r; break;
    case kKeyDown: ++r; break;
    case kKeyLeft:
      // Where the current column cannot usefully change, Left and Right scroll the view instead.
      if (pixelScroll && (rowSelect || oneColumn)) {
        setHorzOffset(horzOffset_ - kHorzKeyStep);
        return true;
      }
      if (rowSelect) {
        setLeftCol(leftCol_ - 1);
        return true;
      }
      --c;
      break;
    case kKeyRight:
      if (pixelScroll && (rowSelect || oneColumn)) {
        setHorzOffset(horzOffset_ + kHorzKeyStep);
        return true;
      }
      if (rowSelect) {
        setLeftCol(leftCol_ + 1);
        return true;
      }
      ++c;
      break;
    case kKeyPrior:
      // At least one row, so that paging still advances when not even one row fits in the view.
      r -= std::max(1, visibleRowCount());
      page = true;
      break;
    case kKeyNext:
      r += std::max(1, visibleRowCount());
      page = true;
      break;
    // A grid of rows (whole-row selection, or one scrollable column) goes to
    // its first or last row; a grid of several columns goes along the row,
    // and with Ctrl to the first or last row.
    case kKeyHome:
      if (ctrl || rowSelect || oneColumn) r = fixedRows_;
      if (!rowSelect) c = fixedCols_;
      break;
    case kKeyEnd:
      if (ctrl || rowSelect || oneColumn) r = lastRow;
      if (!rowSelect) c = lastCol;
      break;
    case kKeyTab:
      if (!(options_ & goTabs)) return false;
      if (shift & kShift) {
        // Leaving the row at one end enters the neighbouring row at the other: with scrollable
        // columns 1 to 3, Tab in column 3 goes to column 1 of the next row and Shift+Tab in column
        // 1 to column 3 of the previous one.
        if (--c < fixedCols_) {
          c = lastCol;
          --r;
        }
      } else if (++c > lastCol) {
        c = fixedCols_;
        ++r;
      }
      break;
    default:
      return false;
  }
  // Without scrollable cells there is nowhere to go, and the clamps below would get a lower bound
  // above the upper one.
  if (lastCol < fixedCols_ || lastRow < fixedRows_) return true;
  c = std::clamp(c, fixedCols_, lastCol);
  r = std::clamp(r, fixedRows_, lastRow);
  // Shift with Tab means backwards, so it does not stretch the selection.
  const bool extend = (shift & kShift) && (options_ & goRangeSelect) && key != kKeyTab;
  // A page keeps the current row at the same place on screen.
  if (page) setTopRow(topRow_ + (r - row_));
  // Scrolls again only if the target is still not wholly visible after the page step.
  moveCurrent(c, r, extend, true);
  return true;
}

void DrawGrid::mousePressEvent(QMouseEvent* event) {
  if ((focusPolicy() & Qt::ClickFocus) && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (beginSizing(event)) return;
  const QPoint p = event->position().toPoint();
  // The second press of a double click on the same cell is no press of its
  // own: a toggle made by the first would be undone.
  const GridCoord cell = mouseCoord(p.x(), p.y());
  const bool second = lastPress_.valid && lastPress_.button == event->button() && lastPress_.cell == cell &&
                      event->timestamp() - lastPress_.time <= static_cast<quint64>(QApplication::doubleClickInterval());
  // A swallowed press is stored as invalid, so a third quick press counts as a first one again and
  // is handled.
  lastPress_ = {!second, event->button(), cell, event->timestamp()};
  if (second) return;
  handlePress(buttonFromQt(event->button()), shiftFromQt(event->modifiers(), event->buttons()), p.x(), p.y());
}

// The first press of a double click has already been handled as a press.
void DrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on a border begins a drag like a single press there and does not reach
  // onDblClick.
  if (beginSizing(event)) return;
  const QPoint p = event->position().toPoint();
  if (onDblClick)
    onDblClick(buttonFromQt(event->button()), shiftFromQt(event->modifiers(), event->buttons()) | kDouble, p.x(),
               p.y());
}

bool DrawGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && onCellHint) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const GridCoord cell = mouseCoord(help->pos().x(), help->pos().y());
    if (cell.col >= 0 && cell.row >= 0) {
      const QString text = onCellHint(cell.col, cell.row);
      if (!text.isEmpty()) {
        // Passing the cell's rectangle makes Qt hide the tip once the pointer leaves the cell. An
        // empty text falls through to the grid's own hint.
        QToolTip::showText(help->globalPos(), text, viewport(), cellRect(cell.col, cell.row).toQRect());
        return true;
      }
    }
  }
  if (event->type() == QEvent::ToolTip) {
    // The grid's hint, shown for the viewport the pointer is over.
    const auto* help = static_cast<QHelpEvent*>(event);
    if (toolTip().isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), toolTip(), viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// Enters behind the mouse event, so neither border dragging nor the double-click test applies to a
// press made this way.
void DrawGrid::press(MouseButton button, ShiftState shift, int x, int y) { handlePress(button, shift, x, y); }

// A left press on a scrollable cell makes it current (or, with Shift and range
// selection, stretches the selection to it); the view does not move, so the
// owner's onMouseDown finds the same cell under the same point.
void DrawGrid::handlePress(MouseButton button, ShiftState shift, int x, int y) {
  if (button == MouseButton::Left) {
    const GridCoord cell = mouseCoord(x, y);
    if (cell.col >= fixedCols_ && cell.row >= fixedRows_) {
      if ((shift & kShift) && (options_ & goRangeSelect)) {
        // The mouse stretches a range by moving the anchor while the current cell stays, so
        // onSelectCell is not asked. Shift with the keyboard does the reverse: the anchor stays
        // and the current cell moves.
        anchor_ = cell;
        invalidate();
        selecting_ = true;
      } else if (moveCurrent(cell.col, cell.row, false, false)) {
        selecting_ = (options_ & goRangeSelect) != 0;
      }
    }
  }
  // The owner hears of the press even when the cell was refused or no cell was hit.
  mouseDown(button, shift, x, y);
}

void DrawGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (sizing_ != Sizing::None) {
    const int moved = (sizing_ == Sizing::Col ? p.x() : p.y()) - sizingOrigin_;
    // Computed from the size at the start of the drag and not from the last step, so the minimum
    // does not distort it. From 60 with the pointer pressed at 200, a move to 130 gives 4 and a
    // return to 210 gives 70.
    const int size = std::max(kSizingMinimum, sizingStartSize_ + moved);
    const bool column = sizing_ == Sizing::Col;
    if (size != (column ? colWidth(sizingIndex_) : rowHeight(sizingIndex_))) {
      if (column)
        setColWidth(sizingIndex_, size);
      else
        setRowHeight(sizingIndex_, size);
      if (onUserSized) onUserSized(column, sizingIndex_);
    }
  } else {
    updateSizingCursor(p.x(), p.y());
  }
  if (selecting_ && (event->buttons() & Qt::LeftButton)) {
    const GridCoord cell = mouseCoord(p.x(), p.y());
    // Points over fixed cells or beyond the grid leave the range as it was; the view does not
    // scroll during a drag.
    if (cell.col >= fixedCols_ && cell.row >= fixedRows_ && !(cell == anchor_)) {
      anchor_ = cell;
      invalidate();
    }
  }
  mouseMove(shiftFromQt(event->modifiers(), event->buttons()), p.x(), p.y());
}

void DrawGrid::mouseReleaseEvent(QMouseEvent* event) {
  selecting_ = false;
  const QPoint p = event->position().toPoint();
  if (sizing_ != Sizing::None) {
    // Releasing another button does not end the sizing, and the owner is not told of it.
    if (event->button() != Qt::LeftButton) return;
    sizing_ = Sizing::None;
    updateSizingCursor(p.x(), p.y());
    return;
  }
  mouseUp(buttonFromQt(event->button()), shiftFromQt(event->modifiers(), event->buttons()), p.x(), p.y());
}

void DrawGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  invalidate();
  enter();
}

void DrawGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Ends a drag when the focus goes, as the release may then arrive elsewhere and the grid would
  // go on sizing or selecting.
  selecting_ = false;
  sizing_ = Sizing::None;
  invalidate();
  exit();
}

// ---- Sizing by the mouse ----

// A column border counts beside the rows, a row border beside the columns;
// where both meet, the column wins.
DrawGrid::Sizing DrawGrid::sizingAt(int x, int y, int& index) const {
  const Axis cols = colAxis();
  const Axis rows = rowAxis();
  // Requires an existing row under the pointer, so a column border cannot be grabbed in the empty
  // area below the last row.
  if ((options_ & goColSizing) && rows.at(y) >= 0) {
    index = cols.borderNear(x, kSizingZone);
    if (index >= 0) return Sizing::Col;
  }
  if ((options_ & goRowSizing) && cols.at(x) >= 0) {
    index = rows.borderNear(y, kSizingZone);
    if (index >= 0) return Sizing::Row;
  }
  index = -1;
  return Sizing::None;
}

// A left press on a border starts dragging it; the press then selects
// nothing and reaches no mouse-down handler.
bool DrawGrid::beginSizing(const QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const QPoint p = event->position().toPoint();
  int index;
  const Sizing kind = sizingAt(p.x(), p.y(), index);
  if (kind == Sizing::None) return false;
  sizing_ = kind;
  sizingIndex_ = index;
  // Keeps the pointer position and the size at the press; mouseMoveEvent() derives each new size
  // from these two.
  sizingOrigin_ = kind == Sizing::Col ? p.x() : p.y();
  sizingStartSize_ = kind == Sizing::Col ? colWidth(index) : rowHeight(index);
  return true;
}

void DrawGrid::updateSizingCursor(int x, int y) {
  if (!(options_ & (goColSizing | goRowSizing))) return;  // the owner's cursor stays
  int index;
  switch (sizingAt(x, y, index)) {
    case Sizing::Col: viewport()->setCursor(Qt::SplitHCursor); break;
    case Sizing::Row: viewport()->setCursor(Qt::SplitVCursor); break;
    case Sizing::None: viewport()->unsetCursor(); break;
  }
}

// ---- Event hooks ----

void DrawGrid::drawCell(int col, int row, const Rect& rect, CellState state) {
  // This and the other hooks do nothing when the owner has set no handler.
  if (onDrawCell) onDrawCell(col, row, rect, state);
}

bool DrawGrid::selectCell(int col, int row) {
  // Starts as permission, so a move is refused only if the handler clears it.
  bool can = true;
  if (onSelectCell) onSelectCell(col, row, can);
  return can;
}

// The key is passed by reference so that the handler can change it into another key or cancel it
// before the grid navigates.
void DrawGrid::keyDown(int& key, ShiftState shift) {
  if (onKeyDown) onKeyDown(key, shift);
}

void DrawGrid::keyPress(char& key) {
  if (onKeyPress) onKeyPress(key);
}

void DrawGrid::mouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (onMouseDown) onMouseDown(button, shift, x, y);
}

void DrawGrid::mouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (onMouseUp) onMouseUp(button, shift, x, y);
}

void DrawGrid::mouseMove(ShiftState shift, int x, int y) {
  if (onMouseMove) onMouseMove(shift, x, y);
}

void DrawGrid::enter() {
  if (onEnter) onEnter();
}

void DrawGrid::exit() {
  if (onExit) onExit();
}

// Reports row, column and pixel scrolling alike. The handler may change the layout again, which is
// why callers invoke it as their last step.
void DrawGrid::topLeftChanged() {
  if (onTopLeftChanged) onTopLeftChanged();
}
