#include "ui/CaseTable.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>

#include "analysis/eqs.h"
#include "model/model.h"
#include "platform/qtext.h"
#include "ui/RubricText.h"
#include "ui/Start.h"
#include "ui/cross/KrForm.h"
#include "ui/forms.h"

namespace {

constexpr int kHeadPanelHeight = 136;
constexpr int kSplitterWidth = 3;
constexpr int kButtonSize = 22;
constexpr int kMarkColumnWidth = 16;
// Label tops of the three sort labels; Label2 moves down in compact mode.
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

// The letter of the window that put a line into the case; the main window's
// own lines have none.
std::string markLetter(int32_t mark) {
  switch (mark) {
    case 2: return "\xCE";   // О
    case 4: return "\xD1";   // С
    case 8: return "\xCB";   // Л
    case 16: return "\xCC";  // М
    default: return {};
  }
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

// ---- Button pictures, 16 x 16, drawn here ----

QPixmap blankPicture() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  return p;
}

// A box with a tick: the line counts.
QPixmap countedPicture() {
  QPixmap p = blankPicture();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(64, 64, 64), 1));
  g.setBrush(Qt::white);
  g.drawRect(QRectF(1.5, 1.5, 12, 12));
  g.setPen(QPen(QColor(200, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(4, 8);
  tick.lineTo(7, 11);
  tick.lineTo(13, 3);
  g.drawPath(tick);
  return p;
}

// A red cross: delete the line.
QPixmap deletePicture() {
  QPixmap p = blankPicture();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
  g.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  return p;
}

// A sigma: the totals.
QPixmap totalsPicture() {
  QPixmap p = blankPicture();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0, 0, 128), 1.8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  QPainterPath sigma;
  sigma.moveTo(12.5, 4);
  sigma.lineTo(12.5, 2.5);
  sigma.lineTo(3.5, 2.5);
  sigma.lineTo(8.5, 8);
  sigma.lineTo(3.5, 13.5);
  sigma.lineTo(12.5, 13.5);
  sigma.lineTo(12.5, 12);
  g.drawPath(sigma);
  return p;
}

// Bars falling from left to right, in one colour per sort key.
QPixmap sortPicture(int mode) {
  QPixmap p = blankPicture();
  QPainter g(&p);
  const QColor colors[3][3] = {
      {QColor(0, 128, 0), QColor(0, 128, 0), QColor(0, 128, 0)},
      {QColor(0, 0, 160), QColor(0, 0, 160), QColor(0, 0, 160)},
      {QColor(255, 17, 85), QColor(0, 200, 200), QColor(230, 200, 0)},
  };
  const int heights[3] = {12, 8, 4};
  for (int i = 0; i < 3; ++i) {
    const QRect bar(1 + i * 5, 14 - heights[i], 4, heights[i]);
    g.fillRect(bar, colors[mode][i]);
    g.setPen(QColor(40, 40, 40));
    g.drawRect(bar.adjusted(0, 0, -1, -1));
  }
  return p;
}

}  // namespace

// The bar between the path grid and the body: dragging it changes the path
// grid's width, which the panel may refuse.
class TCaseTable::SplitterBar : public QWidget {
 public:
  SplitterBar(TCaseTable* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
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
  TCaseTable* owner_;
  bool dragging_ = false;
  int startX_ = 0;
  int startWidth_ = 0;
};

// A grid whose view can stop short of its right and bottom edges.
class TCaseTable::TableGrid : public DrawGrid {
 public:
  using DrawGrid::DrawGrid;
  QMargins margins() const { return viewportMargins(); }
  void setMargins(int right, int bottom) {
    if (viewportMargins() != QMargins(0, 0, right, bottom)) setViewportMargins(0, 0, right, bottom);
  }
};

TCaseTable::TCaseTable(TStartForm* form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("CaseTable"));
  buildControls();
  buildPictures();
  addMenuItem();
  if (form_) form_->IllName = IllName;

  // Lay out at the panel's designed size until the window gives it its own.
  QSize start = parent ? parent->size() : QSize();
  if (start.width() < 400 || start.height() < 200) start = QSize(757, 200);
  resize(start);
  layoutPanel();

