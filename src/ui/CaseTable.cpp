#include "ui/CaseTable.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>

#include "analysis/caseanalysis.h"
#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "platform/qtext.h"
#include "ui/Icons.h"
#include "ui/RubricText.h"
#include "ui/MainWindow.h"
#include "ui/CaseEvents.h"
#include "ui/appvalues.h"

namespace {

constexpr int kHeadPanelHeight = 136;
constexpr int kSplitterWidth = 3;
constexpr int kButtonSize = 22;
constexpr int kMarkColumnWidth = 16;
// Label tops of the three sort labels; matchCountLabel moves down in compact mode.
constexpr int kLabel2FullTop = 80;
constexpr int kLabel3Top = 100;
constexpr int kLabel4Top = 119;
constexpr int kLabelLeft = 3;

// The colour of a grade cell of the body grid.
Color gradeColor(const std::string& grade) {
  if (grade == "1") return clYellow;
  if (grade == "2") return clLime;
  if (grade == "3") return clAqua;
  if (grade == "4") return rgbColor(255, 17, 85);
  return clWhite;
}

void textCentred(Canvas& canvas, const Rect& rect, const std::string& text) {
  const int x = rect.left + (rect.width() - canvas.textWidth(text)) / 2;
  const int y = rect.top + (rect.height() - canvas.textHeight(text)) / 2;
  canvas.textOut(x, y, text);
}

// A rubric text 2 pixels from the cell's left edge, centred vertically.
void rubricTextInCell(Canvas& canvas, const Rect& rect, const std::string& text) {
  canvas.font.setStyle(false, false);
  Rect at = rect;
  at.left -= 1;  // drawRubricText starts 3 pixels in
  at.top += (rect.height() - canvas.textHeight(text.empty() ? std::string("l") : text)) / 2;
  drawRubricText(canvas, at, false, text);
}

// Sets a child's geometry. A hidden scroll area lays out its viewport only
// when the resize event arrives, which Qt holds back until it is shown; the
// grids are measured before that, so it gets the event now.
void place(QWidget* widget, const QRect& rect) {
  const QSize old = widget->size();
  widget->setGeometry(rect);
  if (!widget->isVisible() && old != rect.size()) {
    QResizeEvent event(rect.size(), old);
    QCoreApplication::sendEvent(widget, &event);
  }
}

QToolButton* makeButton(QWidget* parent, const char* name, const QString& hint, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  b->setCheckable(checkable);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(kButtonSize, kButtonSize);
  b->setIconSize(QSize(16, 16));
  b->setToolTip(hint);
  b->setStatusTip(hint);
  return b;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

// The bar between the path grid and the body: dragging it changes the path
// grid's width, which the panel may refuse.
class CaseTable::SplitterBar : public QWidget {
 public:
  SplitterBar(CaseTable* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setCursor(Qt::SplitHCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    startX_ = event->globalPosition().toPoint().x();
    startWidth_ = owner_->pathWidth_;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragging_) owner_->dragSplitter(startWidth_ + event->globalPosition().toPoint().x() - startX_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragging_ = false;
  }

 private:
  CaseTable* owner_;
  bool dragging_ = false;
  int startX_ = 0;
  int startWidth_ = 0;
};

// A grid whose view can stop short of its right and bottom edges.
class CaseTable::TableGrid : public DrawGrid {
 public:
  using DrawGrid::DrawGrid;
  QMargins margins() const { return viewportMargins(); }
  void setMargins(int right, int bottom) {
    if (viewportMargins() != QMargins(0, 0, right, bottom)) setViewportMargins(0, 0, right, bottom);
  }
};

CaseTable::CaseTable(MainWindow* form, CaseEvents& events, QWidget* parent)
    : QWidget(parent), form_(form), events_(events) {
  setObjectName(QStringLiteral("CaseTable"));
  buildControls();
  buildPictures();
  addMenuItem();
  if (form_) form_->caseNameLabel = caseNameLabel;

  // Lay out at the panel's default size until the window gives it its own.
  QSize start = parent ? parent->size() : QSize();
  if (start.width() < 400 || start.height() < 200) start = QSize(757, 200);
  resize(start);
  layoutPanel();

  // Start-up state: compact, reached by the toggle from full mode.
  caseRemedyHeads->setRowHeight(0, 70);
  caseLines->setColWidth(2, 1500);
  compact_ = false;
  toggleTotals();
  sortByGradeSumButton->setEnabled(false);
  sortByGradientButton->setEnabled(false);

  connect(&events_, &CaseEvents::caseChanged, this, &CaseTable::repaintCaseTable);
  connect(&events_, &CaseEvents::sortModeChanged, this, &CaseTable::repaintCaseTable);
}

CaseTable::~CaseTable() = default;

CaseTable* CaseTable::of(const MainWindow* form) {
  return form ? form->findChild<CaseTable*>(QString(), Qt::FindChildrenRecursively) : nullptr;
}

const CaseEngine* CaseTable::engine() const { return &events_.engine(); }

void CaseTable::buildControls() {
  caseToolStrip = new QWidget(this);
  caseToolStrip->setObjectName(QStringLiteral("caseToolStrip"));

  lineOffButton = makeButton(caseToolStrip, "lineOffButton",
                           QStringLiteral("Снять/устанавить пометку с выделенной строки, после чего та не "
                                          "учитывается в рассчетах"),
                           true);
  deleteLineButton = makeButton(caseToolStrip, "deleteLineButton",
                          QStringLiteral("Удалить выбранную строку симптома из данного случая"), false);
  totalsButton = makeButton(caseToolStrip, "totalsButton",
                              QStringLiteral("Показать/отключить суммарные показатели препарата"), false);
  sortByMatchesButton = makeButton(caseToolStrip, "sortByMatchesButton",
                           QStringLiteral("Сортировка препаратов по качественному признаку"), true);
  sortByGradeSumButton = makeButton(caseToolStrip, "sortByGradeSumButton", QStringLiteral("Сортировка препаратов по сумме"), true);
  sortByGradientButton =
      makeButton(caseToolStrip, "sortByGradientButton", QStringLiteral("Сортировка препаратов по градиентной сумме"), true);
  int x = kLabelLeft;
  for (QToolButton* b : {lineOffButton, deleteLineButton, totalsButton}) {
    b->move(x, 2);
    x += kButtonSize;
  }
  x += 8;
  for (QToolButton* b : {sortByMatchesButton, sortByGradeSumButton, sortByGradientButton}) {
    b->move(x, 2);
    x += kButtonSize;
  }

  matchCountLabel = makeLabel(caseToolStrip, "matchCountLabel", QStringLiteral("Количество совпадений"));
  gradeSumLabel = makeLabel(caseToolStrip, "gradeSumLabel", QStringLiteral("Сумма"));
  gradientSumLabel = makeLabel(caseToolStrip, "gradientSumLabel", QStringLiteral("Градиентная сумма"));
  for (QLabel* l : {matchCountLabel, gradeSumLabel, gradientSumLabel}) {
    l->adjustSize();
    l->installEventFilter(this);
  }
  matchCountLabel->move(kLabelLeft, kLabel2FullTop);
  gradeSumLabel->move(kLabelLeft, kLabel3Top);
  gradientSumLabel->move(kLabelLeft, kLabel4Top);

  caseNameLabel = makeLabel(caseToolStrip, "caseNameLabel", toQString(defaultCaseName));
  caseNameLabel->setAlignment(Qt::AlignCenter);
  remedyCaption = makeLabel(caseToolStrip, "remedyCaption", QStringLiteral("Препарат:"));
  remedyCaption->adjustSize();
  remedyNameLabel = makeLabel(caseToolStrip, "remedyNameLabel", QString());
  QFont bold = remedyNameLabel->font();
  bold.setBold(true);
  remedyNameLabel->setFont(bold);

  caseRemedyHeads = new TableGrid(caseToolStrip);
  caseRemedyHeads->setObjectName(QStringLiteral("caseRemedyHeads"));
  caseRemedyHeads->setFrameShape(QFrame::NoFrame);
  caseRemedyHeads->setScrollBars(ScrollBars::None);
  caseRemedyHeads->setTabStop(false);
  caseRemedyHeads->setOptions(kDefaultGridOptions | goRowSizing | goColSizing);
  caseRemedyHeads->setRowCount(2);
  caseRemedyHeads->setColCount(1);
  caseRemedyHeads->setFixedRows(0);
  caseRemedyHeads->setFixedCols(0);
  caseRemedyHeads->setGridFont(Font("Times New Roman", 8));

  caseGrades = new TableGrid(this);
  caseGrades->setObjectName(QStringLiteral("caseGrades"));
  caseGrades->setFrameShape(QFrame::NoFrame);
  caseGrades->setTabStop(false);
  caseGrades->setRowCount(1);
  caseGrades->setColCount(1);
  caseGrades->setFixedRows(0);
  caseGrades->setFixedCols(0);
  caseGrades->setGridFont(Font("Arial", 8));

  caseLines = new TableGrid(this);
  caseLines->setObjectName(QStringLiteral("caseLines"));
  caseLines->setFrameShape(QFrame::NoFrame);
  caseLines->setScrollBars(ScrollBars::Horizontal);
  caseLines->setDefaultDrawing(false);
  caseLines->setColCount(3);
  caseLines->setRowCount(1);
  caseLines->setFixedCols(2);
  caseLines->setFixedRows(0);
  caseLines->setColWidth(0, kMarkColumnWidth);
  caseLines->setGridFont(Font("Arial", 8));
  // The title column's right edge drags like the bar beside it.
  caseLines->setOptions(caseLines->options() | goColSizing);
  caseLines->setHint(QStringLiteral("Для удаления симптома из списка нажмите правую кнопку мыши"));

  for (DrawGrid* g : {caseRemedyHeads, caseGrades, caseLines}) {
    g->setTopRow(0);
    g->setLeftCol(0);
  }

  caseGrades->viewport()->installEventFilter(this);
  caseLines->viewport()->installEventFilter(this);

  auto* bar = new SplitterBar(this, this);
  bar->setObjectName(QStringLiteral("pathSplitter"));
  pathSplitter = bar;

  caseRemedyHeads->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawHeadCell(c, r, rect, s); };
  caseRemedyHeads->onMouseMove = [this](ShiftState s, int x, int y) { headMouseMoved(s, x, y); };
  caseRemedyHeads->onTopLeftChanged = [this] { headScrolled(); };
  // A head column the user sizes takes its body column along, so the grades
  // stay under their remedy's name.
  caseRemedyHeads->onUserSized = [this](bool column, int index) {
    if (column) caseGrades->setColWidth(index, caseRemedyHeads->colWidth(index));
  };
  caseLines->onUserSized = [this](bool column, int index) {
    if (!column) return;
    if (index == 2) dragSplitter(caseLines->colWidth(0) + caseLines->colWidth(1) + caseLines->colWidth(2) + 1);
    caseLines->setColWidth(0, kMarkColumnWidth);  // the mark and letter columns keep their widths
    setCaseTableFontSize(caseTableFontSize());
  };
  caseGrades->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawGradeCell(c, r, rect, s); };
  caseGrades->onTopLeftChanged = [this] { gradesScrolled(); };
  caseLines->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawLineCell(c, r, rect, s); };
  caseLines->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { caseLinesPressed(b, s, x, y); };
  caseLines->onKeyDown = [this](int& key, ShiftState s) { caseLinesKeyDown(key, s); };
  caseLines->onSelectCell = [this](int c, int r, bool& can) { caseLineSelected(c, r, can); };
  caseLines->onTopLeftChanged = [this] { caseLinesScrolled(); };
  // A line title cut at the grid's edge shows whole in a tooltip.
  caseLines->onCellHint = [this](int c, int r) {
    const CaseEngine* e = engine();
    return c == 2 && e && r < e->lineCount() ? rubricCellHint(*caseLines, c, r, e->cellText(0, r + 4)) : QString();
  };

