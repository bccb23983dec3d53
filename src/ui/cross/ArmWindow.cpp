/*
 * Shows one arm of a chapter as two lists, rubrics on the left and the current rubric's
 * sub-rubrics on the right, each with a search box above it. Mouse presses, selection moves and
 * focus entry all end in pressRubricCell or pressSubRubricCell, which set the current symptom,
 * toggle marks through the case and emit signals. Rows are read from the chapter on demand rather
 * than stored here, so the current pointers and the grids' row counts have to be renewed when the
 * list changes: loadChapter starts afresh, while listChanged tries to keep the current symptom.
 */
#include "ui/cross/ArmWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/RowPainting.h"
#include "ui/RubricText.h"
#include "ui/SearchText.h"
#include "text/searchmatch.h"
#include "ui/CaseEvents.h"
#include "ui/appvalues.h"

namespace {

constexpr int kMinSize = 100;
// Also the top of both grids in layoutControls.
constexpr int kStripHeight = 25;
constexpr int kGap = 3;

}  // namespace

// The window's client area; it lays the controls out whenever it changes size.
class ArmWindow::Client : public QWidget {
 public:
  Client(ArmWindow* form) : QWidget(form), form_(form) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The sizes come from the client, so the layout runs on its resize and not on the window's.
    form_->layoutControls();
  }

 private:
  // Not owned: the form is the client's parent and deletes it.
  ArmWindow* form_;
};

// No parent is passed: a sub-window gets one when it is added to an MDI area. The bit stands for
// this arm everywhere below: it picks the entries listed, and it is the mark that presses toggle
// and test.
ArmWindow::ArmWindow(Frame frame, const QString& caption, ViewSelector bit)
    : QMdiSubWindow(nullptr), armBit(bit), frame_(std::move(frame)) {
  buildWindow();
  setWindowTitle(caption);
}

ArmWindow::~ArmWindow() = default;