  // Start-up state: compact, reached by the toggle from full mode.
  HeadGrid->setRowHeight(0, 70);
  PathGrid->setColWidth(2, 1500);
  compact_ = false;
  OutModeClick();
  SortButton1->setEnabled(false);
  SortButton2->setEnabled(false);
}

TCaseTable::~TCaseTable() = default;

TCaseTable* TCaseTable::of(const TStartForm* form) {
  return form ? form->findChild<TCaseTable*>(QString(), Qt::FindChildrenRecursively) : nullptr;
}

EqS* TCaseTable::engine() const {
  if (!form_ || !form_->dataRoot) return nullptr;
  return form_->dataRoot->caseEngine.get();
}

void TCaseTable::buildControls() {
  HeadPanel = new QWidget(this);
  HeadPanel->setObjectName(QStringLiteral("HeadPanel"));

  HideButton2 = makeButton(HeadPanel, "HideButton2",
                           QStringLiteral("Снять/устанавить пометку с выделенной строки, после чего та не "
                                          "учитывается в рассчетах"),
                           true);
  DelButton2 = makeButton(HeadPanel, "DelButton2",
                          QStringLiteral("Удалить выбранную строку симптома из данного случая"), false);
  SumOnOffButton = makeButton(HeadPanel, "SumOnOffButton",
                              QStringLiteral("Показать/отключить суммарные показатели препарата"), false);
  SortButton0 = makeButton(HeadPanel, "SortButton0",
                           QStringLiteral("Сортировка препаратов по качественному признаку"), true);
  SortButton1 = makeButton(HeadPanel, "SortButton1", QStringLiteral("Сортировка препаратов по сумме"), true);
  SortButton2 =
      makeButton(HeadPanel, "SortButton2", QStringLiteral("Сортировка препаратов по градиентной сумме"), true);
  int x = kLabelLeft;
  for (QToolButton* b : {HideButton2, DelButton2, SumOnOffButton}) {
    b->move(x, 2);
    x += kButtonSize;
  }
  x += 8;
  for (QToolButton* b : {SortButton0, SortButton1, SortButton2}) {
    b->move(x, 2);
    x += kButtonSize;
  }

  Label2 = makeLabel(HeadPanel, "Label2", QStringLiteral("Количество совпадений"));
  Label3 = makeLabel(HeadPanel, "Label3", QStringLiteral("Сумма"));
  Label4 = makeLabel(HeadPanel, "Label4", QStringLiteral("Градиентная сумма"));
  for (QLabel* l : {Label2, Label3, Label4}) {
    l->adjustSize();
    l->installEventFilter(this);
  }
  Label2->move(kLabelLeft, kLabel2FullTop);
  Label3->move(kLabelLeft, kLabel3Top);
  Label4->move(kLabelLeft, kLabel4Top);

  IllName = makeLabel(HeadPanel, "IllName", toQString(defaultCaseName));
  IllName->setAlignment(Qt::AlignCenter);
  Label5 = makeLabel(HeadPanel, "Label5", QStringLiteral("Препарат:"));
  Label5->adjustSize();
  PNameLabel = makeLabel(HeadPanel, "PNameLabel", QString());
  QFont bold = PNameLabel->font();
  bold.setBold(true);
  PNameLabel->setFont(bold);

  HeadGrid = new TableGrid(HeadPanel);
  HeadGrid->setObjectName(QStringLiteral("HeadGrid"));
  HeadGrid->setFrameShape(QFrame::NoFrame);
  HeadGrid->setScrollBars(ScrollBars::None);
  HeadGrid->setTabStop(false);
  HeadGrid->setOptions(kDefaultGridOptions | goRowSizing | goColSizing);
  HeadGrid->setRowCount(2);
  HeadGrid->setColCount(1);
  HeadGrid->setFixedRows(0);
  HeadGrid->setFixedCols(0);
  HeadGrid->setGridFont(Font("Times New Roman", 8));

  DrawGrid4 = new TableGrid(this);
  DrawGrid4->setObjectName(QStringLiteral("DrawGrid4"));
  DrawGrid4->setFrameShape(QFrame::NoFrame);
  DrawGrid4->setTabStop(false);
  DrawGrid4->setRowCount(1);
  DrawGrid4->setColCount(1);
  DrawGrid4->setFixedRows(0);
  DrawGrid4->setFixedCols(0);
  DrawGrid4->setGridFont(Font("Arial", 8));

  PathGrid = new TableGrid(this);
  PathGrid->setObjectName(QStringLiteral("PathGrid"));
  PathGrid->setFrameShape(QFrame::NoFrame);
  PathGrid->setScrollBars(ScrollBars::Horizontal);
  PathGrid->setDefaultDrawing(false);
  PathGrid->setColCount(3);
  PathGrid->setRowCount(1);
  PathGrid->setFixedCols(2);
  PathGrid->setFixedRows(0);
  PathGrid->setColWidth(0, kMarkColumnWidth);
  PathGrid->setGridFont(Font("Arial", 8));
  PathGrid->setHint(QStringLiteral("Для удаления симптома из списка нажмите правую кнопку мыши"));

  for (DrawGrid* g : {HeadGrid, DrawGrid4, PathGrid}) {
    g->setTopRow(0);
    g->setLeftCol(0);
  }

  DrawGrid4->viewport()->installEventFilter(this);
  PathGrid->viewport()->installEventFilter(this);

  auto* bar = new SplitterBar(this, this);
  bar->setObjectName(QStringLiteral("Splitter4"));
  Splitter4 = bar;

  HeadGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { HeadGridDrawCell(c, r, rect, s); };
  HeadGrid->onMouseMove = [this](ShiftState s, int x, int y) { HeadGridMouseMove(s, x, y); };
  HeadGrid->onTopLeftChanged = [this] { HeadGridTopLeftChanged(); };
  // A head column the user sizes takes its body column along, so the grades
  // stay under their remedy's name.
  HeadGrid->onUserSized = [this](bool column, int index) {
    if (column) DrawGrid4->setColWidth(index, HeadGrid->colWidth(index));
  };
  DrawGrid4->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { BodyGridDrawCell(c, r, rect, s); };
  DrawGrid4->onTopLeftChanged = [this] { BodyGridTopLeftChanged(); };
  PathGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { PathGridDrawCell(c, r, rect, s); };
  PathGrid->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { PathGridMouseDown(b, s, x, y); };
  PathGrid->onKeyDown = [this](int& key, ShiftState s) { PathGridKeyDown(key, s); };
  PathGrid->onSelectCell = [this](int c, int r, bool& can) { PathGridSelectCell(c, r, can); };
  PathGrid->onTopLeftChanged = [this] { PathGridTopLeftChanged(); };

  for (QToolButton* b : {SortButton0, SortButton1, SortButton2})
    connect(b, &QToolButton::clicked, this, [this, b] { Label2Click(b); });
  connect(SumOnOffButton, &QToolButton::clicked, this, [this] { OutModeClick(); });
  connect(HideButton2, &QToolButton::clicked, this, [this] { DelButtonClick(HideButton2); });
  connect(DelButton2, &QToolButton::clicked, this, [this] { DelButtonClick(DelButton2); });
}