  for (QToolButton* b : {sortByMatchesButton, sortByGradeSumButton, sortByGradientButton})
    connect(b, &QToolButton::clicked, this, [this, b] { sortLabelClicked(b); });
  connect(totalsButton, &QToolButton::clicked, this, [this] { toggleTotals(); });
  connect(lineOffButton, &QToolButton::clicked, this, [this] { lineButtonClicked(lineOffButton); });
  connect(deleteLineButton, &QToolButton::clicked, this, [this] { lineButtonClicked(deleteLineButton); });
}

void CaseTable::buildPictures() {
  lineOffButton->setIcon(icons::named(QStringLiteral("case-counted")));
  deleteLineButton->setIcon(icons::named(QStringLiteral("case-delete")));
  totalsButton->setIcon(icons::named(QStringLiteral("case-totals")));
  sortByMatchesButton->setIcon(icons::named(QStringLiteral("case-sort-matches")));
  sortByGradeSumButton->setIcon(icons::named(QStringLiteral("case-sort-grade-sum")));
  sortByGradientButton->setIcon(icons::named(QStringLiteral("case-sort-gradient")));
}

// "Выделить" goes into the edit menu before "Очистить"; without a menu the
// window still answers its shortcut.
void CaseTable::addMenuItem() {
  QObject* owner = form_ ? static_cast<QObject*>(form_) : static_cast<QObject*>(this);
  lineOffAction = new QAction(QStringLiteral("Выделить"), owner);
  lineOffAction->setObjectName(QStringLiteral("lineOffAction"));
  lineOffAction->setShortcut(QKeySequence(Qt::Key_Insert));
  connect(lineOffAction, &QAction::triggered, this, [this] { lineButtonClicked(lineOffAction); });
  if (form_ && form_->editMenu) {
    QAction* before = nullptr;
    if (form_->clearAction && form_->editMenu->actions().contains(form_->clearAction)) before = form_->clearAction;
    form_->editMenu->insertAction(before, lineOffAction);
  } else if (form_) {
    form_->addAction(lineOffAction);
  } else {
    addAction(lineOffAction);
  }
}