// Creates the parts from the outside in, since each needs its parent: client, strip, boxes and
// buttons, grids. The callbacks capture `this` and read the lists when they run, so they need no
// renewal for another chapter.
void ArmWindow::buildWindow() {
  setObjectName(QStringLiteral("ArmWindow"));
  setFont(toQFont(Font("Arial", 8)));
  setMinimumSize(kMinSize, kMinSize);

  client_ = new Client(this);
  client_->setObjectName(QStringLiteral("ArmWindowClient"));
  setWidget(client_);

  searchStrip_ = new QWidget(client_);
  searchStrip_->setObjectName(QStringLiteral("searchStrip"));
  searchStrip_->setGeometry(0, 0, 464, kStripHeight);

  auto makeBox = [this](const char* name, int left, int width) {
    auto* box = new QLineEdit(searchStrip_);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(toQFont(Font("Arial", 8)));
    box->setGeometry(left, 2, width, 21);
    box->installEventFilter(this);
    return box;
  };
  auto makeNext = [this](const char* name) {
    auto* button = new QToolButton(searchStrip_);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(QIcon(findNextGlyph()));
    button->setIconSize(QSize(16, 16));
    // A click on the button leaves the keyboard focus where it was, in the box or the grid.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Поиск следующего совпадения"));
    button->setStatusTip(QStringLiteral("Поиск следующего совпадения"));
    button->setGeometry(0, 1, 23, 22);
    return button;
  };
  rubricSearchBox_ = makeBox("rubricSearchBox", 0, 169);
  rubricSearchNext_ = makeNext("rubricSearchNext");
  subRubricSearchBox_ = makeBox("subRubricSearchBox", 208, 217);
  subRubricSearchNext_ = makeNext("subRubricSearchNext");
  // A starting place only: 0 + 169 + 3 puts the first button at 172, and 208 + 217 + 3 puts the
  // second at 428. layoutControls works both out again from the grids' widths.
  rubricSearchNext_->move(rubricSearchBox_->x() + rubricSearchBox_->width() + kGap, 1);
  subRubricSearchNext_->move(subRubricSearchBox_->x() + subRubricSearchBox_->width() + kGap, 1);

  auto makeGrid = [this](const char* name, GridOptions options, const char* fontName) {
    DrawGrid* grid = newRubricGrid(client_, name, options);
    grid->setGridFont(Font(fontName, 8, clBlack));
    grid->viewport()->setCursor(Qt::PointingHandCursor);
    return grid;
  };
  rubricGrid_ = makeGrid("rubricGrid",
                       goFixedVertLine | goFixedHorzLine | goRowSelect | goRangeSelect | goThumbTracking |
                           goPixelHorzScroll,
                       "Arial");
  rubricGrid_->setHint(QStringLiteral("Выберите симптомы"));
  subRubricGrid_ = makeGrid("subRubricGrid", goFixedVertLine | goFixedHorzLine | goThumbTracking | goPixelHorzScroll,
                       "Arial Cyr");
  subRubricGrid_->setTabStop(false);

  rubricGrid_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawRubricCell(c, r, rect, s); };
  rubricGrid_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { rubricGridPressed(b, s, x, y); };
  // Moving the selection presses column 1, not column 0, because a press in column 0 toggles the
  // mark. Walking through the list with the keyboard thus makes rows current without marking them.
  rubricGrid_->onSelectCell = [this](int, int row, bool&) {
    if (row >= 0 && row < rubricGrid_->rowCount()) pressRubricCell(1, row);
  };
  // Focus coming back counts as a press of the current row, so that armPressed, the mark button
  // and the current symptom follow the grid the user is in.
  rubricGrid_->onEnter = [this] { pressRubricCell(1, rubricGrid_->row()); };
  rubricGrid_->onKeyDown = [this](int& key, ShiftState s) { gridKeyDown(rubricGrid_, key, s); };
  rubricGrid_->onKeyPress = [this](char& key) { passCharToSearchBox(*rubricSearchBox_, key); };

  subRubricGrid_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawSubRubricCell(c, r, rect, s); };
  subRubricGrid_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { subRubricGridPressed(b, s, x, y); };
  subRubricGrid_->onSelectCell = [this](int, int row, bool&) {
    if (row >= 0 && row < subRubricGrid_->rowCount()) pressSubRubricCell(1, row);
  };
  subRubricGrid_->onEnter = [this] { pressSubRubricCell(1, subRubricGrid_->row()); };
  subRubricGrid_->onKeyDown = [this](int& key, ShiftState s) { gridKeyDown(subRubricGrid_, key, s); };
  subRubricGrid_->onKeyPress = [this](char& key) { passCharToSearchBox(*subRubricSearchBox_, key); };
  // A text cut at the view's edge shows whole in the tooltip, in place of
  // the grid's hint.
  rubricGrid_->onCellHint = [this](int c, int r) {
    const RowEntry item = currentChapter ? rubricRows().at(r) : RowEntry{};
    return c == 1 && !item.empty() ? rubricCellHint(*rubricGrid_, c, r, rowText(item)) : QString();
  };
  subRubricGrid_->onCellHint = [this](int c, int r) {
    const SubRubric* sub = subRubricRowAt(r);
    return c == 1 && sub ? rubricCellHint(*subRubricGrid_, c, r, sub->text) : QString();
  };

  // For each grid a finder and a row count, asked at search time, so a search runs over what is
  // listed at that moment.
  connectSearch(this, {[this](int32_t start, std::string_view text) { return findRubricRow(start, text); },
                       [this](int32_t start, std::string_view text) { return findSubRubricRow(start, text); },
                       [this] { return rubricRows().count(); }, [this] { return subRubricRowCount(); }});

  // findChildren goes down through all levels, so the grids' viewports get the filter too;
  // eventFilter needs that to stop their tooltips. It has to come after the controls are built, as
  // children made later are not reached. The search boxes have the filter already, and Qt does not
  // call one filter twice for an object.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  // No chapter yet: both lists are empty.
  for (QWidget* w : {static_cast<QWidget*>(rubricSearchBox_), static_cast<QWidget*>(rubricSearchNext_), static_cast<QWidget*>(subRubricSearchBox_),
                     static_cast<QWidget*>(subRubricSearchNext_)})
    w->setEnabled(false);

  // An arm cannot be closed: its window menu's Close takes no key, so that
  // Ctrl+W and Ctrl+F4 stay the program's commands in the workspace.
  if (QMenu* menu = systemMenu())
    for (QAction* action : menu->actions()) action->setShortcuts({});

  resize(464, 286);
}