void TCaseTable::buildPictures() {
  HideButton2->setIcon(QIcon(countedPicture()));
  DelButton2->setIcon(QIcon(deletePicture()));
  SumOnOffButton->setIcon(QIcon(totalsPicture()));
  SortButton0->setIcon(QIcon(sortPicture(0)));
  SortButton1->setIcon(QIcon(sortPicture(1)));
  SortButton2->setIcon(QIcon(sortPicture(2)));
}

// "Выделить" goes into the edit menu before "Очистить"; without a menu the
// window still answers its shortcut.
void TCaseTable::addMenuItem() {
  QObject* owner = form_ ? static_cast<QObject*>(form_) : static_cast<QObject*>(this);
  N17 = new QAction(QStringLiteral("Выделить"), owner);
  N17->setObjectName(QStringLiteral("N17"));
  N17->setShortcut(QKeySequence(Qt::Key_Insert));
  connect(N17, &QAction::triggered, this, [this] { DelButtonClick(N17); });
  if (form_ && form_->EditMenu) {
    QAction* before = nullptr;
    if (form_->ClearMenu && form_->EditMenu->actions().contains(form_->ClearMenu)) before = form_->ClearMenu;
    form_->EditMenu->insertAction(before, N17);
  } else if (form_) {
    form_->addAction(N17);
  } else {
    addAction(N17);
  }
}

// ---- Layout ----

