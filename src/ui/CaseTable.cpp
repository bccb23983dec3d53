/*
 * Draws a case as a table of remedies against lines in three grids, and turns clicks, keys and
 * splitter drags into calls on the shared CaseEvents object. Changes go out through switchLine,
 * deleteLine and setSortMode; the caseChanged and sortModeChanged signals come back to
 * repaintCaseTable, which refits counts and widths and invalidates the grids. The draw handlers
 * then read the engine's text table: column 0 holds line titles, column p + 1 remedy p, row 0
 * names, rows 1 to 3 totals, row n + 4 line n. layoutPanel places the grids, and
 * setCaseTableFontSize fits rows and columns inside them, so it runs second. syncing_ and
 * matching_ keep the grids from answering each other's callbacks in a loop.
 */
#include "ui/CaseTable.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextDocument>
#include <QToolButton>

#include "analysis/caseanalysis.h"
#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "platform/qtext.h"
#include "ui/Icons.h"
#include "ui/RubricText.h"
#include "ui/CaseEvents.h"
#include "ui/CaseLineCommands.h"
#include "ui/RemedyNaming.h"
#include "ui/appvalues.h"
#include "ui/Glossing.h"

namespace {

// Height of the tool strip and of the head grid, and the top of the three widgets below them.
// setCaseTableFontSize divides it among the head rows, and the label tops below have to stay
// within it.
constexpr int kHeadPanelHeight = 136;
constexpr int kSplitterWidth = 3;
// Also the step from one tool button to the next in buildControls, so the buttons of a group
// touch.
constexpr int kButtonSize = 22;
constexpr int kMarkColumnWidth = 16;
// Label tops of the three sort labels; matchCountLabel moves down in compact mode.
constexpr int kLabel2FullTop = 80;
constexpr int kLabel3Top = 100;
constexpr int kLabel4Top = 119;
constexpr int kLabelLeft = 3;

// The colour of a grade cell of the body grid.
Color gradeColor(const std::string& grade) {
  // Grades come as text and are matched as whole strings; an empty cell or another text falls
  // through to white.
  if (grade == "1") return clYellow;
  if (grade == "2") return clLime;
  if (grade == "3") return clAqua;
  if (grade == "4") return rgbColor(255, 17, 85);
  return clWhite;
}

// Splits the spare room evenly: a 12 pixel text in a 30 pixel cell starts 9 pixels in. A text
// wider than the cell gives a negative offset and overhangs on both sides.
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
  // An empty text is measured as "l", so it is placed as if it had one line of normal height.
  at.top += (rect.height() - canvas.textHeight(text.empty() ? std::string("l") : text)) / 2;
  drawRubricText(canvas, at, false, text);
}

// Sets a child's geometry. A hidden scroll area lays out its viewport only
// when the resize event arrives, which Qt holds back until it is shown; the
// grids are measured before that, so it gets the event now.
void place(QWidget* widget, const QRect& rect) {
  // Read before setGeometry changes it; the event needs the former size, and the test below
  // compares with it.
  const QSize old = widget->size();
  widget->setGeometry(rect);
  // A visible widget gets its resize event from setGeometry itself, and an unchanged size needs
  // none.
  if (!widget->isVisible() && old != rect.size()) {
    // The event may live on the stack because sendEvent delivers it before returning; postEvent
    // would need one on the heap.
    QResizeEvent event(rect.size(), old);
    QCoreApplication::sendEvent(widget, &event);
  }
}