// ---------------------------------------------------------------------------
// The lists

int32_t ArmWindow::rubricListCount() const {
  if (!currentChapter) return 0;
  const bool all = frame_.listsEverything();
  // The general modalities belong to the chapter list that owns the chapter, not to the chapter
  // itself, so this case counts from the owner. The flag has no effect in arms other than the
  // modality one.
  if (armBit == kModality && generalModality) {
    const ChapterList* list = currentChapter->owner;
    if (!list) return 0;
    return all ? list->generalModalityCount : list->markedGeneralModalityCount();
  }
  return all ? currentChapter->viewCount(armBit) : currentChapter->markedViewCount(armBit);
}

// Chooses among the same four cases as rubricListCount: everything or marked only, general
// modalities or the chapter's view. A change to one method has to be made in the other, or
// positions below the count would name the wrong rubric or none.
Rubric* ArmWindow::rubricListAt(int32_t position) const {
  if (!currentChapter || position < 0) return nullptr;
  const bool all = frame_.listsEverything();
  if (armBit == kModality && generalModality) {
    const ChapterList* list = currentChapter->owner;
    if (!list) return nullptr;
    if (!all) return list->markedGeneralModality(position);
    return position < list->generalModalityCount ? list->generalModalities[position] : nullptr;
  }
  return all ? currentChapter->viewEntry(position, armBit)
             : currentChapter->markedViewRubric(position, armBit);
}

// Pairs with subListAt, case for case. When everything is listed, the modality arm takes the
// rubric's modality view and the other arms take all its sub-rubrics; otherwise the arm's own
// marks decide.
int32_t ArmWindow::subListCount(Rubric* rubric) const {
  if (!rubric) return 0;
  if (!frame_.listsEverything()) return rubric->markedSubRubricCount(armBit);
  return armBit == kModality ? rubric->viewCount(kViewModality) : rubric->subRubricCount();
}

SubRubric* ArmWindow::subListAt(Rubric* rubric, int32_t position) const {
  if (!rubric) return nullptr;
  if (!frame_.listsEverything()) return rubric->markedSubRubric(position, armBit);
  return armBit == kModality ? rubric->viewEntry(position, kViewModality) : rubric->subRubric(position);
}

// The right-hand rows hang on currentRubric alone: with none, the count is 0 and subRubricRowAt
// gives null.
int32_t ArmWindow::subRubricRowCount() const { return subListCount(currentRubric); }

SubRubric* ArmWindow::subRubricRowAt(int32_t row) const { return subListAt(currentRubric, row); }

// Asked anew at each use instead of being kept, so that a case opened later is the one marked. The
// result can be null, and callers test it.
CaseEvents* ArmWindow::caseEvents() const { return frame_.markingCase ? frame_.markingCase() : nullptr; }

// ---------------------------------------------------------------------------
// Operations of the workspace and the main window

