/*
 * Links three grids, chapters, rubrics and sub-rubrics, to one current chapter, rubric and
 * sub-rubric, which presses, keys and searches move about. Choosing a chapter or switching the
 * method rebuilds the rubric list from its first row; taking a rubric row sets the current
 * pointers first, and the sub-rubric grid and the remedy window are then fitted to them. Rubric
 * rows are worked out on demand from the current chapter, the method and tree mode, so these must
 * be set before rows are counted or looked up. Marks are passed to CaseEvents, and its caseChanged
 * signal brings the repaint.
 */
#include "ui/Browser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/searchmatch.h"
#include "ui/CaseEvents.h"
#include "ui/FontSizesDialog.h"
#include "ui/RemedyTextWindow.h"
#include "ui/RowPainting.h"
#include "ui/RubricText.h"

namespace {

// Bit of the main window in the mark masks and in its case lines.
constexpr int32_t kMainMark = CaseSession::kMainWindowBit;


// Only spaces are dropped: "  Head" gives n = 2 and the view "Head", while a text of nothing but
// spaces gives an empty view. The result points into the caller's text and must not outlive it.
std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t n = text.find_first_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : text.substr(n);
}

}  // namespace

Browser::Browser(Repertory& repertory, CaseEvents& events, const ImageList& markImages, RemedyTextWindow* remedyText,
                 QWidget* parent)
    : QSplitter(Qt::Horizontal, parent),
      repertory_(repertory),
      events_(events),
      markImages_(markImages),
      remedyText_(remedyText) {
  // The widgets must exist before the row count is set and before a case change can reach the
  // grids. An empty repertory still keeps one row, which drawChapterCell leaves blank.
  buildWidgets();
  chapterList_->setRowCount(std::max(1, repertory_.chapters->chapterCount()));
  // The marks show at once in the grids, whichever window changed them (the
  // chapter list shows none).
  connect(&events_, &CaseEvents::caseChanged, this, [this] {
    rubricGrid_->invalidate();
    subRubricGrid_->invalidate();
  });
}

// ---------------------------------------------------------------------------
// Widgets