// ---- Layout ----

void CaseTable::layoutPanel() {
  const int w = width();
  const int h = height();
  const int below = std::max(0, h - kHeadPanelHeight);
  const int bodyLeft = pathWidth_ + kSplitterWidth;
  const int bodyWidth = std::max(0, w - bodyLeft);

  place(caseToolStrip, QRect(0, 0, w, kHeadPanelHeight));
  place(caseLines, QRect(0, kHeadPanelHeight, pathWidth_, below));
  place(pathSplitter, QRect(pathWidth_, kHeadPanelHeight, kSplitterWidth, below));
  place(caseGrades, QRect(bodyLeft, kHeadPanelHeight, bodyWidth, below));
  // The head columns stand above the body columns.
  place(caseRemedyHeads, QRect(w - bodyWidth, 0, bodyWidth, kHeadPanelHeight));

  const int left = std::max(0, w - bodyWidth);  // room left of the head grid
  caseNameLabel->setGeometry(0, 28, left, caseNameLabel->sizeHint().height());
  remedyCaption->move(kLabelLeft, 52);
  const int nameLeft = remedyCaption->x() + remedyCaption->width() + 4;
  remedyNameLabel->setGeometry(nameLeft, 52, std::max(0, left - nameLeft), remedyNameLabel->sizeHint().height());
}

void CaseTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  casePanelResized();
}

void CaseTable::casePanelResized() { layoutPanel(); }

void CaseTable::dragSplitter(int newSize) {
  newSize = std::min(newSize, width() - kSplitterWidth);
  if (newSize == pathWidth_) return;
  bool accept = true;
  pathSplitterCanResize(newSize, accept);
  if (!accept) return;
  pathWidth_ = newSize;
  pathSplitterMoved();
}

void CaseTable::pathSplitterCanResize(int& newSize, bool& accept) {
  if (newSize < kMinPathWidth) accept = false;
}

void CaseTable::pathSplitterMoved() {
  layoutPanel();
  setCaseTableFontSize(caseTableFontSize());
}

int CaseTable::caseTableFontSize() const { return caseRemedyHeads->gridFont().size; }

void CaseTable::setCaseTableFontSize(int size) {
  for (DrawGrid* g : {caseLines, caseRemedyHeads, caseGrades}) g->setFontSize(size);
  Canvas& canvas = caseGrades->canvas();
  canvas.font = caseGrades->gridFont();
  const int h = canvas.textHeight("l");
  caseLines->setDefaultRowHeight(h);
  caseGrades->setDefaultRowHeight(h);
  caseRemedyHeads->setRowHeight(1, h);
  if (!compact_) {
    caseRemedyHeads->setRowHeight(2, h);
    caseRemedyHeads->setRowHeight(3, h);
  }
  // The names take what the totals leave.
  const int client = caseRemedyHeads->clientHeight();
  caseRemedyHeads->setRowHeight(0, compact_ ? client - h - 1 : client - 3 * h - 3);

  const int w = canvas.textWidth("999");
  fitSumColumns();
  caseLines->setColWidth(1, w);
  caseLines->setColWidth(2, caseLines->clientWidth() - 1 - caseLines->colWidth(0) - w);

  caseLines->invalidate();
  caseRemedyHeads->invalidate();
  caseGrades->invalidate();
}