// The parent owns the button. Without a focus policy a click leaves the keyboard focus in the path
// grid, so Space and Delete keep working there and the selected line keeps its focused colour.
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
  // The owner is passed apart from the Qt parent because the bar reads its private pathWidth_ and
  // calls dragSplitter.
  SplitterBar(CaseTable* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setCursor(Qt::SplitHCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // Global coordinates, since the bar itself moves under the mouse during the drag and local
    // ones would shift with it.
    startX_ = event->globalPosition().toPoint().x();
    startWidth_ = owner_->pathWidth_;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The width is reckoned from the start of the drag, not from the last move, so refused widths
    // add no drift. Pressed at x 500 with a width of 300, a move to 540 asks for 340.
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
  // Makes the protected viewport margins of the scroll area readable for matchViews, which has to
  // subtract them.
  QMargins margins() const { return viewportMargins(); }
  void setMargins(int right, int bottom) {
    // Setting margins lays the viewport out again and can raise another resize event, so equal
    // margins are left alone.
    if (viewportMargins() != QMargins(0, 0, right, bottom)) setViewportMargins(0, 0, right, bottom);
  }
};

CaseTable::CaseTable(CaseEvents& events, const ImageList& markImages, QWidget* parent)
    : QWidget(parent), events_(events), markImages_(markImages) {
  setObjectName(QStringLiteral("CaseTable"));
  // The controls come first: the two calls after it, and the layout below, use the widgets made
  // here.
  buildControls();
  buildPictures();
  addMenuItem();

  // Lay out at the panel's default size until the window gives it its own.
  QSize start = parent ? parent->size() : QSize();
  // A parent not yet laid out can report a very small size. At 757 pixels the body gets 757 - 300
  // - 3 = 454 of them.
  if (start.width() < 400 || start.height() < 200) start = QSize(757, 200);
  resize(start);
  // Called directly because the resize event of a hidden widget is held back until it is shown,
  // while toggleTotals below measures the grids.
  layoutPanel();

  // Start-up state: compact, reached by the toggle from full mode.
  caseRemedyHeads_->setRowHeight(0, 70);
  caseLines_->setColWidth(2, 1500);
  // toggleTotals flips this flag, so it must start false for the panel to end compact. The same
  // call selects the sort by matches and fits the rows and columns.
  compact_ = false;
  toggleTotals();
  // toggleTotals inverts isEnabled, which also reads false under a disabled parent. Setting both
  // buttons here fixes the state that later toggles start from: disabled while compact.
  sortByGradeSumButton_->setEnabled(false);
  sortByGradientButton_->setEnabled(false);

  // Connected last, so that the setSortMode call made through toggleTotals above causes no repaint
  // during construction.
  connect(&events_, &CaseEvents::caseChanged, this, &CaseTable::repaintCaseTable);
  connect(&events_, &CaseEvents::sortModeChanged, this, &CaseTable::repaintCaseTable);
}

CaseTable::~CaseTable() = default;

// Searches by type at any depth below the form; a null form or one without a table gives null.
CaseTable* CaseTable::of(const QObject* form) {
  return form ? form->findChild<CaseTable*>(QString(), Qt::FindChildrenRecursively) : nullptr;
}

// Asked for anew at each use instead of being kept in a field, in line with the panel holding no
// state of the case.
const CaseEngine* CaseTable::engine() const { return &events_.engine(); }

// Makes the widgets before the callbacks that use them. The later code relies on this order:
// lineCommands_ needs caseLines_, and the three grids must be TableGrid objects because matchViews
// casts them back to that type.
void CaseTable::buildControls() {
  caseToolStrip_ = new QWidget(this);
  caseToolStrip_->setObjectName(QStringLiteral("caseToolStrip"));

  lineOffButton_ = makeButton(caseToolStrip_, "lineOffButton",
                           QStringLiteral("Снять/устанавить пометку с выделенной строки, после чего та не "
                                          "учитывается в рассчетах"),
                           true);
  deleteLineButton_ = makeButton(caseToolStrip_, "deleteLineButton",
                          QStringLiteral("Удалить выбранную строку симптома из данного случая"), false);
  totalsButton_ = makeButton(caseToolStrip_, "totalsButton",
                              QStringLiteral("Показать/отключить суммарные показатели препарата"), false);
  sortByMatchesButton_ = makeButton(caseToolStrip_, "sortByMatchesButton",
                           QStringLiteral("Сортировка препаратов по качественному признаку"), true);
  sortByGradeSumButton_ = makeButton(caseToolStrip_, "sortByGradeSumButton", QStringLiteral("Сортировка препаратов по сумме"), true);
  sortByGradientButton_ =
      makeButton(caseToolStrip_, "sortByGradientButton", QStringLiteral("Сортировка препаратов по градиентной сумме"), true);
  // The first group lands at x 3, 25 and 47; the gap of 8 then puts the sort buttons at 77, 99 and
  // 121.
  int x = kLabelLeft;
  for (QToolButton* b : {lineOffButton_, deleteLineButton_, totalsButton_}) {
    b->move(x, 2);
    x += kButtonSize;
  }
  x += 8;
  for (QToolButton* b : {sortByMatchesButton_, sortByGradeSumButton_, sortByGradientButton_}) {
    b->move(x, 2);
    x += kButtonSize;
  }

  matchCountLabel_ = makeLabel(caseToolStrip_, "matchCountLabel", QStringLiteral("Количество совпадений"));
  gradeSumLabel_ = makeLabel(caseToolStrip_, "gradeSumLabel", QStringLiteral("Сумма"));
  gradientSumLabel_ = makeLabel(caseToolStrip_, "gradientSumLabel", QStringLiteral("Градиентная сумма"));
  for (QLabel* l : {matchCountLabel_, gradeSumLabel_, gradientSumLabel_}) {
    // Shrinks the label to its text, so that the area eventFilter accepts as a click is the text
    // and not an arbitrary default size.
    l->adjustSize();
    // A QLabel has no clicked signal; eventFilter turns a mouse release on it into a sort choice.
    l->installEventFilter(this);
  }
  matchCountLabel_->move(kLabelLeft, kLabel2FullTop);
  gradeSumLabel_->move(kLabelLeft, kLabel3Top);
  gradientSumLabel_->move(kLabelLeft, kLabel4Top);

  caseNameLabel_ = makeLabel(caseToolStrip_, "caseNameLabel", toQString(defaultCaseName));
  caseNameLabel_->setAlignment(Qt::AlignCenter);
  remedyCaption_ = makeLabel(caseToolStrip_, "remedyCaption", QStringLiteral("Препарат:"));
  // layoutPanel places the remedy's name by this label's width, so the width must be settled here.
  remedyCaption_->adjustSize();
  remedyNameLabel_ = makeLabel(caseToolStrip_, "remedyNameLabel", QString());
  QFont bold = remedyNameLabel_->font();
  bold.setBold(true);
  remedyNameLabel_->setFont(bold);

  caseRemedyHeads_ = new TableGrid(caseToolStrip_);
  caseRemedyHeads_->setObjectName(QStringLiteral("caseRemedyHeads"));
  caseRemedyHeads_->setFrameShape(QFrame::NoFrame);
  // The head has no bars of its own: it follows the body through gradesScrolled, and matchViews
  // gives it the width the body's vertical bar leaves.
  caseRemedyHeads_->setScrollBars(ScrollBars::None);
  caseRemedyHeads_->setTabStop(false);
  caseRemedyHeads_->setOptions(kDefaultGridOptions | goRowSizing | goColSizing);
  // The compact form: names and one row of totals. toggleTotals changes this to four rows and
  // back.
  caseRemedyHeads_->setRowCount(2);
  caseRemedyHeads_->setColCount(1);
  caseRemedyHeads_->setFixedRows(0);
  caseRemedyHeads_->setFixedCols(0);
  caseRemedyHeads_->setGridFont(Font("Times New Roman", 8));

  caseGrades_ = new TableGrid(this);
  caseGrades_->setObjectName(QStringLiteral("caseGrades"));
  caseGrades_->setFrameShape(QFrame::NoFrame);
  caseGrades_->setTabStop(false);
  caseGrades_->setRowCount(1);
  caseGrades_->setColCount(1);
  caseGrades_->setFixedRows(0);
  caseGrades_->setFixedCols(0);
  caseGrades_->setGridFont(Font("Arial", 8));

  caseLines_ = new TableGrid(this);
  caseLines_->setObjectName(QStringLiteral("caseLines"));
  caseLines_->setFrameShape(QFrame::NoFrame);
  // No vertical bar here, since the rows follow the body. matchViews evens out the height that the
  // horizontal bar takes.
  caseLines_->setScrollBars(ScrollBars::Horizontal);
  caseLines_->setDefaultDrawing(false);
  // Column 0 is the mark, 1 the letter and 2 the title; drawLineCell and caseLinesPressed depend
  // on these numbers.
  caseLines_->setColCount(3);
  caseLines_->setRowCount(1);
  caseLines_->setFixedCols(2);
  caseLines_->setFixedRows(0);
  caseLines_->setColWidth(0, kMarkColumnWidth);
  caseLines_->setGridFont(Font("Arial", 8));
  // The title column's right edge drags like the bar beside it.
  caseLines_->setOptions(caseLines_->options() | goColSizing);
  caseLines_->setHint(QStringLiteral("Для удаления симптома из списка нажмите правую кнопку мыши"));

  for (DrawGrid* g : {caseRemedyHeads_, caseGrades_, caseLines_}) {
    g->setTopRow(0);
    g->setLeftCol(0);
  }

  // A viewport changes size when a scroll bar comes or goes even if its grid does not, so
  // matchViews is driven from the viewports.
  caseGrades_->viewport()->installEventFilter(this);
  caseLines_->viewport()->installEventFilter(this);

  auto* bar = new SplitterBar(this, this);
  bar->setObjectName(QStringLiteral("pathSplitter"));
  pathSplitter_ = bar;

  caseRemedyHeads_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawHeadCell(c, r, rect, s); };
  caseRemedyHeads_->onMouseMove = [this](ShiftState s, int x, int y) { headMouseMoved(s, x, y); };
  caseRemedyHeads_->onTopLeftChanged = [this] { headScrolled(); };
  // A head column the user sizes takes its body column along, so the grades
  // stay under their remedy's name.
  caseRemedyHeads_->onUserSized = [this](bool column, int index) {
    if (column) caseGrades_->setColWidth(index, caseRemedyHeads_->colWidth(index));
  };
  caseLines_->onUserSized = [this](bool column, int index) {
    if (!column) return;
    // Turns the title's new width into a path grid width, the reverse of the sum in
    // setCaseTableFontSize. With columns of 16, 25 and 300 this asks for 342, and there 342 - 1 -
    // 16 - 25 gives 300 again.
    if (index == 2) dragSplitter(caseLines_->colWidth(0) + caseLines_->colWidth(1) + caseLines_->colWidth(2) + 1);
    caseLines_->setColWidth(0, kMarkColumnWidth);  // the mark and letter columns keep their widths
    // Restores the letter column, and the title column too when dragSplitter has refused the width
    // or found it unchanged.
    setCaseTableFontSize(caseTableFontSize());
  };
  caseGrades_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawGradeCell(c, r, rect, s); };
  caseGrades_->onTopLeftChanged = [this] { gradesScrolled(); };
  caseLines_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawLineCell(c, r, rect, s); };
  caseLines_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { caseLinesPressed(b, s, x, y); };
  caseLines_->onKeyDown = [this](int& key, ShiftState s) { caseLinesKeyDown(key, s); };
  caseLines_->onSelectCell = [this](int c, int r, bool& can) { caseLineSelected(c, r, can); };
  caseLines_->onTopLeftChanged = [this] { caseLinesScrolled(); };
  // A line title cut at the grid's edge shows whole in a tooltip, and a
  // line's weight and states say in words what they do.
  caseLines_->onCellHint = [this](int c, int r) {
    const CaseEngine* e = engine();
    const CaseLine* line = e ? e->line(r) : nullptr;
    // Columns other than the title, and the blank row of an empty case, get no tooltip.
    if (c != 2 || !line) return QString();
    // Rich text, so that a long hint wraps.
    const QString hint = glossing::glossedCellHint(*caseLines_, c, r, e->cellText(0, r + 4));
    const QString marks = CaseLineCommands::marksToolTip(*line);
    return marks.isEmpty() ? hint : hint + Qt::convertFromPlainText(marks, Qt::WhiteSpaceNormal);
  };
  // A remedy's full name over its column.
  caseRemedyHeads_->onCellHint = [this](int c, int r) {
    const CaseEngine* e = engine();
    return e && r >= 0 && c < e->caseRemedyCount() ? remedynaming::toolTip(e->cellText(c + 1, 0)) : QString();
  };
  // The row is handed over as a function, so the commands act on the line selected when they run,
  // not on the one selected now.
  lineCommands_ = new CaseLineCommands(events_, caseLines_, [this] { return caseLines_->row(); }, this);

  for (QToolButton* b : {sortByMatchesButton_, sortByGradeSumButton_, sortByGradientButton_})
    connect(b, &QToolButton::clicked, this, [this, b] { sortLabelClicked(b); });
  connect(totalsButton_, &QToolButton::clicked, this, [this] { toggleTotals(); });
  connect(lineOffButton_, &QToolButton::clicked, this, [this] { lineButtonClicked(lineOffButton_); });
  connect(deleteLineButton_, &QToolButton::clicked, this, [this] { lineButtonClicked(deleteLineButton_); });
}

