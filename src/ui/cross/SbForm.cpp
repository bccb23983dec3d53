/*
 * Runs one window of the workspace, in which a chapter's rubrics and sub-rubrics are browsed,
 * searched and marked. Tag is the bit this window owns in each entry's marks, and the workspace's
 * showAll switches between whole lists and marked entries. Row numbers are turned into entries by
 * walkRows, which counting, painting, searching and pressing share, so they agree on what a row
 * holds. Mouse, keyboard and focus input ends in pressRubricCell or pressSubRubricCell, which set
 * the current entry, toggle marks through the case engine and refresh the other views. loadChapter
 * must supply a chapter before the lists show anything.
 */
#include "ui/cross/SbForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/eqs.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/RubricText.h"
#include "ui/SearchText.h"
#include "ui/Start.h"
#include "ui/cross/KrForm.h"
#include "ui/forms.h"

namespace {

constexpr int kMinSize = 100;
constexpr int kStripHeight = 25;
constexpr int kMarkColWidth = 16;
constexpr int kTextColWidth = 1600;
constexpr int kGap = 3;
constexpr int kSubRubricIndent = 5;
constexpr int kHeadingIndent = 3;

}  // namespace

// The window's client area; it lays the controls out whenever it changes size.
class TSubForm::Client : public QWidget {
 public:
  Client(TSubForm* form) : QWidget(form), form_(form) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The layout runs after the base class has handled the event and reads the client's new size,
    // so it follows the inner area and not the frame of the subwindow.
    form_->FormResize();
  }

 private:
  TSubForm* form_;
};

TSubForm::TSubForm(TKrestForm* workspace, const QString& caption, int32_t bit)
    : QMdiSubWindow(nullptr), Tag(bit), workspace_(workspace) {
  buildWindow();
  setWindowTitle(caption);
}

TSubForm::~TSubForm() = default;