// ---- Counts and repainting ----

void CaseTable::fitCounts() {
  const CaseEngine* e = engine();
  const int remedies = e ? e->caseRemedyCount() : 0;
  const int lines = e ? e->lineCount() : 0;
  caseRemedyHeads->setColCount(std::max(1, remedies));
  if (caseRemedyHeads->leftCol() >= caseRemedyHeads->colCount()) caseRemedyHeads->setLeftCol(0);
  caseGrades->setColCount(std::max(1, remedies));
  caseGrades->setRowCount(std::max(1, lines));
  caseLines->setRowCount(std::max(1, lines));
}

// The remedy columns are as wide as the widest of their sums needs, so
// that neighbouring numbers never run together (three digits at least).
void CaseTable::fitSumColumns() {
  Canvas& canvas = caseGrades->canvas();
  canvas.font = caseGrades->gridFont();
  int32_t widest = 999;
  if (const CaseEngine* e = engine())
    for (int32_t p = 0; p < e->caseRemedyCount(); ++p)
      widest = std::max({widest, e->gradientSum(p), e->gradeSums()[static_cast<std::size_t>(p)]});
  const int w = canvas.textWidth(std::to_string(widest)) + (widest > 999 ? 4 : 0);
  if (w == caseGrades->defaultColWidth()) return;
  caseGrades->setDefaultColWidth(w);
  caseRemedyHeads->setDefaultColWidth(w);
}

void CaseTable::repaintCaseTable() {
  fitCounts();
  fitSumColumns();
  followCurrentLine();
  caseLines->invalidate();
  caseRemedyHeads->invalidate();
  caseGrades->invalidate();
}

void CaseTable::followCurrentLine() {
  bool canSelect = true;
  caseLineSelected(caseLines->col(), caseLines->row(), canSelect);
}

// ---- Drawing ----

void CaseTable::drawHeadCell(int col, int row, const Rect& rect, CellState) {
  fitCounts();
  const CaseEngine* e = engine();
  Canvas& canvas = caseRemedyHeads->canvas();
  canvas.brush = Canvas::Brush{row == 0 ? clGray : clAqua, BrushStyle::Solid};
  canvas.fillRect(rect);
  if (!e) return;
  if (row >= 1) {
    canvas.font.setStyle(false, false);
    canvas.font.color = clBlack;
    textCentred(canvas, rect, e->cellText(col + 1, compact_ ? 1 : row));
    return;
  }
  if (col >= e->caseRemedyCount()) return;
  // The name reads downwards, one character under the other.
  const std::string name = e->cellText(col + 1, 0);
  canvas.font.setStyle(true, false);
  canvas.font.color = clWhite;
  const int middle = rect.left + rect.width() / 2;
  int y = rect.top;
  for (char c : name) {
    if (y >= rect.bottom) break;  // the rest of a long name is out of sight
    const std::string ch(1, c);
    canvas.textOut(middle - canvas.textWidth(ch) / 2, y, ch);
    y += canvas.textHeight(ch);
  }
}