void TCaseTable::layoutPanel() {
  const int w = width();
  const int h = height();
  const int below = std::max(0, h - kHeadPanelHeight);
  const int bodyLeft = pathWidth_ + kSplitterWidth;
  const int bodyWidth = std::max(0, w - bodyLeft);

  place(HeadPanel, QRect(0, 0, w, kHeadPanelHeight));
  place(PathGrid, QRect(0, kHeadPanelHeight, pathWidth_, below));
  place(Splitter4, QRect(pathWidth_, kHeadPanelHeight, kSplitterWidth, below));
  place(DrawGrid4, QRect(bodyLeft, kHeadPanelHeight, bodyWidth, below));
  // The head columns stand above the body columns.
  place(HeadGrid, QRect(w - bodyWidth, 0, bodyWidth, kHeadPanelHeight));

  const int left = std::max(0, w - bodyWidth);  // room left of the head grid
  IllName->setGeometry(0, 28, left, IllName->sizeHint().height());
  Label5->move(kLabelLeft, 52);
  const int nameLeft = Label5->x() + Label5->width() + 4;
  PNameLabel->setGeometry(nameLeft, 52, std::max(0, left - nameLeft), PNameLabel->sizeHint().height());
}

void TCaseTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  BaseForResultResize();
}

void TCaseTable::BaseForResultResize() { layoutPanel(); }

void TCaseTable::dragSplitter(int newSize) {
  newSize = std::min(newSize, width() - kSplitterWidth);
  if (newSize == pathWidth_) return;
  bool accept = true;
  Splitter4CanResize(newSize, accept);
  if (!accept) return;
  pathWidth_ = newSize;
  Splitter4Moved();
}

void TCaseTable::Splitter4CanResize(int& newSize, bool& accept) {
  if (newSize < kMinPathWidth) accept = false;
}

void TCaseTable::Splitter4Moved() {
  layoutPanel();
  setCaseTableFontSize(caseTableFontSize());
}

int TCaseTable::caseTableFontSize() const { return HeadGrid->gridFont().size; }

void TCaseTable::setCaseTableFontSize(int size) {
  for (DrawGrid* g : {PathGrid, HeadGrid, DrawGrid4}) g->setFontSize(size);
  Canvas& canvas = DrawGrid4->canvas();
  canvas.font = DrawGrid4->gridFont();
  const int h = canvas.textHeight("l");
  PathGrid->setDefaultRowHeight(h);
  DrawGrid4->setDefaultRowHeight(h);
  HeadGrid->setRowHeight(1, h);
  if (!compact_) {
    HeadGrid->setRowHeight(2, h);
    HeadGrid->setRowHeight(3, h);
  }
  // The names take what the totals leave.
  const int client = HeadGrid->clientHeight();
  HeadGrid->setRowHeight(0, compact_ ? client - h - 1 : client - 3 * h - 3);

  const int w = canvas.textWidth("999");
  DrawGrid4->setDefaultColWidth(w);
  HeadGrid->setDefaultColWidth(w);
  PathGrid->setColWidth(1, w);
  PathGrid->setColWidth(2, PathGrid->clientWidth() - 1 - PathGrid->colWidth(0) - w);

  PathGrid->invalidate();
  HeadGrid->invalidate();
  DrawGrid4->invalidate();
}

// ---- Counts and repainting ----

void TCaseTable::fitCounts() {
  const EqS* e = engine();
  const int remedies = e ? e->caseRemedyCount() : 0;
  const int lines = e ? e->lineCount() : 0;
  HeadGrid->setColCount(std::max(1, remedies));
  if (HeadGrid->leftCol() >= HeadGrid->colCount()) HeadGrid->setLeftCol(0);
  DrawGrid4->setColCount(std::max(1, remedies));
  DrawGrid4->setRowCount(std::max(1, lines));
  PathGrid->setRowCount(std::max(1, lines));
}

void TCaseTable::repaintCaseTable() {
  fitCounts();
  followCurrentLine();
  PathGrid->invalidate();
  HeadGrid->invalidate();
  DrawGrid4->invalidate();
}

void TCaseTable::followCurrentLine() {
  bool canSelect = true;
  PathGridSelectCell(PathGrid->col(), PathGrid->row(), canSelect);
}

// ---- Drawing ----