// Builds the controls once, from the constructor. The grids must exist before their callbacks are
// set, and the children before the event filter is spread over them. The geometry given here is
// provisional, since FormResize recomputes it from the client's size.
void TSubForm::buildWindow() {
  setObjectName(QStringLiteral("SubForm"));
  setFont(toQFont(Font("Arial", 8)));
  setMinimumSize(kMinSize, kMinSize);

  client_ = new Client(this);
  client_->setObjectName(QStringLiteral("SubFormClient"));
  setWidget(client_);

  Panel1 = new QWidget(client_);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 464, kStripHeight);

  auto makeBox = [this](const char* name, int left, int width) {
    auto* box = new QLineEdit(Panel1);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(toQFont(Font("Arial", 8)));
    box->setGeometry(left, 2, width, 21);
    box->installEventFilter(this);
    return box;
  };
  auto makeNext = [this](const char* name) {
    auto* button = new QToolButton(Panel1);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(QIcon(findNextGlyph()));
    button->setIconSize(QSize(16, 16));
    // A click leaves the keyboard focus where it was, so a focused grid keeps its active highlight
    // while the user steps through matches.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Поиск следующего совпадения"));
    button->setStatusTip(QStringLiteral("Поиск следующего совпадения"));
    button->setGeometry(0, 1, 23, 22);
    return button;
  };
  L1Text = makeBox("L1Text", 0, 169);
  L1Next = makeNext("L1Next");
  L2Text = makeBox("L2Text", 208, 217);
  L2Next = makeNext("L2Next");
  L1Next->move(L1Text->x() + L1Text->width() + kGap, 1);
  L2Next->move(L2Text->x() + L2Text->width() + kGap, 1);

  auto makeGrid = [this](const char* name, GridOptions options, const char* fontName) {
    auto* grid = new DrawGrid(client_);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColCount(2);
    // An empty list still has one row, here and wherever std::max(1, n) is used. The row count
    // therefore does not tell whether a list is empty; the draw and press handlers check the model
    // and treat that row as blank.
    grid->setRowCount(1);
    grid->setFixedCols(1);
    grid->setFixedRows(0);
    grid->setDefaultRowHeight(18);
    grid->setColWidth(0, kMarkColWidth);
    grid->setColWidth(1, kTextColWidth);
    grid->setOptions(options);
    // The draw handlers paint the whole cell, background included, so each of them has to fill its
    // rectangle before it can return.
    grid->setDefaultDrawing(false);
    grid->setGridFont(Font(fontName, 8, clBlack));
    grid->viewport()->setCursor(Qt::PointingHandCursor);
    return grid;
  };
  DrawGrid1 = makeGrid("DrawGrid1",
                       goFixedVertLine | goFixedHorzLine | goRowSelect | goRangeSelect | goThumbTracking |
                           goPixelHorzScroll,
                       "Arial");
  DrawGrid1->setHint(QStringLiteral("Выберете симптомы"));
  DrawGrid2 = makeGrid("DrawGrid2", goFixedVertLine | goFixedHorzLine | goThumbTracking | goPixelHorzScroll,
                       "Arial Cyr");
  DrawGrid2->setTabStop(false);

  DrawGrid1->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { DrawGrid1DrawCell(c, r, rect, s); };
  DrawGrid1->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { DrawGrid1MouseDown(b, s, x, y); };
  // Moving the current row acts as a press in column 1, the text column. Passing column 0 here
  // would toggle the mark of each row the user moves to.
  DrawGrid1->onSelectCell = [this](int, int row, bool&) {
    if (row >= 0 && row < DrawGrid1->rowCount()) pressRubricCell(1, row);
  };
  // Entering the grid presses its current row again, which makes this arm the active one and
  // brings the remedy text and mark button in line with it.
  DrawGrid1->onEnter = [this] { pressRubricCell(1, DrawGrid1->row()); };
  DrawGrid1->onKeyDown = [this](int& key, ShiftState s) { gridKeyDown(DrawGrid1, key, s); };
  DrawGrid1->onKeyPress = [this](char& key) { passCharToSearchBox(*L1Text, key); };

  DrawGrid2->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { DrawGrid2DrawCell(c, r, rect, s); };
  DrawGrid2->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { DrawGrid2MouseDown(b, s, x, y); };
  DrawGrid2->onSelectCell = [this](int, int row, bool&) {
    if (row >= 0 && row < DrawGrid2->rowCount()) pressSubRubricCell(1, row);
  };
  DrawGrid2->onEnter = [this] { pressSubRubricCell(1, DrawGrid2->row()); };
  DrawGrid2->onKeyDown = [this](int& key, ShiftState s) { gridKeyDown(DrawGrid2, key, s); };
  DrawGrid2->onKeyPress = [this](char& key) { passCharToSearchBox(*L2Text, key); };
  // A text cut at the view's edge shows whole in the tooltip, in place of
  // the grid's hint.
  DrawGrid1->onCellHint = [this](int c, int r) {
    const RowItem item = currentChapter ? rubricRowAt(r) : RowItem{};
    return c == 1 && !item.empty() ? rubricCellHint(*DrawGrid1, c, r, rowText(item)) : QString();
  };
  DrawGrid2->onCellHint = [this](int c, int r) {
    const JSubProperty* sub = subRubricRowAt(r);
    return c == 1 && sub ? rubricCellHint(*DrawGrid2, c, r, sub->text) : QString();
  };

  connect(L1Next, &QToolButton::clicked, this, [this] { L1NextClick(); });
  connect(L2Next, &QToolButton::clicked, this, [this] { L2NextClick(); });
  connect(L1Text, &QLineEdit::textChanged, this, [this] { L1TextChange(); });
  connect(L2Text, &QLineEdit::textChanged, this, [this] { L2TextChange(); });

  // This reaches nested children too, so the tooltip switch in eventFilter covers the whole
  // window. The search boxes already have the filter; Qt moves a repeated filter instead of
  // calling it twice.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  // No chapter yet: both lists are empty.
  for (QWidget* w : {static_cast<QWidget*>(L1Text), static_cast<QWidget*>(L1Next), static_cast<QWidget*>(L2Text),
                     static_cast<QWidget*>(L2Next)})
    w->setEnabled(false);

  resize(464, 286);
}

// ---------------------------------------------------------------------------
// The lists