void CaseTable::buildPictures() {
  lineOffButton_->setIcon(icons::named(QStringLiteral("case-counted")));
  deleteLineButton_->setIcon(icons::named(QStringLiteral("case-delete")));
  totalsButton_->setIcon(icons::named(QStringLiteral("case-totals")));
  sortByMatchesButton_->setIcon(icons::named(QStringLiteral("case-sort-matches")));
  sortByGradeSumButton_->setIcon(icons::named(QStringLiteral("case-sort-grade-sum")));
  sortByGradientButton_->setIcon(icons::named(QStringLiteral("case-sort-gradient")));
}

// "Выделить": the main window places it in its edit menu, by its name.
void CaseTable::addMenuItem() {
  lineOffAction_ = new QAction(QStringLiteral("Выделить"), this);
  lineOffAction_->setObjectName(QStringLiteral("lineOffAction"));
  lineOffAction_->setShortcut(QKeySequence(Qt::Key_Insert));
  // The action passes itself as the sender, by which lineButtonClicked tells a switch from a
  // deletion.
  connect(lineOffAction_, &QAction::triggered, this, [this] { lineButtonClicked(lineOffAction_); });
}

void CaseTable::setCaseName(const QString& name) { caseNameLabel_->setText(name); }

QString CaseTable::caseName() const { return caseNameLabel_->text(); }