void Browser::buildWidgets() {
  setObjectName(QStringLiteral("chapterSplitter"));
  setHandleWidth(3);
  setChildrenCollapsible(false);

  // A splitter takes in its child widgets in the order they are created, so the chapter list
  // becomes index 0 and the rubric splitter index 1. The stretch factors and sizes below count on
  // that order.
  chapterList_ = new DrawGrid(this);
  chapterList_->setObjectName(QStringLiteral("chapterList"));
  chapterList_->setColCount(1);
  chapterList_->setRowCount(1);
  chapterList_->setFixedCols(0);
  chapterList_->setFixedRows(0);
  chapterList_->setDefaultColWidth(600);
  chapterList_->setDefaultRowHeight(15);
  chapterList_->setOptions(goFixedVertLine | goFixedHorzLine | goRowSelect);
  chapterList_->setDefaultDrawing(false);
  chapterList_->setGridFont(Font("Arial", 8));
  chapterList_->setHint(QStringLiteral("Выберите раздел"));
  chapterList_->viewport()->setCursor(Qt::PointingHandCursor);

  rubricSplitter_ = new QSplitter(Qt::Horizontal, this);
  rubricSplitter_->setObjectName(QStringLiteral("rubricSplitter"));
  rubricSplitter_->setHandleWidth(3);
  rubricSplitter_->setChildrenCollapsible(false);

  // Builds one search strip with a grid under it and hands the new widgets back through the
  // reference parameters. Box and button are placed by hand, not by a layout, so layoutSearchStrip
  // has to refit them whenever the strip changes width.
  auto makeBrowserPanel = [this](QWidget* parent, const char* panelName, const char* stripName, const char* boxName,
                                 const char* buttonName, const char* gridName, QWidget*& panel, QWidget*& strip,
                                 QLineEdit*& box, QToolButton*& button, DrawGrid*& grid) {
    panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(panelName));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip = new QWidget(panel);
    strip->setObjectName(QString::fromLatin1(stripName));
    strip->setFixedHeight(24);
    box = new QLineEdit(strip);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setFont(toQFont(Font("Arial", 8)));
    box->setGeometry(2, 2, 100, 20);
    button = new QToolButton(strip);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setAutoRaise(true);
    button->setIcon(QIcon(findNextGlyph()));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(QStringLiteral("Поиск следующего совпадения"));
    button->setStatusTip(QStringLiteral("Поиск следующего совпадения"));
    button->setGeometry(105, 1, 23, 22);
    // The strip is watched for its resizes, the box for the keys that searchKey may take.
    strip->installEventFilter(this);
    box->installEventFilter(this);
    grid = newRubricGrid(panel, gridName, goFixedVertLine | goVertLine | goThumbTracking | goPixelHorzScroll);
    grid->setGridFont(Font("Arial", 8));
    layout->addWidget(strip);
    layout->addWidget(grid, 1);
  };
  makeBrowserPanel(rubricSplitter_, "rubricPanel", "rubricSearchStrip", "rubricSearchBox", "rubricSearchNext",
                   "rubricGrid", rubricPanel_, rubricSearchStrip_, rubricSearchBox_, rubricSearchNext_, rubricGrid_);
  makeBrowserPanel(rubricSplitter_, "subRubricPanel", "subRubricSearchStrip", "subRubricSearchBox",
                   "subRubricSearchNext", "subRubricGrid", subRubricPanel_, subRubricSearchStrip_, subRubricSearchBox_,
                   subRubricSearchNext_, subRubricGrid_);
  // Extra window width goes to the rubric grid: the chapter list and the sub-rubric panel have
  // stretch 0 and keep their widths.
  setStretchFactor(0, 0);
  setStretchFactor(1, 1);
  rubricSplitter_->setStretchFactor(0, 1);
  rubricSplitter_->setStretchFactor(1, 0);
  // The inner sizes fill the right side exactly: 257 + 237 plus the 3 pixel handle is 497.
  setSizes({257, 497});
  rubricSplitter_->setSizes({257, 237});

  chapterList_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawChapterCell(c, r, rect, s); };
  chapterList_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { chapterListPressed(b, s, x, y); };
  chapterList_->onKeyDown = [this](int& key, ShiftState s) { browserGridKeyDown(chapterList_, key, s); };

  rubricGrid_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawRubricCell(c, r, rect, s); };
  rubricGrid_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { rubricGridPressed(b, s, x, y); };
  // The grid's bool is left as it came, so this handler does not veto a selection.
  rubricGrid_->onSelectCell = [this](int c, int r, bool&) { rubricCellSelected(c, r); };
  rubricGrid_->onKeyDown = [this](int& key, ShiftState s) { browserGridKeyDown(rubricGrid_, key, s); };
  rubricGrid_->onKeyPress = [this](char& key) { passCharToSearchBox(*rubricSearchBox_, key); };
  rubricGrid_->onCellHint = [this](int c, int r) {
    const RowEntry entry = rows().at(r);
    return c == 1 && !entry.empty() ? rubricCellHint(*rubricGrid_, c, r, rubricRowText(entry)) : QString();
  };

  subRubricGrid_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawSubRubricCell(c, r, rect, s); };
  subRubricGrid_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { subRubricGridPressed(b, s, x, y); };
  subRubricGrid_->onKeyDown = [this](int& key, ShiftState s) { browserGridKeyDown(subRubricGrid_, key, s); };
  subRubricGrid_->onKeyPress = [this](char& key) { passCharToSearchBox(*subRubricSearchBox_, key); };
  subRubricGrid_->onCellHint = [this](int c, int r) {
    const SubRubric* sub = currentRubric ? currentRubric->subRubric(r) : nullptr;
    return c == 1 && sub ? rubricCellHint(*subRubricGrid_, c, r, withoutLeadingBlanks(sub->text)) : QString();
  };

  // The search gets functions instead of values, so each search sees the chapter, rubric and tree
  // mode of that moment.
  connectSearch(this, {[this](int32_t start, std::string_view text) { return findRubricRow(start, text); },
                       [this](int32_t start, std::string_view text) { return findSubRubricRow(start, text); },
                       [this] { return rows().count(); }, [this] { return subRubricRows(); }});
}