int32_t TSubForm::rubricListCount() const {
  if (!currentChapter) return 0;
  const bool all = workspace_->showAll;
  // General modalities belong to the chapter list that owns the chapter, not to the chapter
  // itself, so this mode needs the owner and reports an empty list without one. rubricListAt must
  // choose its source by the same tests, or counts and positions would disagree.
  if (Tag == kModality && generalModality) {
    const JChaptList* list = currentChapter->owner;
    if (!list) return 0;
    return all ? list->generalModalityCount : list->markedGeneralModalityCount();
  }
  return all ? currentChapter->viewCount(Tag) : currentChapter->markedViewCount(Tag);
}

JProperty* TSubForm::rubricListAt(int32_t position) const {
  if (!currentChapter || position < 0) return nullptr;
  const bool all = workspace_->showAll;
  if (Tag == kModality && generalModality) {
    const JChaptList* list = currentChapter->owner;
    if (!list) return nullptr;
    if (!all) return list->markedGeneralModality(position);
    return position < list->generalModalityCount ? list->generalModalities[position] : nullptr;
  }
  return all ? currentChapter->viewEntry(position, Tag) : currentChapter->markedViewRubric(position, Tag);
}

// Counts what subListAt can be asked for. The marked-only view filters by Tag; the full view takes
// the modality entries for kModality and the plain sub-rubrics for other tags. Both functions must
// keep the same choice.
int32_t TSubForm::subListCount(JProperty* rubric) const {
  if (!rubric) return 0;
  if (!workspace_->showAll) return rubric->markedSubRubricCount(Tag);
  return Tag == kModality ? rubric->viewCount(kModality) : rubric->subRubricCount();
}

JSubProperty* TSubForm::subListAt(JProperty* rubric, int32_t position) const {
  if (!rubric) return nullptr;
  if (!workspace_->showAll) return rubric->markedSubRubric(position, Tag);
  return Tag == kModality ? rubric->viewEntry(position, kModality) : rubric->subRubric(position);
}

// Walks the rows of DrawGrid1 from `start` on, calling visit(row, item)
// until it returns true; the row it stopped at, or -1. One pass over R.
template <class Visit>
int32_t TSubForm::walkRows(int32_t start, Visit visit) const {
  if (start < 0 || !currentChapter) return -1;
  const int32_t rubrics = rubricListCount();
  if (!singleList) {
    for (int32_t row = start; row < rubrics; ++row)
      if (visit(row, RowItem{rubricListAt(row), nullptr})) return row;
    return -1;
  }
  // In the single list a rubric at row r with n sub-rubrics fills rows r to r + n. With 2 and 3
  // sub-rubrics the rubrics stand at rows 0 and 3. For start 5 the first block ends at 2 and is
  // skipped; in the second, j begins at 5 - 3 - 1 = 1, which is row 3 + 1 + 1 = 5.
  int32_t row = 0;
  for (int32_t i = 0; i < rubrics; ++i) {
    JProperty* rubric = rubricListAt(i);
    const int32_t subs = subListCount(rubric);
    if (row + subs >= start) {
      if (row >= start && visit(row, RowItem{rubric, nullptr})) return row;
      for (int32_t j = std::max(0, start - row - 1); j < subs; ++j)
        if (visit(row + 1 + j, RowItem{nullptr, subListAt(rubric, j)})) return row + 1 + j;
    }
    row += subs + 1;
  }
  return -1;
}

// In the single list each rubric adds a row for itself and one per sub-rubric: two rubrics with 2
// and 3 sub-rubrics give 2 + 2 + 3 = 7 rows. The count is taken from the model on each call, so it
// follows showAll and the marks.
int32_t TSubForm::rubricRowCount() const {
  const int32_t rubrics = rubricListCount();
  if (!singleList) return rubrics;
  int32_t rows = rubrics;
  for (int32_t i = 0; i < rubrics; ++i) rows += subListCount(rubricListAt(i));
  return rows;
}

// The visitor stops at the first row it is given, which is the requested one. A negative row, a
// row past the end or a missing chapter leaves the result empty, so callers test empty() before
// using it.
RowItem TSubForm::rubricRowAt(int32_t row) const {
  RowItem found;
  walkRows(row, [&](int32_t, const RowItem& item) {
    found = item;
    return true;
  });
  return found;
}

int32_t TSubForm::subRubricRowCount() const { return subListCount(currentRubric); }