// ---- Layout ----

void CaseTable::layoutPanel() {
  const int w = width();
  const int h = height();
  // With a panel of 1000 by 500 and a path grid of 300, the lower widgets are 364 high, the body
  // starts at x 303 and is 697 wide. A panel too small for this gives widths and heights of 0
  // instead of negative ones.
  const int below = std::max(0, h - kHeadPanelHeight);
  const int bodyLeft = pathWidth_ + kSplitterWidth;
  const int bodyWidth = std::max(0, w - bodyLeft);

  place(caseToolStrip_, QRect(0, 0, w, kHeadPanelHeight));
  place(caseLines_, QRect(0, kHeadPanelHeight, pathWidth_, below));
  place(pathSplitter_, QRect(pathWidth_, kHeadPanelHeight, kSplitterWidth, below));
  place(caseGrades_, QRect(bodyLeft, kHeadPanelHeight, bodyWidth, below));
  // The head columns stand above the body columns.
  place(caseRemedyHeads_, QRect(w - bodyWidth, 0, bodyWidth, kHeadPanelHeight));

  const int left = std::max(0, w - bodyWidth);  // room left of the head grid
  caseNameLabel_->setGeometry(0, 28, left, caseNameLabel_->sizeHint().height());
  remedyCaption_->move(kLabelLeft, 52);
  const int nameLeft = remedyCaption_->x() + remedyCaption_->width() + 4;
  remedyNameLabel_->setGeometry(nameLeft, 52, std::max(0, left - nameLeft), remedyNameLabel_->sizeHint().height());
}

void CaseTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  casePanelResized();
}

// Placing the widgets is enough here: the path grid keeps pathWidth_ and the head keeps its fixed
// height, so the rows and columns fitted inside them still hold.
void CaseTable::casePanelResized() { layoutPanel(); }