void TCaseTable::HeadGridDrawCell(int col, int row, const Rect& rect, CellState) {
  fitCounts();
  const EqS* e = engine();
  Canvas& canvas = HeadGrid->canvas();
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

void TCaseTable::BodyGridDrawCell(int col, int row, const Rect& rect, CellState) {
  fitCounts();
  const EqS* e = engine();
  Canvas& canvas = DrawGrid4->canvas();
  std::string grade;
  if (e && col < e->caseRemedyCount() && row < e->lineCount()) grade = e->cellText(col + 1, row + 4);
  canvas.brush = Canvas::Brush{gradeColor(grade), BrushStyle::Solid};
  canvas.fillRect(rect);
  if (grade.empty()) return;
  canvas.font.setStyle(false, false);
  canvas.font.color = DrawGrid4->gridFont().color;
  textCentred(canvas, rect, grade);
}

void TCaseTable::PathGridDrawCell(int col, int row, const Rect& rect, CellState state) {
  fitCounts();
  const EqS* e = engine();
  const OneLine* line = e ? e->line(row) : nullptr;
  Canvas& canvas = PathGrid->canvas();
  if (col == 0) {
    canvas.brush = Canvas::Brush{clBtnFace, BrushStyle::Solid};
    canvas.fillRect(rect);
    if (line && !line->switchedOff && form_) canvas.draw(rect.left, rect.top, form_->ImageList1, 1);
  } else if (col == 1) {
    canvas.brush = Canvas::Brush{clBtnFace, BrushStyle::Solid};
    canvas.fillRect(rect);
    if (line) {
      canvas.font.color = clRed;
      rubricTextInCell(canvas, rect, markLetter(line->mark));
    }
  } else {
    if (state.selected) {
      canvas.brush = Canvas::Brush{PathGrid->hasFocus() ? clBlue : clInactiveCaption, BrushStyle::Solid};
      canvas.font.color = clWhite;
    } else {
      canvas.brush = Canvas::Brush{clWhite, BrushStyle::Solid};
      canvas.font.color = clWindowText;
    }
    canvas.fillRect(rect);
    if (e) rubricTextInCell(canvas, rect, e->cellText(0, row + 4));
  }
  if (state.focused || (col == 2 && row == PathGrid->row())) {
    canvas.drawFocusRect(rect);
    bool canSelect = true;
    PathGridSelectCell(col, row, canSelect);
  }
}

// ---- Lines: select, switch, delete ----

void TCaseTable::PathGridSelectCell(int, int row, bool&) {
  const EqS* e = engine();
  const OneLine* line = e ? e->line(row) : nullptr;
  HideButton2->setChecked(line && !line->switchedOff);
}

void TCaseTable::switchCaseLine(int line) {
  engine()->switchLine(line);
  // Like a mark, this changes the case: it has to be saved again.
  if (form_) form_->caseSaved = 0;
  repaintCaseTable();
}

void TCaseTable::deleteCaseLine(int line) {
  engine()->deleteLine(line);
  if (form_) form_->caseSaved = 0;
  // The symptom shows unmarked at once in the window that had marked it: the
  // browser or an arm of the cross.
  if (form_) form_->repaintBrowser();
  if (KrestForm) KrestForm->repaintArms();
  repaintCaseTable();
}

void TCaseTable::PathGridMouseDown(MouseButton button, ShiftState, int x, int y) {
  const GridCoord cell = PathGrid->mouseCoord(x, y);
  if (cell.col != 0) return;
  const EqS* e = engine();
  if (!e || !e->line(cell.row)) return;
  if (button == MouseButton::Right)
    deleteCaseLine(cell.row);
  else if (button == MouseButton::Left)
    switchCaseLine(cell.row);
}

void TCaseTable::PathGridKeyDown(int& key, ShiftState) {
  if (key != kKeySpace && key != kKeyDelete) return;
  const int row = PathGrid->selection().top;
  const EqS* e = engine();
  if (!e || !e->line(row)) return;
  if (key == kKeySpace)
    switchCaseLine(row);
  else
    deleteCaseLine(row);
  key = kKeyNone;
}

void TCaseTable::DelButtonClick(QObject* sender) {
  const int row = PathGrid->row();
  const EqS* e = engine();
  if (e && e->line(row)) {
    if (sender == DelButton2)
      deleteCaseLine(row);
    else if (sender == HideButton2 || sender == N17)
      switchCaseLine(row);
  }
  // HideButton2 has toggled itself on the click; it shows the line's state
  // (up when no line is selected).
  followCurrentLine();
}

// ---- Sort modes and totals ----

void TCaseTable::setLabelColor(QLabel* label, bool current) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, current ? QColor(255, 0, 0) : QColor(0, 0, 0));
  label->setPalette(p);
}