// ---------------------------------------------------------------------------
// Rows

const RubricRows& Browser::rows() const {
  // Each call hands the present chapter, method and tree mode to the view, so no setter has to
  // tell it about a change. The caller gets a reference to the one shared object, not a snapshot:
  // after a chapter switch and another call it describes the new list.
  source_.set(currentChapter, method_);
  rows_.setTree(treeMode != 0);
  return rows_;
}


// Searches from row 0 and compares whole entries, so a rubric and one of its sub-rubrics are told
// apart. The result counts only until the chapter, method or tree mode changes, since the rows are
// then numbered anew.
int32_t Browser::rowOfEntry(const RowEntry& entry) const {
  if (entry.empty()) return -1;
  return rows().walk(0, [&](int32_t, const RowEntry& row) { return row == entry; });
}

// ---------------------------------------------------------------------------
// Chapter list

void Browser::selectChapter(int32_t p) {
  Chapter* chapter = repertory_.chapters->chapter(p);
  if (!chapter) return;
  // The old rubric and sub-rubric belong to the chapter being left, so they are dropped before the
  // switch. The signal waits until the first rubric is current, so its receivers find the browser
  // in its new state.
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  currentChapter = chapter;
  showFirstRubric();
  emit chapterShown(currentChapter);
}

// The first row of the method's list, not the chapter's first rubric (which
// the method may leave out): what is highlighted is what Space and Enter act
// on, and what the sub-rubric grid lists.
void Browser::showFirstRubric() {
  currentSubRubric = nullptr;
  // Null when the method lists nothing in this chapter; the grid then keeps a single blank row.
  currentRubric = rows().at(0).rubric;
  rubricGrid_->setRowCount(std::max(1, rows().count()));
  rubricGrid_->setTopRow(0);
  rubricGrid_->placeCurrent(1, 0);
  // Without a current rubric, null equals the previous null and loadSubRubricGrid skips its own
  // reset, so the scroll position and highlight are set here as well.
  loadSubRubricGrid(nullptr);
  subRubricGrid_->setTopRow(0);
  subRubricGrid_->placeCurrent(1, 0);
}