void CaseTable::dragSplitter(int newSize) {
  // Keeps the bar inside the panel. In a panel narrower than the minimum plus the bar the result
  // falls below kMinPathWidth and is refused, so the width stays as it was.
  newSize = std::min(newSize, width() - kSplitterWidth);
  if (newSize == pathWidth_) return;
  bool accept = true;
  pathSplitterCanResize(newSize, accept);
  if (!accept) return;
  pathWidth_ = newSize;
  pathSplitterMoved();
}

void CaseTable::pathSplitterCanResize(int& newSize, bool& accept) {
  // Refuses a narrower width outright instead of clamping it, so a fast drag past the limit leaves
  // the bar at the last accepted place.
  if (newSize < kMinPathWidth) accept = false;
}

void CaseTable::pathSplitterMoved() {
  // The layout goes first, because the title column is then computed from the path grid's new
  // client width.
  layoutPanel();
  setCaseTableFontSize(caseTableFontSize());
}

int CaseTable::caseTableFontSize() const { return caseRemedyHeads_->gridFont().size; }

// Fits the rows and columns of the three grids to the font. The row count of the head must already
// match compact_, since rows 2 and 3 are touched in full mode.
void CaseTable::setCaseTableFontSize(int size) {
  for (DrawGrid* g : {caseLines_, caseRemedyHeads_, caseGrades_}) g->setFontSize(size);
  Canvas& canvas = caseGrades_->canvas();
  // textHeight and textWidth measure with the canvas's current font, which may be left over from
  // an earlier drawing.
  canvas.font = caseGrades_->gridFont();
  const int h = canvas.textHeight("l");
  // The path grid and the body take the same row height, without which a line's title would not
  // stand beside its grades.
  caseLines_->setDefaultRowHeight(h);
  caseGrades_->setDefaultRowHeight(h);
  caseRemedyHeads_->setRowHeight(1, h);
  if (!compact_) {
    caseRemedyHeads_->setRowHeight(2, h);
    caseRemedyHeads_->setRowHeight(3, h);
  }
  // The names take what the totals leave.
  const int client = caseRemedyHeads_->clientHeight();
  // The subtracted 1 or 3 are the pixels between the rows. With a client height of 136 and h 13
  // the name row gets 122 in compact mode (122 + 1 + 13) and 94 in full mode (94 + 3 + 39).
  caseRemedyHeads_->setRowHeight(0, compact_ ? client - h - 1 : client - 3 * h - 3);

  const int w = canvas.textWidth("999");
  fitSumColumns();
  caseLines_->setColWidth(1, w);
  // The title takes what the mark and letter columns leave, so column 1 must be set from the same
  // w.
  caseLines_->setColWidth(2, caseLines_->clientWidth() - 1 - caseLines_->colWidth(0) - w);

  caseLines_->invalidate();
  caseRemedyHeads_->invalidate();
  caseGrades_->invalidate();
}

// ---- Counts and repainting ----

void CaseTable::fitCounts() {
  const CaseEngine* e = engine();
  const int remedies = e ? e->caseRemedyCount() : 0;
  const int lines = e ? e->lineCount() : 0;
  // An empty case still keeps one column and one row; the draw handlers test the engine's counts
  // and leave that cell blank.
  caseRemedyHeads_->setColCount(std::max(1, remedies));
  // After a change to a smaller case the first visible column may no longer exist; the view then
  // goes back to the start.
  if (caseRemedyHeads_->leftCol() >= caseRemedyHeads_->colCount()) caseRemedyHeads_->setLeftCol(0);
  caseGrades_->setColCount(std::max(1, remedies));
  caseGrades_->setRowCount(std::max(1, lines));
  caseLines_->setRowCount(std::max(1, lines));
}

// The remedy columns are as wide as the widest of their sums needs, three
// digits at least, and a gap more, so that neighbouring numbers never run
// together.
namespace {
constexpr int kSumGap = 4;  // pixels between the numbers of neighbouring columns
}  // namespace

void CaseTable::fitSumColumns() {
  Canvas& canvas = caseGrades_->canvas();
  canvas.font = caseGrades_->gridFont();
  // The starting value reserves three digits. It is int32_t because the braced list of std::max
  // needs a single type: a sum of 1250 widens the columns to the width of "1250" plus the gap.
  int32_t widest = 999;
  if (const CaseEngine* e = engine())
    for (int32_t p = 0; p < e->caseRemedyCount(); ++p)
      widest = std::max({widest, e->gradientSum(p), e->gradeSums()[static_cast<std::size_t>(p)]});
  const int w = canvas.textWidth(std::to_string(widest)) + kSumGap;
  // Without a change the default widths are not set again, so this call leaves columns the user
  // has sized as they are.
  if (w == caseGrades_->defaultColWidth()) return;
  caseGrades_->setDefaultColWidth(w);
  caseRemedyHeads_->setDefaultColWidth(w);
}

void CaseTable::repaintCaseTable() {
  // Counts come first, so that the selected row and the cells drawn later belong to the changed
  // case.
  fitCounts();
  fitSumColumns();
  followCurrentLine();
  caseLines_->invalidate();
  caseRemedyHeads_->invalidate();
  caseGrades_->invalidate();
}