void CaseTable::drawGradeCell(int col, int row, const Rect& rect, CellState) {
  fitCounts();
  const CaseEngine* e = engine();
  Canvas& canvas = caseGrades->canvas();
  std::string grade;
  if (e && col < e->caseRemedyCount() && row < e->lineCount()) grade = e->cellText(col + 1, row + 4);
  canvas.brush = Canvas::Brush{gradeColor(grade), BrushStyle::Solid};
  canvas.fillRect(rect);
  if (grade.empty()) return;
  canvas.font.setStyle(false, false);
  canvas.font.color = caseGrades->gridFont().color;
  textCentred(canvas, rect, grade);
}

void CaseTable::drawLineCell(int col, int row, const Rect& rect, CellState state) {
  fitCounts();
  const CaseEngine* e = engine();
  const CaseLine* line = e ? e->line(row) : nullptr;
  Canvas& canvas = caseLines->canvas();
  if (col == 0) {
    canvas.brush = Canvas::Brush{clBtnFace, BrushStyle::Solid};
    canvas.fillRect(rect);
    if (line && !line->switchedOff && form_) canvas.draw(rect.left, rect.top, form_->markImages, 1);
  } else if (col == 1) {
    canvas.brush = Canvas::Brush{clBtnFace, BrushStyle::Solid};
    canvas.fillRect(rect);
    if (line) {
      canvas.font.color = clRed;
      rubricTextInCell(canvas, rect, windowLetter(line->mark));
    }
  } else {
    if (state.selected) {
      canvas.brush = Canvas::Brush{caseLines->hasFocus() ? clBlue : clInactiveCaption, BrushStyle::Solid};
      canvas.font.color = clWhite;
    } else {
      canvas.brush = Canvas::Brush{clWhite, BrushStyle::Solid};
      canvas.font.color = clWindowText;
    }
    canvas.fillRect(rect);
    if (e) rubricTextInCell(canvas, rect, e->cellText(0, row + 4));
  }
  if (state.focused || (col == 2 && row == caseLines->row())) {
    canvas.drawFocusRect(rect);
    bool canSelect = true;
    caseLineSelected(col, row, canSelect);
  }
}

// ---- Lines: select, switch, delete ----

void CaseTable::caseLineSelected(int, int row, bool&) {
  const CaseEngine* e = engine();
  const CaseLine* line = e ? e->line(row) : nullptr;
  lineOffButton->setChecked(line && !line->switchedOff);
}

// Like a mark, switching or deleting a line changes the case: it has to be
// saved again. The symptom of a deleted line shows unmarked at once in the
// window that had marked it, which repaints on the change.
void CaseTable::switchCaseLine(int line) { events_.switchLine(line); }

void CaseTable::deleteCaseLine(int line) { events_.deleteLine(line); }

void CaseTable::caseLinesPressed(MouseButton button, ShiftState, int x, int y) {
  const GridCoord cell = caseLines->mouseCoord(x, y);
  if (cell.col != 0) return;
  const CaseEngine* e = engine();
  if (!e || !e->line(cell.row)) return;
  if (button == MouseButton::Right)
    deleteCaseLine(cell.row);
  else if (button == MouseButton::Left)
    switchCaseLine(cell.row);
}

void CaseTable::caseLinesKeyDown(int& key, ShiftState) {
  if (key != kKeySpace && key != kKeyDelete) return;
  const int row = caseLines->selection().top;
  const CaseEngine* e = engine();
  if (!e || !e->line(row)) return;
  if (key == kKeySpace)
    switchCaseLine(row);
  else
    deleteCaseLine(row);
  key = kKeyNone;
}

void CaseTable::lineButtonClicked(QObject* sender) {
  const int row = caseLines->row();
  const CaseEngine* e = engine();
  if (e && e->line(row)) {
    if (sender == deleteLineButton)
      deleteCaseLine(row);
    else if (sender == lineOffButton || sender == lineOffAction)
      switchCaseLine(row);
  }
  // lineOffButton has toggled itself on the click; it shows the line's state
  // (up when no line is selected).
  followCurrentLine();
}