void ArmWindow::loadChapter(Chapter* chapter) {
  // The current symptom and the search rows refer to the previous chapter, so they are dropped
  // before anything reads the new lists.
  currentChapter = chapter;
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  rubricSearchBox_->clear();
  subRubricSearchBox_->clear();
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  rubricSearchBox_->setEnabled(false);
  subRubricSearchBox_->setEnabled(false);
  rubricSearchNext_->setEnabled(false);
  subRubricSearchNext_->setEnabled(false);
  if (chapter) {
    const int32_t rows = rubricRows().count();
    if (rows > 0) {
      currentRubric = rubricRows().at(0).rubric;
      rubricSearchBox_->setEnabled(true);
      rubricSearchNext_->setEnabled(true);
    }
    // A grid keeps at least one row, so an empty list shows one blank row: 0 entries give 1 row, 7
    // give 7. Row 0 can therefore exist without an entry, which is why the press methods check
    // against the list's count and not the grid's.
    rubricGrid_->setRowCount(std::max(1, rows));
  } else {
    rubricGrid_->setRowCount(1);
  }
  if (currentRubric) {
    // This is the rubric's whole count. When fewer are listed, say 2 marked out of 12,
    // drawSubRubricCell brings the grid down to 2 as it paints.
    subRubricGrid_->setRowCount(std::max(1, currentRubric->subRubricCount()));
    subRubricSearchBox_->setEnabled(true);
    subRubricSearchNext_->setEnabled(true);
  } else {
    subRubricGrid_->setRowCount(1);
  }
  // The sub-rubric grid takes presses exactly when it lists something, as
  // after a rubric press; an earlier press may have left it disabled.
  const bool subs = subRubricRowCount() > 0;
  subRubricGrid_->setEnabled(subs);
  subRubricGrid_->setTabStop(subs);
  // The highlight is on the rubric just made current, and on the top of its
  // sub-rubric list.
  rubricGrid_->setTopRow(0);
  rubricGrid_->placeCurrent(1, 0);
  subRubricGrid_->setTopRow(0);
  subRubricGrid_->placeCurrent(1, 0);
  repaintGrids();
}

// For a list that changed under the same chapter. Looks for the current symptom in the new list,
// first by sub-rubric when there is a single list, then by rubric, and falls back to the first
// row.
void ArmWindow::listChanged() {
  if (!currentChapter) return;
  const int32_t rows = rubricRows().count();
  // Set before the highlight is placed, so that the row found below exists in the grid.
  rubricGrid_->setRowCount(std::max(1, rows));
  // The current symptom keeps the highlight where the new list holds it.
  int32_t row = -1;
  if (singleList && currentSubRubric) row = rubricRows().walk(0, [&](int32_t, const RowEntry& item) {
    return item.subRubric == currentSubRubric;
  });
  if (row < 0 && currentRubric)
    row = rubricRows().walk(0, [&](int32_t, const RowEntry& item) { return item.rubric == currentRubric; });
  if (row >= 0) {
    rubricGrid_->placeCurrent(1, row);
    int32_t sub = -1;
    for (int32_t i = 0; currentSubRubric && i < subRubricRowCount(); ++i)
      if (subRubricRowAt(i) == currentSubRubric) sub = i;
    if (sub >= 0) {
      subRubricGrid_->placeCurrent(1, sub);
    } else {
      // With a single list the sub-rubric is a row of the left grid, so its absence on the right
      // does not mean it is gone. With two lists it is no longer shown, and nothing stays current
      // on the right.
      currentSubRubric = singleList ? currentSubRubric : nullptr;
      subRubricGrid_->setTopRow(0);
      subRubricGrid_->placeCurrent(1, 0);
    }
  } else {
    // Gone from the list: its first row becomes current.
    const RowEntry first = rubricRows().at(0);
    currentRubric = first.rubric;
    currentSubRubric = nullptr;
    rubricGrid_->setTopRow(0);
    rubricGrid_->placeCurrent(1, 0);
    subRubricGrid_->setTopRow(0);
    subRubricGrid_->placeCurrent(1, 0);
  }
  // Counted only here, once currentRubric is settled, because the count depends on it.
  const bool subs = subRubricRowCount() > 0;
  subRubricGrid_->setRowCount(std::max(1, subRubricRowCount()));
  subRubricGrid_->setEnabled(subs);
  subRubricGrid_->setTabStop(subs);
  subRubricSearchBox_->setEnabled(subs);
  subRubricSearchNext_->setEnabled(subs);
  repaintGrids();
}

std::string ArmWindow::rowText(const RowEntry& entry) const { return rubricRowText(entry); }

void ArmWindow::setFontSize(int points) {
  for (DrawGrid* grid : {rubricGrid_, subRubricGrid_}) {
    grid->setFontSize(points);
    // Measured after the new size is set. The row is 1.2 times the text height with the fraction
    // dropped: 15 gives 18, and 14 gives 16 (from 16.8).
    const int height = grid->canvas().textHeight(cp1251::fromUtf8("ЖЖ"));
    grid->setDefaultRowHeight(static_cast<int>(1.2 * height));
    grid->invalidate();
  }
}