void CaseTable::followCurrentLine() {
  // A dummy for the reference parameter; caseLineSelected does not write to it.
  bool canSelect = true;
  caseLineSelected(caseLines_->col(), caseLines_->row(), canSelect);
}

// ---- Drawing ----

void CaseTable::drawHeadCell(int col, int row, const Rect& rect, CellState) {
  // Brings the counts up to date even when the case has changed without a signal having reached
  // the panel.
  fitCounts();
  const CaseEngine* e = engine();
  Canvas& canvas = caseRemedyHeads_->canvas();
  canvas.brush = Canvas::Brush{row == 0 ? clGray : clAqua, BrushStyle::Solid};
  canvas.fillRect(rect);
  if (!e) return;
  if (row >= 1) {
    canvas.font.setStyle(false, false);
    canvas.font.color = clBlack;
    // Column + 1 skips the line titles in the engine's column 0.
    textCentred(canvas, rect, e->cellText(col + 1, compact_ ? 1 : row));
    return;
  }
  // Reached by the single column kept for a case without remedies.
  if (col >= e->caseRemedyCount()) return;
  // The name reads downwards, one character under the other.
  const std::string name = e->cellText(col + 1, 0);
  canvas.font.setStyle(true, false);
  canvas.font.color = clWhite;
  const int middle = rect.left + rect.width() / 2;
  int y = rect.top;
  for (char c : name) {
    // In a row 122 pixels high with letters of 13, ten letters start at offsets 0 to 117; the
    // eleventh would start at 130 and ends the loop.
    if (y >= rect.bottom) break;  // the rest of a long name is out of sight
    const std::string ch(1, c);
    canvas.textOut(middle - canvas.textWidth(ch) / 2, y, ch);
    y += canvas.textHeight(ch);
  }
}

void CaseTable::drawGradeCell(int col, int row, const Rect& rect, CellState) {
  fitCounts();
  const CaseEngine* e = engine();
  Canvas& canvas = caseGrades_->canvas();
  std::string grade;
  // The grade stays empty for the placeholder cell of an empty case, which is then painted white
  // and left without text. Lines start at row 4 of the engine's table, below the name and the
  // three totals.
  if (e && col < e->caseRemedyCount() && row < e->lineCount()) grade = e->cellText(col + 1, row + 4);
  canvas.brush = Canvas::Brush{gradeColor(grade), BrushStyle::Solid};
  canvas.fillRect(rect);
  if (grade.empty()) return;
  canvas.font.setStyle(false, false);
  canvas.font.color = caseGrades_->gridFont().color;
  textCentred(canvas, rect, grade);
}

void CaseTable::drawLineCell(int col, int row, const Rect& rect, CellState state) {
  fitCounts();
  const CaseEngine* e = engine();
  const CaseLine* line = e ? e->line(row) : nullptr;
  Canvas& canvas = caseLines_->canvas();
  if (col == 0) {
    canvas.brush = Canvas::Brush{clBtnFace, BrushStyle::Solid};
    canvas.fillRect(rect);
    // The tick stands for a counted line, so a line that is switched off shows an empty mark cell.
    if (line && !line->switchedOff) canvas.draw(rect.left, rect.top, markImages_, 1);
  } else if (col == 1) {
    canvas.brush = Canvas::Brush{clBtnFace, BrushStyle::Solid};
    canvas.fillRect(rect);
    if (line) {
      canvas.font.color = clRed;
      rubricTextInCell(canvas, rect, windowLetter(line->mark));
    }
  } else {
    if (state.selected) {
      // The selection stays visible without keyboard focus, in the inactive colour.
      canvas.brush = Canvas::Brush{caseLines_->hasFocus() ? clBlue : clInactiveCaption, BrushStyle::Solid};
      canvas.font.color = clWhite;
    } else {
      canvas.brush = Canvas::Brush{clWhite, BrushStyle::Solid};
      canvas.font.color = clWindowText;
    }
    canvas.fillRect(rect);
    // A weighted or eliminative line shows its marks before the title; an
    // eliminative line's title is dark red as well.
    Rect titleRect = rect;
    if (line && canvas.painter()) {
      const int used = CaseLineCommands::drawMarks(*canvas.painter(), QRect(rect.left, rect.top, rect.width(), rect.height()),
                                                   *line, state.selected);
      // The title starts 2 pixels after the marks: marks 14 wide move it 16 to the right. Without
      // marks it keeps the full cell.
      if (used > 0) titleRect.left += used + 2;
      // Not on a selected line, where the text has to stay white on the dark background.
      if (line->eliminative && !state.selected) canvas.font.color = rgbColor(160, 0, 0);
    }
    if (e) rubricTextInCell(canvas, titleRect, e->cellText(0, row + 4));
  }
  // The current line's title keeps its focus frame even when the grid has lost the focus. Drawing
  // it also brings lineOffButton and the line commands up to date.
  if (state.focused || (col == 2 && row == caseLines_->row())) {
    canvas.drawFocusRect(rect);
    bool canSelect = true;
    caseLineSelected(col, row, canSelect);
  }
}

// ---- Lines: select, switch, delete ----