// ---- Sort modes and totals ----

void CaseTable::setLabelColor(QLabel* label, bool current) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, current ? QColor(255, 0, 0) : QColor(0, 0, 0));
  label->setPalette(p);
}

void CaseTable::chooseSortMode(int mode) {
  QLabel* labels[3] = {matchCountLabel, gradeSumLabel, gradientSumLabel};
  QToolButton* buttons[3] = {sortByMatchesButton, sortByGradeSumButton, sortByGradientButton};
  for (int i = 0; i < 3; ++i) {
    setLabelColor(labels[i], i == mode);
    buttons[i]->setChecked(i == mode);
  }
  events_.setSortMode(mode);
}

void CaseTable::sortLabelClicked(QObject* sender) {
  if (sender == matchCountLabel || sender == sortByMatchesButton)
    chooseSortMode(0);
  else if (sender == gradeSumLabel || sender == sortByGradeSumButton)
    chooseSortMode(1);
  else if (sender == gradientSumLabel || sender == sortByGradientButton)
    chooseSortMode(2);
}

void CaseTable::toggleTotals() {
  compact_ = !compact_;
  sortByGradeSumButton->setEnabled(!sortByGradeSumButton->isEnabled());
  sortByGradientButton->setEnabled(!sortByGradientButton->isEnabled());
  gradeSumLabel->setVisible(!compact_);
  gradientSumLabel->setVisible(!compact_);
  sortLabelClicked(matchCountLabel);
  matchCountLabel->move(kLabelLeft, compact_ ? kLabel4Top : kLabel2FullTop);
  caseRemedyHeads->setRowCount(compact_ ? 2 : 4);
  setCaseTableFontSize(caseRemedyHeads->gridFont().size);
}

bool CaseTable::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == caseGrades->viewport() || watched == caseLines->viewport()) && event->type() == QEvent::Resize)
    matchViews();
  if ((watched == matchCountLabel || watched == gradeSumLabel || watched == gradientSumLabel) &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QLabel*>(watched);
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      sortLabelClicked(watched);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Scrolling together ----

void CaseTable::gradesScrolled() {
  if (syncing_) return;
  syncing_ = true;
  caseRemedyHeads->setLeftCol(caseGrades->leftCol());
  caseLines->setTopRow(caseGrades->topRow());
  syncing_ = false;
}

void CaseTable::caseLinesScrolled() {
  if (syncing_) return;
  syncing_ = true;
  caseGrades->setTopRow(caseLines->topRow());
  syncing_ = false;
}

void CaseTable::headScrolled() {
  if (syncing_ || caseGrades->leftCol() == caseRemedyHeads->leftCol()) return;
  syncing_ = true;
  caseGrades->setLeftCol(caseRemedyHeads->leftCol());
  syncing_ = false;
}

// The body's vertical scroll bar takes room the head does not need, and the
// path grid and the body may differ in showing a horizontal one; margins
// give the views the same extent.
void CaseTable::matchViews() {
  if (matching_) return;
  matching_ = true;
  auto* head = static_cast<TableGrid*>(caseRemedyHeads);
  auto* body = static_cast<TableGrid*>(caseGrades);
  auto* path = static_cast<TableGrid*>(caseLines);
  const int bodyBarWidth = body->width() - body->margins().right() - body->viewport()->width();
  head->setMargins(std::max(0, bodyBarWidth), 0);
  const int bodyBar = body->height() - body->margins().bottom() - body->viewport()->height();
  const int pathBar = path->height() - path->margins().bottom() - path->viewport()->height();
  body->setMargins(0, std::max(0, pathBar - bodyBar));
  path->setMargins(0, std::max(0, bodyBar - pathBar));
  matching_ = false;
  // The views may now reach further: line the other grids up with the body.
  gradesScrolled();
}

void CaseTable::headMouseMoved(ShiftState, int x, int y) {
  const CaseEngine* e = engine();
  const int col = caseRemedyHeads->mouseCoord(x, y).col;
  if (e && col >= 0 && col < e->caseRemedyCount()) remedyNameLabel->setText(toQString(e->cellText(col + 1, 0)));
}