void ArmWindow::clearArm() {
  // Only this arm's bit is handed over. Without a case nothing happens.
  if (CaseEvents* events = caseEvents()) events->clearLines(armBit);
}

void ArmWindow::resetScroll() {
  rubricGrid_->setTopRow(0);
  subRubricGrid_->setTopRow(0);
}

// listChanged sets the state of the sub-rubric search only, so the rubric search is switched here
// first, also when there is no chapter and listChanged returns at once.
void ArmWindow::rubricListChanged() {
  const bool rows = currentChapter && rubricRows().count() > 0;
  rubricSearchBox_->setEnabled(rows);
  rubricSearchNext_->setEnabled(rows);
  listChanged();
}

void ArmWindow::repaintGrids() {
  rubricGrid_->invalidate();
  subRubricGrid_->invalidate();
}

// ---------------------------------------------------------------------------
// Painting

bool ArmWindow::gridShowsFocus(const DrawGrid* grid) const {
  // Keyboard focus alone is not enough: the arm must also be the workspace's current sub-window.
  // Outside an MDI area the answer is false.
  return grid->hasFocus() && mdiArea() && mdiArea()->currentSubWindow() == this;
}

// Painting also brings the grid's row count into line with the list, which can grow or shrink as
// marks change. The count is set only when it differs, so an ordinary paint leaves the grid alone.
void ArmWindow::drawRubricCell(int col, int row, const Rect& rect, CellState state) {
  const int32_t rows = currentChapter ? rubricRows().count() : 0;
  if (rows > 0) {
    if (rubricGrid_->rowCount() != rows) rubricGrid_->setRowCount(rows);
  } else if (rubricGrid_->rowCount() != 1) {
    rubricGrid_->setRowCount(1);
  }
  const RowEntry entry = currentChapter ? rubricRows().at(row) : RowEntry{};
  paintRowCell(rubricGrid_->canvas(), rect, col, state, entry, rowText(entry),
               {armBit, gridShowsFocus(rubricGrid_), clBlack, frame_.tickImages()});
}

void ArmWindow::drawSubRubricCell(int col, int row, const Rect& rect, CellState state) {
  const int32_t rows = subRubricRowCount();
  if (rows > 0) {
    if (subRubricGrid_->rowCount() != rows) subRubricGrid_->setRowCount(rows);
  } else if (subRubricGrid_->rowCount() != 1) {
    subRubricGrid_->setRowCount(1);
  }
  SubRubric* sub = subRubricRowAt(row);
  // A blank row has no sub-rubric and is painted with an empty text.
  paintRowCell(subRubricGrid_->canvas(), rect, col, state, RowEntry{nullptr, sub}, sub ? sub->text.str() : std::string(),
               {armBit, gridShowsFocus(subRubricGrid_), clBlack, frame_.tickImages()});
}

// ---------------------------------------------------------------------------
// Presses and marks

void ArmWindow::setMarkButton(bool down) { emit markShown(down); }

// Passes on one symptom, not both: when a row carries a rubric and a sub-rubric, the sub-rubric is
// toggled and the rubric goes as null.
void ArmWindow::toggleMark(Rubric* rubric, SubRubric* subRubric) {
  if (CaseEvents* events = caseEvents()) events->toggle(subRubric ? nullptr : rubric, subRubric, armBit);
}

// The button and the modifier keys are not looked at. A point outside the rows is left to
// pressRubricCell, which checks the row's range.
void ArmWindow::rubricGridPressed(MouseButton, ShiftState, int x, int y) {
  const GridCoord cell = rubricGrid_->mouseCoord(x, y);
  pressRubricCell(cell.col, cell.row);
}

void ArmWindow::subRubricGridPressed(MouseButton, ShiftState, int x, int y) {
  const GridCoord cell = subRubricGrid_->mouseCoord(x, y);
  pressSubRubricCell(cell.col, cell.row);
}