void CaseTable::caseLineSelected(int, int row, bool&) {
  const CaseEngine* e = engine();
  const CaseLine* line = e ? e->line(row) : nullptr;
  // Down means counted. A row without a line leaves the button up.
  lineOffButton_->setChecked(line && !line->switchedOff);
  // onSelectCell is connected in buildControls before lineCommands_ exists, hence the test.
  if (lineCommands_) lineCommands_->followLine();
}

QMenu* CaseTable::lineMenu() {
  // Made at the first request and reused afterwards, so repeated menus do not add further actions.
  if (!deleteLineAction_) {
    deleteLineAction_ = new QAction(QStringLiteral("Удалить строку"), this);
    deleteLineAction_->setObjectName(QStringLiteral("deleteLineAction"));
    deleteLineAction_->setShortcut(QKeySequence(Qt::Key_Delete));
    deleteLineAction_->setShortcutVisibleInContextMenu(true);
    // The key itself is the grid's (Delete); the item only shows it.
    deleteLineAction_->setShortcutContext(Qt::WidgetShortcut);
    // Passes the delete button as the sender, so the menu item takes the same branch of
    // lineButtonClicked as the button.
    connect(deleteLineAction_, &QAction::triggered, this, [this] { lineButtonClicked(deleteLineButton_); });
  }
  return lineCommands_->menu({lineOffAction_, deleteLineAction_});
}

// Like a mark, switching or deleting a line changes the case: it has to be
// saved again. The symptom of a deleted line shows unmarked at once in the
// window that had marked it, which repaints on the change.
void CaseTable::switchCaseLine(int line) { events_.switchLine(line); }

void CaseTable::deleteCaseLine(int line) { events_.deleteLine(line); }

void CaseTable::caseLinesPressed(MouseButton button, ShiftState, int x, int y) {
  const GridCoord cell = caseLines_->mouseCoord(x, y);
  const CaseEngine* e = engine();
  // Ends presses on a row that holds no line, such as the blank row of an empty case.
  if (!e || !e->line(cell.row)) return;
  if (cell.col != 0) {
    // The right button on a line's letter or title: the line's menu.
    if (button == MouseButton::Right) {
      // The menu's items act on the grid's current row and not on the clicked one, so the row must
      // be selected before the menu opens.
      caseLines_->setRow(cell.row);
      lineMenu()->popup(caseLines_->viewport()->mapToGlobal(QPoint(x, y)));
    }
    return;
  }
  // In the mark column the right button deletes at once and the left one switches. Both use the
  // clicked row and leave the selection to the grid.
  if (button == MouseButton::Right)
    deleteCaseLine(cell.row);
  else if (button == MouseButton::Left)
    switchCaseLine(cell.row);
}

void CaseTable::caseLinesKeyDown(int& key, ShiftState) {
  if (key != kKeySpace && key != kKeyDelete) return;
  const int row = caseLines_->selection().top;
  const CaseEngine* e = engine();
  // Without a line the key is left as it is, so the grid still gets it.
  if (!e || !e->line(row)) return;
  if (key == kKeySpace)
    switchCaseLine(row);
  else
    deleteCaseLine(row);
  // Marks the key as used, so that the grid does not handle it a second time.
  key = kKeyNone;
}

void CaseTable::lineButtonClicked(QObject* sender) {
  const int row = caseLines_->row();
  const CaseEngine* e = engine();
  // With no line under the current row nothing is sent, but the button still has to be reset
  // below.
  if (e && e->line(row)) {
    if (sender == deleteLineButton_)
      deleteCaseLine(row);
    else if (sender == lineOffButton_ || sender == lineOffAction_)
      switchCaseLine(row);
  }
  // lineOffButton has toggled itself on the click; it shows the line's state
  // (up when no line is selected).
  followCurrentLine();
}

// ---- Sort modes and totals ----

void CaseTable::setLabelColor(QLabel* label, bool current) {
  // Works on a copy of the palette and changes one colour, so the label's other colours stay.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, current ? QColor(255, 0, 0) : QColor(0, 0, 0));
  label->setPalette(p);
}

void CaseTable::chooseSortMode(SortMode mode) {
  // Both arrays are in the order of the SortMode values 0, 1 and 2, because the index is compared
  // with the mode. Mode 1 turns gradeSumLabel red and sets sortByGradeSumButton down.
  QLabel* labels[3] = {matchCountLabel_, gradeSumLabel_, gradientSumLabel_};
  QToolButton* buttons[3] = {sortByMatchesButton_, sortByGradeSumButton_, sortByGradientButton_};
  for (int i = 0; i < 3; ++i) {
    setLabelColor(labels[i], i == mode);
    // The buttons toggle themselves when clicked; this puts the chosen one down again if it was
    // already active. setChecked does not emit clicked, so there is no recursion.
    buttons[i]->setChecked(i == mode);
  }
  events_.setSortMode(mode);
}