void TCaseTable::chooseSortMode(int mode) {
  EqS* e = engine();
  if (e) e->setSortMode(mode);
  QLabel* labels[3] = {Label2, Label3, Label4};
  QToolButton* buttons[3] = {SortButton0, SortButton1, SortButton2};
  for (int i = 0; i < 3; ++i) {
    setLabelColor(labels[i], i == mode);
    buttons[i]->setChecked(i == mode);
  }
  if (e) e->sortRemedies();
  repaintCaseTable();
}

void TCaseTable::Label2Click(QObject* sender) {
  if (sender == Label2 || sender == SortButton0)
    chooseSortMode(0);
  else if (sender == Label3 || sender == SortButton1)
    chooseSortMode(1);
  else if (sender == Label4 || sender == SortButton2)
    chooseSortMode(2);
}

void TCaseTable::OutModeClick() {
  compact_ = !compact_;
  SortButton1->setEnabled(!SortButton1->isEnabled());
  SortButton2->setEnabled(!SortButton2->isEnabled());
  Label3->setVisible(!compact_);
  Label4->setVisible(!compact_);
  Label2Click(Label2);
  Label2->move(kLabelLeft, compact_ ? kLabel4Top : kLabel2FullTop);
  HeadGrid->setRowCount(compact_ ? 2 : 4);
  setCaseTableFontSize(HeadGrid->gridFont().size);
}

bool TCaseTable::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == DrawGrid4->viewport() || watched == PathGrid->viewport()) && event->type() == QEvent::Resize)
    matchViews();
  if ((watched == Label2 || watched == Label3 || watched == Label4) &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QLabel*>(watched);
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      Label2Click(watched);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Scrolling together ----

void TCaseTable::BodyGridTopLeftChanged() {
  if (syncing_) return;
  syncing_ = true;
  HeadGrid->setLeftCol(DrawGrid4->leftCol());
  PathGrid->setTopRow(DrawGrid4->topRow());
  syncing_ = false;
}

void TCaseTable::PathGridTopLeftChanged() {
  if (syncing_) return;
  syncing_ = true;
  DrawGrid4->setTopRow(PathGrid->topRow());
  syncing_ = false;
}

void TCaseTable::HeadGridTopLeftChanged() {
  if (syncing_ || DrawGrid4->leftCol() == HeadGrid->leftCol()) return;
  syncing_ = true;
  DrawGrid4->setLeftCol(HeadGrid->leftCol());
  syncing_ = false;
}

// The body's vertical scroll bar takes room the head does not need, and the
// path grid and the body may differ in showing a horizontal one; margins
// give the views the same extent.
void TCaseTable::matchViews() {
  if (matching_) return;
  matching_ = true;
  auto* head = static_cast<TableGrid*>(HeadGrid);
  auto* body = static_cast<TableGrid*>(DrawGrid4);
  auto* path = static_cast<TableGrid*>(PathGrid);
  const int bodyBarWidth = body->width() - body->margins().right() - body->viewport()->width();
  head->setMargins(std::max(0, bodyBarWidth), 0);
  const int bodyBar = body->height() - body->margins().bottom() - body->viewport()->height();
  const int pathBar = path->height() - path->margins().bottom() - path->viewport()->height();
  body->setMargins(0, std::max(0, pathBar - bodyBar));
  path->setMargins(0, std::max(0, bodyBar - pathBar));
  matching_ = false;
  // The views may now reach further: line the other grids up with the body.
  BodyGridTopLeftChanged();
}

void TCaseTable::HeadGridMouseMove(ShiftState, int x, int y) {
  const EqS* e = engine();
  const int col = HeadGrid->mouseCoord(x, y).col;
  if (e && col >= 0 && col < e->caseRemedyCount()) PNameLabel->setText(toQString(e->cellText(col + 1, 0)));
}