void Browser::drawChapterCell(int /*col*/, int row, const Rect& rect, CellState state) {
  Canvas& canvas = chapterList_->canvas();
  canvas.brush.style = BrushStyle::Solid;
  canvas.brush.color = state.selected ? (chapterList_->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
  canvas.fillRect(rect);
  Chapter* chapter = repertory_.chapters->chapter(row);
  if (!chapter) return;
  std::string text = chapter->name;
  if (chapter->continuation) {
    text.insert(0, 5, ' ');
    canvas.font.setStyle(false, true);
  } else {
    canvas.font.setStyle(true, false);
  }
  // The chapter list has no selection handler, so arrow keys can move its highlight to a chapter
  // not yet chosen. Red text shows which chapter the rubric grid lists; on the highlighted row
  // white takes precedence.
  canvas.font.color = state.selected ? clWhite : (chapter == currentChapter ? clRed : clBlack);
  canvas.textRect(rect, rect.left + 3, rect.top, text);
  if (state.selected) canvas.drawFocusRect(rect);
}

// Only the left button chooses a chapter; presses outside the rows are dropped here because
// chooseChapter empties the searches without checking the position first.
void Browser::chapterListPressed(MouseButton button, ShiftState, int x, int y) {
  if (button != MouseButton::Left) return;
  const GridCoord cell = chapterList_->mouseCoord(x, y);
  if (cell.row < 0 || cell.row >= chapterList_->rowCount()) return;
  chooseChapter(cell.row);
}

// The order of the signals matters: listsRestarted goes out first, selectChapter then emits
// chapterShown, and scrolledToTop follows once both grids are at their top. The remembered search
// rows are positions in the old lists, so they are reset along with the boxes.
void Browser::chooseChapter(int32_t p) {
  emit listsRestarted();
  selectChapter(p);
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  rubricSearchBox_->clear();
  subRubricSearchBox_->clear();
  enableBrowserGrids();
  scrollBrowserToTop();
  emit scrolledToTop();
  chapterList_->invalidate();
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

bool Browser::showSymptom(int chapter, int rubric, int sub) {
  Chapter* c = repertory_.chapters->chapter(chapter);
  Rubric* r = c ? c->rubric(rubric) : nullptr;
  SubRubric* s = r && sub >= 0 ? r->subRubric(sub) : nullptr;
  // A requested sub-rubric that does not exist is a failure, while -1 simply asks for the rubric
  // alone. All the checks come before chooseChapter, so a false result leaves the browser as it
  // was.
  if (!r || (sub >= 0 && !s)) return false;
  // The method's list of that chapter must hold the rubric.
  MethodRows view(c, method_);
  // A separate view is needed, because rows() describes the current chapter and asking it would
  // mean switching first. Sub-rubric rows carry no rubric, so only the rubric's own row can match.
  RubricRows listed(view, treeMode != 0);
  const int32_t rubricRow = listed.walk(0, [&](int32_t, const RowEntry& e) { return e.rubric == r; });
  if (rubricRow < 0) return false;

  chooseChapter(chapter);
  // The chapter list highlights the chapter, as after a press on it.
  chapterList_->setCurrent(0, chapter);
  // In tree mode the sub-rubric has its own row in the rubric grid; if the method leaves it out,
  // the rubric's row is shown instead.
  int32_t row = rubricRow;
  if (treeMode && s) {
    const int32_t subRow = rowOfEntry(RowEntry{nullptr, s});
    if (subRow >= 0) row = subRow;
  }
  showSearchRow(*rubricGrid_, rows().count(), row);  // selects the row: current rubric, sub-rubric grid
  if (treeMode && !s) keepSubRubricsInView(row);
  if (s && !treeMode) {
    for (int32_t i = 0; i < r->subRubricCount(); ++i)
      if (r->subRubric(i) == s) showSearchRow(*subRubricGrid_, subRubricRows(), i);
    // Selecting the rubric row above went through takeRow, which cleared the sub-rubric, and the
    // sub-rubric grid has no selection handler to set it. It must be set before the remedy window
    // is refreshed, or that would show the rubric's remedies.
    currentSubRubric = s;
  }
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
  refreshRemedyWindow();
  return true;
}

// Each grid takes its new state at once: turned off and on again, the grid
// that has the keyboard focus would lose it.
void Browser::enableBrowserGrids() {
  // This asks for the chapter's own rubrics, not the method's rows, so the grid stays enabled even
  // when the method lists none of them.
  const bool rubrics = currentChapter && currentChapter->rubricCount() > 0;
  rubricGrid_->setEnabled(rubrics);
  rubricGrid_->setTabStop(rubrics);
  const bool subs = currentRubric && currentRubric->subRubricCount() > 0;
  subRubricGrid_->setEnabled(subs);
  subRubricGrid_->setTabStop(subs);
}

void Browser::scrollBrowserToTop() {
  rubricGrid_->setTopRow(0);
  subRubricGrid_->setTopRow(0);
}

// ---------------------------------------------------------------------------
// Rubric grid

void Browser::drawRubricCell(int col, int row, const Rect& rect, CellState state) {
  Canvas& canvas = rubricGrid_->canvas();
  canvas.brush.style = BrushStyle::Solid;
  if (!currentChapter) {
    if (rubricGrid_->rowCount() != 1) rubricGrid_->setRowCount(1);
    canvas.brush.color = clWhite;
    canvas.fillRect(rect);
    return;
  }
  // The row count is brought into line while painting, and only when it differs. An empty list
  // counts as one row, whose entry is empty.
  const int32_t n = std::max(1, rows().count());
  if (rubricGrid_->rowCount() != n) rubricGrid_->setRowCount(n);
  const RowEntry entry = rows().at(row);
  paintRowCell(canvas, rect, col, state, entry, rubricRowText(entry),
               {kMainMark, rubricGrid_->hasFocus(), clWindowText, &markImages_, remedyCounts_});
}

void Browser::rubricGridPressed(MouseButton, ShiftState, int x, int y) {
  if (!currentChapter) return;
  const GridCoord cell = rubricGrid_->mouseCoord(x, y);
  if (cell.row < 0 || cell.row >= rows().count()) return;
  const RowEntry entry = rows().at(cell.row);
  if (entry.empty()) return;
  const Rubric* previous = takeRow(entry);
  // Column 0 holds the mark, column 1 the text. After a toggle the highlight moves to the text, so
  // that a following Enter presses the text and does not toggle the mark back.
  if (cell.col == 0) {
    if (!markToggle(entry.rubric, entry.subRubric)) return;
    rubricGrid_->setCurrent(1, cell.row);
  }
  showTakenRow(previous);
}

// Selecting a row does what a press on its text does. An empty row leaves the current symptom
// alone.
void Browser::rubricCellSelected(int, int row) {
  const RowEntry entry = rows().at(row);
  if (entry.empty()) return;
  showTakenRow(takeRow(entry));
}

// In tree mode a sub-rubric's row has no rubric, so currentRubric becomes null and
// currentSubRubric alone names the symptom; setTreeMode relies on this. The sub-rubric search is
// reset because its list is about to change.
const Rubric* Browser::takeRow(const RowEntry& entry) {
  currentSubRubric = entry.subRubric;
  subRubricSearchBox_->clear();
  subRubricSearchRow = -1;
  const Rubric* previous = currentRubric;
  currentRubric = entry.rubric;
  return previous;
}

// The argument must be what takeRow returned. Given the new current rubric instead, the sub-rubric
// grid would keep the scroll position and highlight of the old list.
void Browser::showTakenRow(const Rubric* previous) {
  loadSubRubricGrid(previous);
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
  refreshRemedyWindow();
}

void Browser::loadSubRubricGrid(const Rubric* previous) {
  // A rubric with 12 sub-rubrics gets 12 enabled rows; one without any, or no rubric at all, gets
  // a single disabled row that the Tab key passes over.
  if (currentRubric && currentRubric->subRubricCount() > 0) {
    subRubricGrid_->setRowCount(currentRubric->subRubricCount());
    subRubricGrid_->setEnabled(true);
    subRubricGrid_->setTabStop(true);
  } else {
    subRubricGrid_->setRowCount(1);
    subRubricGrid_->setEnabled(false);
    subRubricGrid_->setTabStop(false);
  }
  if (currentRubric != previous) {
    // The list of another rubric starts at its top: the scroll position and
    // highlight left by the previous list would hide its first sub-rubrics.
    // The sub-rubric grid has no selection step, so this moves nothing else.
    subRubricGrid_->setTopRow(0);
    subRubricGrid_->setCurrent(1, 0);
  }
}

// ---------------------------------------------------------------------------
// Sub-rubric grid

void Browser::drawSubRubricCell(int col, int row, const Rect& rect, CellState state) {
  // The row count follows the current rubric: rows of a rubric shown
  // before would show nothing.
  const int32_t n = std::max(1, subRubricRows());
  if (subRubricGrid_->rowCount() != n) subRubricGrid_->setRowCount(n);
  SubRubric* sub = currentRubric ? currentRubric->subRubric(row) : nullptr;
  paintRowCell(subRubricGrid_->canvas(), rect, col, state, RowEntry{nullptr, sub},
               sub ? withoutLeadingBlanks(sub->text) : std::string_view(),
               {kMainMark, subRubricGrid_->hasFocus(), clWindowText, &markImages_, remedyCounts_});
}

// The rubric stays current beside the chosen sub-rubric, unlike in a tree row; currentRemedyList
// settles which one counts. Presses beyond the list find no sub-rubric and change nothing.
void Browser::subRubricGridPressed(MouseButton, ShiftState, int x, int y) {
  if (!currentRubric) return;
  const GridCoord cell = subRubricGrid_->mouseCoord(x, y);
  SubRubric* sub = currentRubric->subRubric(cell.row);
  if (!sub) return;
  currentSubRubric = sub;
  if (cell.col == 0) {
    if (!markToggle(nullptr, sub)) return;
    subRubricGrid_->setCurrent(1, cell.row);
  }
  refreshRemedyWindow();
  subRubricGrid_->invalidate();
}

// ---------------------------------------------------------------------------
// Keys of the chapter list and both grids

void Browser::pressSelectedCell(DrawGrid* grid, int col, ShiftState shift) {
  // The left-button flag joins the modifiers held with the key, so the row receives what a left
  // press would bring.
  pressCurrentRow(*grid, col, shift | kLeftButton, 1);
}

void Browser::browserGridKeyDown(DrawGrid* grid, int& key, ShiftState shift) {
  switch (key) {
    case kKeyReturn:
      if (shift & kCtrl) {
        if (grid == rubricGrid_)
          findNextRubric();
        else
          findNextSubRubric();
      } else {
        // Enter presses the highlighted column, which is normally the text and so shows the row
        // without marking it. With Ctrl it looks for the next match instead.
        pressSelectedCell(grid, grid->col(), shift);
      }
      key = 0;
      break;
    case kKeySpace:
      // Space presses column 0 whatever column is highlighted: in the rubric grids that toggles
      // the mark, in the one-column chapter list it chooses the chapter.
      pressSelectedCell(grid, 0, shift);
      key = 0;
      break;
    case kKeyEscape:
      (grid == rubricGrid_ ? rubricSearchBox_ : subRubricSearchBox_)->clear();
      key = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Tree mode and the method

void Browser::setTreeMode(bool on) {
  subRubricPanel_->setVisible(!on);
  treeMode = on ? 1 : 0;
  // With both a rubric and a sub-rubric current, the highlight goes to the rubric's row. A
  // sub-rubric without a rubric means that a tree row was current.
  RowEntry current{currentRubric, nullptr};
  if (!currentRubric && currentSubRubric) {
    if (on) {
      current = RowEntry{nullptr, currentSubRubric};
    } else {
      // A sub-rubric row was current: its rubric lists it in the sub-rubric grid.
      currentRubric = currentSubRubric->owner;
      current = RowEntry{currentRubric, nullptr};
      // The grid is loaded first, because loading puts the highlight on row 0; the loop then moves
      // it to the sub-rubric.
      loadSubRubricGrid(nullptr);
      for (int32_t i = 0; currentRubric && i < currentRubric->subRubricCount(); ++i)
        if (currentRubric->subRubric(i) == currentSubRubric) subRubricGrid_->placeCurrent(1, i);
    }
  }
  // Rows are counted after treeMode has changed, and the count is set before the highlight, whose
  // new row may lie beyond the old count.
  rubricGrid_->setRowCount(std::max(1, rows().count()));
  const int32_t row = rowOfEntry(current);
  if (row >= 0) rubricGrid_->placeCurrent(1, row);
  if (row >= 0 && current.rubric) keepSubRubricsInView(row);
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

void Browser::keepSubRubricsInView(int32_t row) {
  if (!treeMode || row < 0) return;
  const RowEntry entry = rows().at(row);
  if (!entry.rubric) return;
  // The rubric's own tree rows follow it; as many as the grid shows.
  const int visible = std::max(1, rubricGrid_->visibleRowCount());
  // Example with 10 visible rows, top row 12 and the rubric at row 20: with 4 sub-rubrics last is
  // 24 and the top becomes 24 - 10 + 1 = 15. With 30 sub-rubrics the loop stops at 29 and the top
  // becomes 20, so the rubric itself never scrolls off the upper edge.
  int32_t last = row;
  while (last + 1 < rows().count() && last - row + 1 < visible) {
    const RowEntry next = rows().at(last + 1);
    if (!next.subRubric || next.subRubric->owner != entry.rubric) break;
    ++last;
  }
  int top = rubricGrid_->topRow();
  if (last >= top + visible) top = last - visible + 1;
  if (row < top) top = row;
  if (top != rubricGrid_->topRow()) rubricGrid_->setTopRow(top);
}

QRect Browser::currentSymptomOnScreen() const {
  auto rowOf = [](DrawGrid* grid) {
    if (!grid->isVisible()) return QRect();
    const Rect cell = grid->cellRect(1, grid->row());
    // A row partly scrolled out counts with its visible part only. The clipping is done in
    // viewport coordinates, before the mapping to the desktop.
    const QRect shown = cell.isEmpty() ? QRect() : cell.toQRect().intersected(grid->viewport()->rect());
    return shown.isEmpty() ? QRect() : QRect(grid->viewport()->mapToGlobal(shown.topLeft()), shown.size());
  };
  // A sub-rubric chosen in its own grid stays in sight with its rubric.
  QRect area = rowOf(rubricGrid_);
  if (currentSubRubric && !treeMode && subRubricPanel_->isVisible()) area = area.united(rowOf(subRubricGrid_));
  return area;
}

void Browser::setRemedyCounts(bool on) {
  remedyCounts_ = on;
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

void Browser::applyMethod(Method method) {
  // Set before showFirstRubric, which lists the rows by it. The current chapter stays, and may be
  // null.
  method_ = method;
  // The grid the user typed in keeps the keyboard.
  QWidget* focus = QApplication::focusWidget();
  // The focus was read above because the steps from here on may disable the sub-rubric grid, and a
  // disabled widget loses the keyboard.
  emit listsRestarted();
  showFirstRubric();
  emit chapterShown(currentChapter);
  rubricSearchBox_->clear();
  subRubricSearchBox_->clear();
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  enableBrowserGrids();
  scrollBrowserToTop();
  emit scrolledToTop();
  // If the focused grid ended up disabled, the rubric grid takes over. Focus in another window is
  // left where it is.
  if ((focus == subRubricGrid_ || focus == rubricGrid_) && !focus->isEnabled()) focus = rubricGrid_;
  if (focus && focus->window() == window() && focus->isEnabled() && !focus->hasFocus()) focus->setFocus();
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

// ---------------------------------------------------------------------------
// Marks

bool Browser::markToggle(Rubric* rubric, SubRubric* subRubric) {
  // When both are given the sub-rubric wins and the rubric is withheld, so the case is asked about
  // one symptom only. No repaint is needed here, as caseChanged brings it.
  return events_.toggle(subRubric ? nullptr : rubric, subRubric, kMainMark) != ToggleResult::Refused;
}

// ---------------------------------------------------------------------------
// Search

int32_t Browser::findRubricRow(int32_t start, std::string_view searchText) const {
  if (!currentChapter || start < 0) return -1;
  return rows().find(start, searchText);
}

int32_t Browser::findSubRubricRow(int32_t start, std::string_view searchText) const {
  if (!currentRubric) return -1;
  // Each row is handed over as a pointer to its stored text, including the leading blanks that the
  // grid leaves out when painting.
  return search::findFrom(start, currentRubric->subRubricCount(), searchText,
                          [this](int32_t i) { return &currentRubric->subRubric(i)->text; });
}

int32_t Browser::subRubricRows() const { return currentRubric ? currentRubric->subRubricCount() : 0; }

void Browser::layoutSearchStrip(QWidget* strip, QLineEdit* box, QToolButton* button) {
  // For a strip 257 wide and a button of 23 the box gets 224: it runs from 2 to 226, and the
  // button from 229 to 252. A strip too narrow for both would give zero or less, so the box then
  // gets 10.
  int width = strip->contentsRect().width() - button->width() - 10;
  if (width <= 0) width = 10;
  box->setGeometry(box->x(), box->y(), width, box->height());
  button->move(box->x() + width + 3, button->y());
}

bool Browser::eventFilter(QObject* watched, QEvent* event) {
  // Resizes are passed on after the refit. Resizing the box sends its own resize event through
  // this filter, but it matches neither strip, so the refit does not repeat itself.
  if (event->type() == QEvent::Resize) {
    if (watched == rubricSearchStrip_) layoutSearchStrip(rubricSearchStrip_, rubricSearchBox_, rubricSearchNext_);
    if (watched == subRubricSearchStrip_)
      layoutSearchStrip(subRubricSearchStrip_, subRubricSearchBox_, subRubricSearchNext_);
  } else if (searchKey(watched, *event)) {
    // True keeps a key that the search has used from reaching the box.
    return true;
  }
  return QSplitter::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Repaints and the windows that follow the browser

void Browser::setListsShown(bool shown) {
  // The panels and search strips are left alone, so this does not interfere with tree mode, which
  // hides the whole sub-rubric panel. While the grids are hidden, currentSymptomOnScreen gives an
  // empty rectangle.
  chapterList_->setVisible(shown);
  rubricGrid_->setVisible(shown);
  subRubricGrid_->setVisible(shown);
}

int Browser::chapterListFontSize() const { return chapterList_->gridFont().size; }

int Browser::rubricListFontSize() const { return rubricGrid_->gridFont().size; }

void Browser::setChapterListFontSize(int points) {
  // The font comes first, since the row height is measured from it.
  chapterList_->setFontSize(points);
  chapterList_->setDefaultRowHeight(rowHeightFor(toQFont(chapterList_->gridFont())));
  chapterList_->invalidate();
}

void Browser::setRubricListFontSize(int points) {
  rubricGrid_->setFontSize(points);
  subRubricGrid_->setFontSize(points);
  // One height serves both grids, which share font and size, so their rows stay level.
  const int height = rowHeightFor(toQFont(rubricGrid_->gridFont()));
  rubricGrid_->setDefaultRowHeight(height);
  subRubricGrid_->setDefaultRowHeight(height);
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

void Browser::repaintBrowser() {
  chapterList_->invalidate();
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

const RemedyList* Browser::currentRemedyList() const {
  // A current sub-rubric decides alone: if it has no list the result is null, not the rubric's
  // list. The pointer is only lent; the symptom keeps ownership.
  if (currentSubRubric) return currentSubRubric->remedies.get();
  return currentRubric ? currentRubric->remedies.get() : nullptr;
}

void Browser::showRemedies() {
  RemedyTextWindow* window = remedyText_;
  if (!window) return;
  window->show();
  // A symptom without a remedy list leaves the window's previous text standing.
  if (const RemedyList* list = currentRemedyList()) window->showRemedyText(std::string(list->sourceText()), list->ownerTitle());
}

void Browser::refreshRemedyWindow() {
  // The visibility test keeps mere browsing from opening a window the user has closed.
  if (remedyText_ && remedyText_->isVisible()) showRemedies();
}