void CaseTable::sortLabelClicked(QObject* sender) {
  // A label and its button count as the same choice; another sender changes nothing.
  if (sender == matchCountLabel_ || sender == sortByMatchesButton_)
    chooseSortMode(kSortByMatches);
  else if (sender == gradeSumLabel_ || sender == sortByGradeSumButton_)
    chooseSortMode(kSortByGradeSum);
  else if (sender == gradientSumLabel_ || sender == sortByGradientButton_)
    chooseSortMode(kSortByGradientSum);
}

void CaseTable::toggleTotals() {
  compact_ = !compact_;
  // Flips the button's own state and not the one implied by compact_, so the two must agree
  // beforehand, as the constructor arranges.
  sortByGradeSumButton_->setEnabled(!sortByGradeSumButton_->isEnabled());
  sortByGradientButton_->setEnabled(!sortByGradientButton_->isEnabled());
  gradeSumLabel_->setVisible(!compact_);
  gradientSumLabel_->setVisible(!compact_);
  // Each toggle returns to the sort by matches, so that compact mode is not left sorted by a sum
  // whose row and label are hidden.
  sortLabelClicked(matchCountLabel_);
  // In compact mode the label goes down beside the single totals row at the bottom; in full mode
  // it stands above the other two.
  matchCountLabel_->move(kLabelLeft, compact_ ? kLabel4Top : kLabel2FullTop);
  // Must precede the font call, which sets the heights of rows 2 and 3 in full mode and gives the
  // names the remaining height.
  caseRemedyHeads_->setRowCount(compact_ ? 2 : 4);
  setCaseTableFontSize(caseRemedyHeads_->gridFont().size);
}

bool CaseTable::eventFilter(QObject* watched, QEvent* event) {
  // The resize is not consumed: it goes on to the base class, and the viewport still handles it.
  if ((watched == caseGrades_->viewport() || watched == caseLines_->viewport()) && event->type() == QEvent::Resize)
    matchViews();
  if ((watched == matchCountLabel_ || watched == gradeSumLabel_ || watched == gradientSumLabel_) &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QLabel*>(watched);
    // Works like a button: releasing the mouse after sliding off the label chooses nothing.
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      sortLabelClicked(watched);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Scrolling together ----

void CaseTable::gradesScrolled() {
  // Setting the other grids' positions calls their scroll handlers, which would set this one
  // again; the flag makes those calls return at once.
  if (syncing_) return;
  syncing_ = true;
  caseRemedyHeads_->setLeftCol(caseGrades_->leftCol());
  caseLines_->setTopRow(caseGrades_->topRow());
  syncing_ = false;
}

void CaseTable::caseLinesScrolled() {
  if (syncing_) return;
  syncing_ = true;
  // The head needs nothing here, because it has no rows that scroll with the lines.
  caseGrades_->setTopRow(caseLines_->topRow());
  syncing_ = false;
}

void CaseTable::headScrolled() {
  // Equal positions end here, which leaves the body untouched when the head has merely caught up
  // with it.
  if (syncing_ || caseGrades_->leftCol() == caseRemedyHeads_->leftCol()) return;
  syncing_ = true;
  caseGrades_->setLeftCol(caseRemedyHeads_->leftCol());
  syncing_ = false;
}

// The body's vertical scroll bar takes room the head does not need, and the
// path grid and the body may differ in showing a horizontal one; margins
// give the views the same extent.
void CaseTable::matchViews() {
  // setMargins resizes the viewports, and eventFilter then calls this method again while it is
  // still working.
  if (matching_) return;
  matching_ = true;
  auto* head = static_cast<TableGrid*>(caseRemedyHeads_);
  auto* body = static_cast<TableGrid*>(caseGrades_);
  auto* path = static_cast<TableGrid*>(caseLines_);
  // What is neither viewport nor margin is the scroll bar. The margin must be subtracted, or one
  // set in an earlier pass would count as a bar: 454 - 0 - 437 gives a bar of 17.
  const int bodyBarWidth = body->width() - body->margins().right() - body->viewport()->width();
  head->setMargins(std::max(0, bodyBarWidth), 0);
  const int bodyBar = body->height() - body->margins().bottom() - body->viewport()->height();
  const int pathBar = path->height() - path->margins().bottom() - path->viewport()->height();
  // The view without a bar gets the difference: a path bar of 17 and no body bar give the body a
  // margin of 17 and the path grid 0. Equal bars clear both margins.
  body->setMargins(0, std::max(0, pathBar - bodyBar));
  path->setMargins(0, std::max(0, bodyBar - pathBar));
  matching_ = false;
  // The views may now reach further: line the other grids up with the body.
  gradesScrolled();
}

void CaseTable::headMouseMoved(ShiftState, int x, int y) {
  const CaseEngine* e = engine();
  const int col = caseRemedyHeads_->mouseCoord(x, y).col;
  // Beside the remedies the label is left alone, so it goes on showing the last remedy pointed at.
  if (!e || col < 0 || col >= e->caseRemedyCount()) return;
  // The abbreviation, and the full name beside it when it is known.
  const std::string name = e->cellText(col + 1, 0);
  const QString full = remedynaming::fullName(name);
  remedyNameLabel_->setText(toQString(name) + (full.isEmpty() ? QString() : QStringLiteral(" — ") + full));
}