JSubProperty* TSubForm::subRubricRowAt(int32_t row) const { return subListAt(currentRubric, row); }

// The engine is reached through the owners of the current chapter; without that chain the main
// window's data root is used. The result can be null, and callers check for it.
EqS* TSubForm::caseEngine() const {
  JTarvoData* root = currentChapter && currentChapter->owner ? currentChapter->owner->owner : nullptr;
  if (!root && StartForm) root = StartForm->dataRoot.get();
  return root ? root->caseEngine.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Operations of the workspace and the main window

void TSubForm::loadChapter(JChapt* chapter) {
  // The new state is set before the boxes are cleared, because clearing a box that held text emits
  // textChanged and runs the search handler at once. That handler then sees the new chapter and no
  // current rubric. The search rows are reset afterwards so that nothing it did to them remains.
  currentChapter = chapter;
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  L1Text->clear();
  L2Text->clear();
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  L1Text->setEnabled(false);
  L2Text->setEnabled(false);
  L1Next->setEnabled(false);
  L2Next->setEnabled(false);
  if (chapter) {
    const int32_t rows = rubricRowCount();
    if (rows > 0) {
      // Row 0 holds a rubric in the single list as well, since a rubric comes before its own
      // sub-rubrics.
      currentRubric = rubricRowAt(0).rubric;
      L1Text->setEnabled(true);
      L1Next->setEnabled(true);
    }
    DrawGrid1->setRowCount(std::max(1, rows));
  } else {
    DrawGrid1->setRowCount(1);
  }
  if (currentRubric) {
    DrawGrid2->setRowCount(std::max(1, currentRubric->subRubricCount()));
    L2Text->setEnabled(true);
    L2Next->setEnabled(true);
  } else {
    DrawGrid2->setRowCount(1);
  }
  // The sub-rubric grid takes presses exactly when it lists something, as
  // after a rubric press; an earlier press may have left it disabled.
  const bool subs = subRubricRowCount() > 0;
  DrawGrid2->setEnabled(subs);
  DrawGrid2->setTabStop(subs);
  // The highlight is on the rubric just made current, and on the top of its
  // sub-rubric list.
  DrawGrid1->setTopRow(0);
  DrawGrid1->placeCurrent(1, 0);
  DrawGrid2->setTopRow(0);
  DrawGrid2->placeCurrent(1, 0);
  repaintGrids();
}

// Refits both grids after the set of listed entries has changed, keeping the current entry where
// it is still listed. Entries are compared by pointer, not by row number, because filtering shifts
// the rows.
void TSubForm::listChanged() {
  if (!currentChapter) return;
  const int32_t rows = rubricRowCount();
  DrawGrid1->setRowCount(std::max(1, rows));
  // The current symptom keeps the highlight where the new list holds it.
  int32_t row = -1;
  if (singleList && currentSubRubric) row = walkRows(0, [&](int32_t, const RowItem& item) {
    return item.subRubric == currentSubRubric;
  });
  if (row < 0 && currentRubric)
    row = walkRows(0, [&](int32_t, const RowItem& item) { return item.rubric == currentRubric; });
  if (row >= 0) {
    DrawGrid1->placeCurrent(1, row);
    int32_t sub = -1;
    for (int32_t i = 0; currentSubRubric && i < subRubricRowCount(); ++i)
      if (subRubricRowAt(i) == currentSubRubric) sub = i;
    if (sub >= 0) {
      DrawGrid2->placeCurrent(1, sub);
    } else {
      // With two grids, a sub-rubric that its list no longer holds stops being current. In the
      // single list it is kept, because its row is looked for in DrawGrid1 and not in DrawGrid2.
      currentSubRubric = singleList ? currentSubRubric : nullptr;
      DrawGrid2->setTopRow(0);
      DrawGrid2->placeCurrent(1, 0);
    }
  } else {
    // Gone from the list: its first row becomes current.
    const RowItem first = rubricRowAt(0);
    currentRubric = first.rubric;
    currentSubRubric = nullptr;
    DrawGrid1->setTopRow(0);
    DrawGrid1->placeCurrent(1, 0);
    DrawGrid2->setTopRow(0);
    DrawGrid2->placeCurrent(1, 0);
  }
  const bool subs = subRubricRowCount() > 0;
  DrawGrid2->setRowCount(std::max(1, subRubricRowCount()));
  DrawGrid2->setEnabled(subs);
  DrawGrid2->setTabStop(subs);
  L2Text->setEnabled(subs);
  L2Next->setEnabled(subs);
  repaintGrids();
}

// The indent is made of spaces within the text, five for a sub-rubric and three for a heading, so
// painting and the tooltip's text share it. DrawGrid2 draws its sub-rubrics without an indent.
std::string TSubForm::rowText(const RowItem& item) const {
  if (item.subRubric) return std::string(kSubRubricIndent, ' ') + item.subRubric->text;
  if (!item.rubric) return {};
  return isHeadingRubric(item.rubric) ? std::string(kHeadingIndent, ' ') + item.rubric->text : item.rubric->text;
}

void TSubForm::setFontSize(int points) {
  for (DrawGrid* grid : {DrawGrid1, DrawGrid2}) {
    grid->setFontSize(points);
    const int height = grid->canvas().textHeight(cp1251::fromUtf8("ЖЖ"));
    // Rows are a fifth taller than the text, cut to whole pixels: a text height of 14 gives 16.8
    // and so a row of 16. The height is measured after the font change, as it depends on the new
    // font.
    grid->setDefaultRowHeight(static_cast<int>(1.2 * height));
    grid->invalidate();
  }
}

void TSubForm::clearArm() {
  if (EqS* engine = caseEngine()) engine->deleteLinesMarked(Tag);
  repaintGrids();
}

void TSubForm::resetScroll() {
  DrawGrid1->setTopRow(0);
  DrawGrid2->setTopRow(0);
}

// The first search box is handled here because listChanged sets only the second one, and returns
// at once when there is no chapter.
void TSubForm::rubricListChanged() {
  const bool rows = currentChapter && rubricRowCount() > 0;
  L1Text->setEnabled(rows);
  L1Next->setEnabled(rows);
  listChanged();
}

void TSubForm::repaintGrids() {
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
}

// ---------------------------------------------------------------------------
// Painting

bool TSubForm::gridShowsFocus(const DrawGrid* grid) const {
  return grid->hasFocus() && workspace_->activeArm() == this;
}

void TSubForm::DrawGrid1DrawCell(int col, int row, const Rect& rect, CellState state) {
  // The marked-only list grows and shrinks as marks change, so the grid's row count is matched to
  // the model while painting, with one blank row for an empty list.
  const int32_t rows = currentChapter ? rubricRowCount() : 0;
  if (rows > 0) {
    if (DrawGrid1->rowCount() != rows) DrawGrid1->setRowCount(rows);
  } else if (DrawGrid1->rowCount() != 1) {
    DrawGrid1->setRowCount(1);
  }
  Canvas& canvas = DrawGrid1->canvas();
  canvas.brush.style = BrushStyle::Solid;
  const RowItem item = currentChapter ? rubricRowAt(row) : RowItem{};
  if (col == 1) {
    // The blank row of an empty list must not look selected. state is a copy, so this affects only
    // the painting of this cell.
    if (item.empty()) state.selected = false;
    canvas.brush.color = state.selected ? (gridShowsFocus(DrawGrid1) ? clBlue : clInactiveCaption) : clWhite;
    canvas.fillRect(rect);
    if (item.empty()) return;
    const bool heading = item.rubric && isHeadingRubric(item.rubric);
    const std::string text = rowText(item);
    // The later tests override the earlier ones. A heading is red whether selected or not, another
    // selected row is white, and an unselected one is green if marked with Tag, otherwise black.
    Color color = (item.marks() & Tag) ? clGreen : clBlack;
    if (heading) color = clRed;
    if (state.selected) color = heading ? clRed : clWhite;
    canvas.font.color = color;
    drawRubricText(canvas, rect, item.reference(), text);
    if (state.selected) canvas.drawFocusRect(rect);
  } else {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (!item.empty() && (item.marks() & Tag) && StartForm) canvas.draw(rect.left, rect.top, StartForm->ImageList1, 1);
  }
}

void TSubForm::DrawGrid2DrawCell(int col, int row, const Rect& rect, CellState state) {
  const int32_t rows = subRubricRowCount();
  if (rows > 0) {
    if (DrawGrid2->rowCount() != rows) DrawGrid2->setRowCount(rows);
  } else if (DrawGrid2->rowCount() != 1) {
    DrawGrid2->setRowCount(1);
  }
  Canvas& canvas = DrawGrid2->canvas();
  canvas.brush.style = BrushStyle::Solid;
  JSubProperty* sub = subRubricRowAt(row);
  if (col == 1) {
    if (!sub) state.selected = false;
    canvas.brush.color = state.selected ? (gridShowsFocus(DrawGrid2) ? clBlue : clInactiveCaption) : clWhite;
    canvas.fillRect(rect);
    if (!sub) return;
    canvas.font.color = state.selected ? clWhite : ((sub->marks & Tag) ? clGreen : clBlack);
    drawRubricText(canvas, rect, sub->reference != 0, sub->text);
    if (state.selected) canvas.drawFocusRect(rect);
  } else {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (sub && (sub->marks & Tag) && StartForm) canvas.draw(rect.left, rect.top, StartForm->ImageList1, 1);
  }
}

// ---------------------------------------------------------------------------
// Presses and marks

void TSubForm::setMarkButton(bool down) { workspace_->SpeedButton8->setChecked(down); }

// Exactly one entry should be passed: when rubric is null, subRubric is dereferenced unchecked.
// With Tag 4, marks 5 has the bit, so the line is removed through the engine; marks 1 lacks it and
// becomes 1 | 4 = 5 before the line is added. Bits of other arms are left alone. A reference, or
// an entry without remedies, cannot gain a mark.
void TSubForm::toggleMark(JProperty* rubric, JSubProperty* subRubric) {
  EqS* engine = caseEngine();
  if (!engine) return;
  int32_t& marks = rubric ? rubric->marks : subRubric->marks;
  const bool reference = rubric ? rubric->reference != 0 : subRubric->reference != 0;
  const JLekList* remedies = rubric ? rubric->remedies.get() : subRubric->remedies.get();
  if (StartForm) StartForm->caseSaved = 0;
  if (marks & Tag) {
    engine->deleteLineOf(rubric, subRubric, Tag);
  } else if (!reference && remedies && remedies->entryCount() > 0) {
    marks |= Tag;
    engine->addLine(rubric, subRubric, Tag);
  }
}

void TSubForm::DrawGrid1MouseDown(MouseButton, ShiftState, int x, int y) {
  const GridCoord cell = DrawGrid1->mouseCoord(x, y);
  pressRubricCell(cell.col, cell.row);
}

void TSubForm::DrawGrid2MouseDown(MouseButton, ShiftState, int x, int y) {
  const GridCoord cell = DrawGrid2->mouseCoord(x, y);
  pressSubRubricCell(cell.col, cell.row);
}

// Column 0 toggles the mark and then selects; another column only selects. The mark button is
// released first, so the early returns leave it up, and it is set again from the entry's marks
// after a possible toggle.
void TSubForm::pressRubricCell(int col, int row) {
  setMarkButton(false);
  if (!currentChapter) return;
  if (row < 0 || row >= rubricRowCount()) return;
  // The entry is fetched before the toggle. In the marked-only list, removing its mark can drop
  // it, and the same row number could then mean a different entry.
  const RowItem item = rubricRowAt(row);
  workspace_->activeArmBit = Tag;
  // A row carries either a rubric or a sub-rubric. Pressing a sub-rubric row of the single list
  // therefore leaves no current rubric, and DrawGrid2 is emptied and disabled below.
  currentRubric = item.rubric;
  currentSubRubric = item.subRubric;
  L2Text->setEnabled(false);
  L2Next->setEnabled(false);
  subRubricSearchRow = -1;
  if (item.empty()) return;
  if (col == 0) {
    toggleMark(item.rubric, item.subRubric);
    DrawGrid1->setCurrent(1, row);
    DrawGrid1->invalidate();
  }
  subRubricSearchRow = -1;
  if (currentRubric) {
    const int32_t n = subRubricRowCount();
    DrawGrid2->setRowCount(std::max(1, n));
    DrawGrid2->setTabStop(n > 0);
    DrawGrid2->setEnabled(n > 0);
    L2Text->setEnabled(n > 0);
    L2Next->setEnabled(n > 0);
  } else {
    DrawGrid2->setRowCount(1);
    DrawGrid2->setTabStop(false);
    DrawGrid2->setEnabled(false);
    L2Text->setEnabled(false);
    L2Next->setEnabled(false);
  }
  setMarkButton((item.marks() & Tag) != 0);
  repaintGrids();
  if (StartForm) {
    StartForm->repaintBrowser();
    StartForm->repaintCaseTable();
  }
  workspace_->refreshRemedyText();
}

void TSubForm::pressSubRubricCell(int col, int row) {
  setMarkButton(false);
  if (!currentRubric) return;
  if (row < 0 || row >= subRubricRowCount()) return;
  JSubProperty* sub = subRubricRowAt(row);
  if (!sub) return;
  if (col == 0) {
    // A press on the mark column of a reference ends here, before the current sub-rubric or the
    // active arm changes. A press on its text still selects it.
    if (sub->reference) return;
    toggleMark(nullptr, sub);
    DrawGrid2->setCurrent(1, row);
    DrawGrid2->invalidate();
  }
  currentSubRubric = sub;
  // The remedy window follows the arm whose symptom was pressed last, in
  // either grid.
  workspace_->activeArmBit = Tag;
  setMarkButton((sub->marks & Tag) != 0);
  workspace_->refreshRemedyText();
  DrawGrid2->invalidate();
  if (StartForm) {
    StartForm->repaintBrowser();
    StartForm->repaintCaseTable();
  }
}

// Carries a key out as a mouse press a few pixels inside the cell, so keyboard and mouse share the
// same handlers. An empty rectangle means the cell is out of view, and it is tried once more after
// scrolling.
void TSubForm::pressCurrentRow(DrawGrid* grid, int col, ShiftState shift, int inset) {
  const int row = grid->row();
  Rect rect = grid->cellRect(col, row);
  if (rect.isEmpty()) {
    // The current row was scrolled away; bring it back so that the press
    // lands on it and not on whatever row is at the top of the view.
    grid->setTopRow(row);
    rect = grid->cellRect(col, row);
    if (rect.isEmpty()) return;
  }
  grid->press(MouseButton::Left, shift, rect.left + inset, rect.top + inset);
}

// ---------------------------------------------------------------------------
// Keys

void TSubForm::gridKeyDown(DrawGrid* grid, int& key, ShiftState shift) {
  switch (key) {
    // Return presses the column where the selection starts, and with Ctrl also moves on to the
    // next match. Space presses column 0, which toggles the mark; with Ctrl it is consumed without
    // a press. Handled keys are set to 0.
    case kKeyReturn:
      pressCurrentRow(grid, grid->selection().left, shift, 1);
      if (shift & kCtrl) {
        if (grid == DrawGrid1)
          L1NextClick();
        else
          L2NextClick();
      }
      key = 0;
      break;
    case kKeySpace:
      if (!(shift & kCtrl)) pressCurrentRow(grid, 0, shift, 1);
      key = 0;
      break;
    case kKeyRight:
      key = 0;
      workspace_->activateNextArm();
      break;
    case kKeyEscape:
      key = 0;
      (grid == DrawGrid1 ? L1Text : L2Text)->clear();
      break;
    default:
      break;
  }
}

bool TSubForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the tooltip event before the watched control sees it, which silences
  // hints without clearing the text of each control.
  if (event->type() == QEvent::ToolTip && !showHint_) return true;
  if (event->type() == QEvent::KeyPress && (watched == L1Text || watched == L2Text)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl with Return or Enter in a search box acts like its next-match button, and the box
    // itself does not get the key.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
      if (watched == L1Text)
        L1NextClick();
      else
        L2NextClick();
      return true;
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Search

int32_t TSubForm::findRubricRow(int32_t start, std::string_view searchText) const {
  if (start < 0 || start >= rubricRowCount()) return -1;
  const std::string lowered = cp1251::toLower(searchText);
  return walkRows(start, [&](int32_t, const RowItem& item) {
    return !item.empty() && searchTextMatchesLowered(item.text(), lowered);
  });
}

int32_t TSubForm::findSubRubricRow(int32_t start, std::string_view searchText) const {
  const int32_t rows = subRubricRowCount();
  if (start < 0 || start >= rows) return -1;
  const std::string lowered = cp1251::toLower(searchText);
  for (int32_t row = start; row < rows; ++row) {
    const JSubProperty* sub = subRubricRowAt(row);
    if (sub && searchTextMatchesLowered(sub->text, lowered)) return row;
  }
  return -1;
}

// The search boxes over their grids: L1Text over the rubric rows, L2Text
// over the sub-rubric rows.
void TSubForm::L1NextClick() {
  searchNextMatch(*L1Text, *DrawGrid1, rubricSearchRow, rubricFinder(), [this] { return rubricRowCount(); });
}

void TSubForm::L2NextClick() {
  searchNextMatch(*L2Text, *DrawGrid2, subRubricSearchRow, subRubricFinder(), [this] { return subRubricRowCount(); });
}

void TSubForm::L1TextChange() {
  searchTextChanged(*L1Text, *DrawGrid1, rubricSearchRow, rubricFinder(), [this] { return rubricRowCount(); });
}

void TSubForm::L2TextChange() {
  searchTextChanged(*L2Text, *DrawGrid2, subRubricSearchRow, subRubricFinder(), [this] { return subRubricRowCount(); });
}

// The returned finder holds a pointer to this window and reads the lists when called, so it must
// not outlive the window.
SearchRowFinder TSubForm::rubricFinder() const {
  return [this](int32_t start, std::string_view q) { return findRubricRow(start, q); };
}

SearchRowFinder TSubForm::subRubricFinder() const {
  return [this](int32_t start, std::string_view q) { return findSubRubricRow(start, q); };
}

// ---------------------------------------------------------------------------
// Window

void TSubForm::FormResize() {
  if (!client_) return;
  const int width = client_->width();
  const int height = client_->height();
  Panel1->setGeometry(0, 0, width, kStripHeight);
  L2Text->setVisible(!singleList);
  L2Next->setVisible(!singleList);
  // With two lists an odd pixel goes to the left grid: a width of 465 gives DrawGrid2 232 pixels
  // from x 233, and DrawGrid1 the first 233.
  const int width2 = singleList ? width : width / 2;
  const int gridHeight = std::max(0, height - kStripHeight);
  DrawGrid2->setGeometry(width - width2, kStripHeight, width2, gridHeight);
  // isHidden tells an explicitly hidden grid from one whose window has not been shown yet.
  // isVisible would be false in both cases and would give DrawGrid1 the full width too early.
  const int width1 = DrawGrid2->isHidden() ? width : width - width2;
  DrawGrid1->setGeometry(0, kStripHeight, width1, gridHeight);
  // The box takes what the button and gap leave. For a grid 233 wide and a button 23 wide that is
  // 233 - 23 - 3 = 207, which puts the button at 210 and its right edge level with the grid's.
  // DrawGrid1 must have its new width before this.
  L1Text->setGeometry(L1Text->x(), L1Text->y(), std::max(0, DrawGrid1->width() - L1Next->width() - kGap),
                      L1Text->height());
  L1Next->move(L1Text->x() + L1Text->width() + kGap, L1Next->y());
  if (!singleList) {
    L2Text->setGeometry(DrawGrid2->x(), L2Text->y(), std::max(0, DrawGrid2->width() - L2Next->width() - kGap),
                        L2Text->height());
    L2Next->move(L2Text->x() + L2Text->width() + kGap, L2Next->y());
  }
}

void TSubForm::setShowHint(bool on) {
  showHint_ = on;
  // The grid's own hint follows too: its tooltip comes from the grid itself.
  DrawGrid1->setHint(on ? QStringLiteral("Выберете симптомы") : QString());
}

// The controls are not laid out here; Client::resizeEvent does that once the inner area has its
// new size.
void TSubForm::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

// Ignoring the event refuses the close, so the window stays open.
void TSubForm::closeEvent(QCloseEvent* event) {
  // An arm lives as long as the workspace.
  event->ignore();
}