// Column 0 toggles the row's mark and makes the row current; other columns only make it current.
// The mark button is released first, so an early return leaves it up, and symptomChanged comes
// last, when the current symptom and the right grid are already set.
void ArmWindow::pressRubricCell(int col, int row) {
  setMarkButton(false);
  if (!currentChapter) return;
  if (row < 0 || row >= rubricRows().count()) return;
  // Fetched before the toggle and used to the end. When only marked symptoms are listed, taking a
  // mark away can drop the row, and the same row number would then give another symptom.
  const RowEntry item = rubricRows().at(row);
  emit armPressed(armBit);
  currentRubric = item.rubric;
  currentSubRubric = item.subRubric;
  subRubricSearchBox_->setEnabled(false);
  subRubricSearchNext_->setEnabled(false);
  subRubricSearchRow = -1;
  if (item.empty()) return;
  if (col == 0) {
    toggleMark(item.rubric, item.subRubric);
    // The highlight goes to the text column, away from the mark column that was pressed.
    rubricGrid_->setCurrent(1, row);
    rubricGrid_->invalidate();
  }
  subRubricSearchRow = -1;
  // An entry without a rubric has no sub-rubrics to show, so the right grid becomes one blank,
  // disabled row with its search off.
  if (currentRubric) {
    const int32_t n = subRubricRowCount();
    subRubricGrid_->setRowCount(std::max(1, n));
    subRubricGrid_->setTabStop(n > 0);
    subRubricGrid_->setEnabled(n > 0);
    subRubricSearchBox_->setEnabled(n > 0);
    subRubricSearchNext_->setEnabled(n > 0);
  } else {
    subRubricGrid_->setRowCount(1);
    subRubricGrid_->setTabStop(false);
    subRubricGrid_->setEnabled(false);
    subRubricSearchBox_->setEnabled(false);
    subRubricSearchNext_->setEnabled(false);
  }
  // Only this arm's bit counts: with marks of 5, an arm bit of 4 shows the button down and a bit
  // of 2 shows it up.
  setMarkButton((item.marks() & armBit) != 0);
  repaintGrids();
  emit symptomChanged();
}

// Unlike a rubric press, this leaves currentRubric and the row counts as they are. The sub-rubric
// is held by pointer across the toggle, so the mark read afterwards is the new one of the same
// symptom, even if its row has left the list.
void ArmWindow::pressSubRubricCell(int col, int row) {
  setMarkButton(false);
  if (!currentRubric) return;
  if (row < 0 || row >= subRubricRowCount()) return;
  SubRubric* sub = subRubricRowAt(row);
  if (!sub) return;
  if (col == 0) {
    // A reference cannot be marked. The press ends here with the mark button up and the current
    // symptom unchanged, while a press on its text still makes it current.
    if (sub->reference) return;
    toggleMark(nullptr, sub);
    subRubricGrid_->setCurrent(1, row);
    subRubricGrid_->invalidate();
  }
  currentSubRubric = sub;
  // The remedy window follows the arm whose symptom was pressed last, in
  // either grid.
  emit armPressed(armBit);
  setMarkButton((sub->marks & armBit) != 0);
  emit symptomChanged();
  subRubricGrid_->invalidate();
}

// The leading :: reaches the free function; without it the lookup would stop at this member, which
// has the same name.
void ArmWindow::pressCurrentRow(DrawGrid* grid, int col, ShiftState shift, int inset) {
  ::pressCurrentRow(*grid, col, shift, inset);
}

// ---------------------------------------------------------------------------
// Keys

void ArmWindow::gridKeyDown(DrawGrid* grid, int& key, ShiftState shift) {
  // Keys handled here are set to 0, and the rest go back to the grid unchanged. Return passes the
  // selection's own column, while Space passes column 0, the mark column.
  switch (key) {
    case kKeyReturn:
      pressCurrentRow(grid, grid->selection().left, shift, 1);
      // With Ctrl the row is pressed first, and then the search goes on in the same grid.
      if (shift & kCtrl) {
        if (grid == rubricGrid_)
          findNextRubric();
        else
          findNextSubRubric();
      }
      key = 0;
      break;
    case kKeySpace:
      // Ctrl+Space presses nothing, but the key is still used up.
      if (!(shift & kCtrl)) pressCurrentRow(grid, 0, shift, 1);
      key = 0;
      break;
    case kKeyRight:
      // Right leads to the next arm instead of moving within the grid.
      key = 0;
      emit nextArmRequested();
      break;
    case kKeyEscape:
      key = 0;
      (grid == rubricGrid_ ? rubricSearchBox_ : subRubricSearchBox_)->clear();
      break;
    default:
      break;
  }
}

// Returning true ends the event here. What is neither a suppressed tooltip nor a search key has to
// reach the base class, as QMdiSubWindow filters events for its own workings too.
bool ArmWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && !showHint_) return true;
  if (searchKey(watched, *event)) return true;
  return QMdiSubWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Search

int32_t ArmWindow::findRubricRow(int32_t start, std::string_view searchText) const {
  return rubricRows().find(start, searchText);
}

int32_t ArmWindow::findSubRubricRow(int32_t start, std::string_view searchText) const {
  // Gives the search a pointer to each row's text, or null for a row without a sub-rubric.
  return search::findFrom(start, subRubricRowCount(), searchText, [this](int32_t i) {
    const SubRubric* sub = subRubricRowAt(i);
    return sub ? &sub->text : nullptr;
  });
}

// ---------------------------------------------------------------------------
// Window

void ArmWindow::layoutControls() {
  if (!client_) return;
  const int width = client_->width();
  const int height = client_->height();
  searchStrip_->setGeometry(0, 0, width, kStripHeight);
  subRubricSearchBox_->setVisible(!singleList);
  subRubricSearchNext_->setVisible(!singleList);
  // With two lists an odd pixel goes to the left: a width of 465 gives the right grid 232 at x 233
  // and the left grid 233.
  const int width2 = singleList ? width : width / 2;
  const int gridHeight = std::max(0, height - kStripHeight);
  subRubricGrid_->setGeometry(width - width2, kStripHeight, width2, gridHeight);
  // isHidden rather than !isVisible: before the window is shown nothing is visible, and the left
  // grid would wrongly take the whole width. With a single list width2 is the whole width, so the
  // right grid must have been hidden elsewhere; otherwise the left one gets 0.
  const int width1 = subRubricGrid_->isHidden() ? width : width - width2;
  rubricGrid_->setGeometry(0, kStripHeight, width1, gridHeight);
  // Read from the grid, so the grid has to be placed first. For a grid 233 wide the box gets 233 -
  // 23 - 3 = 207, and the button at 210 ends flush with the grid.
  rubricSearchBox_->setGeometry(rubricSearchBox_->x(), rubricSearchBox_->y(), std::max(0, rubricGrid_->width() - rubricSearchNext_->width() - kGap),
                      rubricSearchBox_->height());
  rubricSearchNext_->move(rubricSearchBox_->x() + rubricSearchBox_->width() + kGap, rubricSearchNext_->y());
  if (!singleList) {
    subRubricSearchBox_->setGeometry(subRubricGrid_->x(), subRubricSearchBox_->y(), std::max(0, subRubricGrid_->width() - subRubricSearchNext_->width() - kGap),
                        subRubricSearchBox_->height());
    subRubricSearchNext_->move(subRubricSearchBox_->x() + subRubricSearchBox_->width() + kGap, subRubricSearchNext_->y());
  }
}

void ArmWindow::setShowHint(bool on) {
  showHint_ = on;
  // The grid's own hint follows too: its tooltip comes from the grid itself.
  rubricGrid_->setHint(on ? QStringLiteral("Выберите симптомы") : QString());
}

// Nothing is laid out here, since the client area inside the frame and title bar gets its own
// resize event.
void ArmWindow::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

// With the event ignored, QWidget::close() returns false and the window stays open.
void ArmWindow::closeEvent(QCloseEvent* event) {
  // An arm lives as long as the workspace.
  event->ignore();
}
