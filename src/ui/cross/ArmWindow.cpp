#include "ui/cross/ArmWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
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
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/appvalues.h"

namespace {

constexpr int kMinSize = 100;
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
    form_->layoutControls();
  }

 private:
  ArmWindow* form_;
};

ArmWindow::ArmWindow(CrossWorkspace* workspace, const QString& caption, int32_t bit)
    : QMdiSubWindow(nullptr), armBit(bit), workspace_(workspace) {
  buildWindow();
  setWindowTitle(caption);
}

ArmWindow::~ArmWindow() = default;

void ArmWindow::buildWindow() {
  setObjectName(QStringLiteral("ArmWindow"));
  setFont(toQFont(Font("Arial", 8)));
  setMinimumSize(kMinSize, kMinSize);

  client_ = new Client(this);
  client_->setObjectName(QStringLiteral("ArmWindowClient"));
  setWidget(client_);

  searchStrip = new QWidget(client_);
  searchStrip->setObjectName(QStringLiteral("searchStrip"));
  searchStrip->setGeometry(0, 0, 464, kStripHeight);

  auto makeBox = [this](const char* name, int left, int width) {
    auto* box = new QLineEdit(searchStrip);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(toQFont(Font("Arial", 8)));
    box->setGeometry(left, 2, width, 21);
    box->installEventFilter(this);
    return box;
  };
  auto makeNext = [this](const char* name) {
    auto* button = new QToolButton(searchStrip);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(QIcon(findNextGlyph()));
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QStringLiteral("Поиск следующего совпадения"));
    button->setStatusTip(QStringLiteral("Поиск следующего совпадения"));
    button->setGeometry(0, 1, 23, 22);
    return button;
  };
  rubricSearchBox = makeBox("rubricSearchBox", 0, 169);
  rubricSearchNext = makeNext("rubricSearchNext");
  subRubricSearchBox = makeBox("subRubricSearchBox", 208, 217);
  subRubricSearchNext = makeNext("subRubricSearchNext");
  rubricSearchNext->move(rubricSearchBox->x() + rubricSearchBox->width() + kGap, 1);
  subRubricSearchNext->move(subRubricSearchBox->x() + subRubricSearchBox->width() + kGap, 1);

  auto makeGrid = [this](const char* name, GridOptions options, const char* fontName) {
    DrawGrid* grid = newRubricGrid(client_, name, options);
    grid->setGridFont(Font(fontName, 8, clBlack));
    grid->viewport()->setCursor(Qt::PointingHandCursor);
    return grid;
  };
  rubricGrid = makeGrid("rubricGrid",
                       goFixedVertLine | goFixedHorzLine | goRowSelect | goRangeSelect | goThumbTracking |
                           goPixelHorzScroll,
                       "Arial");
  rubricGrid->setHint(QStringLiteral("Выберете симптомы"));
  subRubricGrid = makeGrid("subRubricGrid", goFixedVertLine | goFixedHorzLine | goThumbTracking | goPixelHorzScroll,
                       "Arial Cyr");
  subRubricGrid->setTabStop(false);

  rubricGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawRubricCell(c, r, rect, s); };
  rubricGrid->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { rubricGridPressed(b, s, x, y); };
  rubricGrid->onSelectCell = [this](int, int row, bool&) {
    if (row >= 0 && row < rubricGrid->rowCount()) pressRubricCell(1, row);
  };
  rubricGrid->onEnter = [this] { pressRubricCell(1, rubricGrid->row()); };
  rubricGrid->onKeyDown = [this](int& key, ShiftState s) { gridKeyDown(rubricGrid, key, s); };
  rubricGrid->onKeyPress = [this](char& key) { passCharToSearchBox(*rubricSearchBox, key); };

  subRubricGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawSubRubricCell(c, r, rect, s); };
  subRubricGrid->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { subRubricGridPressed(b, s, x, y); };
  subRubricGrid->onSelectCell = [this](int, int row, bool&) {
    if (row >= 0 && row < subRubricGrid->rowCount()) pressSubRubricCell(1, row);
  };
  subRubricGrid->onEnter = [this] { pressSubRubricCell(1, subRubricGrid->row()); };
  subRubricGrid->onKeyDown = [this](int& key, ShiftState s) { gridKeyDown(subRubricGrid, key, s); };
  subRubricGrid->onKeyPress = [this](char& key) { passCharToSearchBox(*subRubricSearchBox, key); };
  // A text cut at the view's edge shows whole in the tooltip, in place of
  // the grid's hint.
  rubricGrid->onCellHint = [this](int c, int r) {
    const RowEntry item = currentChapter ? rubricRows().at(r) : RowEntry{};
    return c == 1 && !item.empty() ? rubricCellHint(*rubricGrid, c, r, rowText(item)) : QString();
  };
  subRubricGrid->onCellHint = [this](int c, int r) {
    const SubRubric* sub = subRubricRowAt(r);
    return c == 1 && sub ? rubricCellHint(*subRubricGrid, c, r, sub->text) : QString();
  };

  connectSearch(this);

  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  // No chapter yet: both lists are empty.
  for (QWidget* w : {static_cast<QWidget*>(rubricSearchBox), static_cast<QWidget*>(rubricSearchNext), static_cast<QWidget*>(subRubricSearchBox),
                     static_cast<QWidget*>(subRubricSearchNext)})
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
  const bool all = workspace_->showAll;
  if (armBit == kModality && generalModality) {
    const ChapterList* list = currentChapter->owner;
    if (!list) return 0;
    return all ? list->generalModalityCount : list->markedGeneralModalityCount();
  }
  return all ? currentChapter->viewCount(ViewSelector(armBit)) : currentChapter->markedViewCount(ViewSelector(armBit));
}

Rubric* ArmWindow::rubricListAt(int32_t position) const {
  if (!currentChapter || position < 0) return nullptr;
  const bool all = workspace_->showAll;
  if (armBit == kModality && generalModality) {
    const ChapterList* list = currentChapter->owner;
    if (!list) return nullptr;
    if (!all) return list->markedGeneralModality(position);
    return position < list->generalModalityCount ? list->generalModalities[position] : nullptr;
  }
  return all ? currentChapter->viewEntry(position, ViewSelector(armBit))
             : currentChapter->markedViewRubric(position, ViewSelector(armBit));
}

int32_t ArmWindow::subListCount(Rubric* rubric) const {
  if (!rubric) return 0;
  if (!workspace_->showAll) return rubric->markedSubRubricCount(armBit);
  return armBit == kModality ? rubric->viewCount(kViewModality) : rubric->subRubricCount();
}

SubRubric* ArmWindow::subListAt(Rubric* rubric, int32_t position) const {
  if (!rubric) return nullptr;
  if (!workspace_->showAll) return rubric->markedSubRubric(position, armBit);
  return armBit == kModality ? rubric->viewEntry(position, kViewModality) : rubric->subRubric(position);
}

int32_t ArmWindow::subRubricRowCount() const { return subListCount(currentRubric); }

SubRubric* ArmWindow::subRubricRowAt(int32_t row) const { return subListAt(currentRubric, row); }

CaseEvents* ArmWindow::caseEvents() const { return workspace_->caseLinks().events; }

// ---------------------------------------------------------------------------
// Operations of the workspace and the main window

void ArmWindow::loadChapter(Chapter* chapter) {
  currentChapter = chapter;
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  rubricSearchBox->clear();
  subRubricSearchBox->clear();
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  rubricSearchBox->setEnabled(false);
  subRubricSearchBox->setEnabled(false);
  rubricSearchNext->setEnabled(false);
  subRubricSearchNext->setEnabled(false);
  if (chapter) {
    const int32_t rows = rubricRows().count();
    if (rows > 0) {
      currentRubric = rubricRows().at(0).rubric;
      rubricSearchBox->setEnabled(true);
      rubricSearchNext->setEnabled(true);
    }
    rubricGrid->setRowCount(std::max(1, rows));
  } else {
    rubricGrid->setRowCount(1);
  }
  if (currentRubric) {
    subRubricGrid->setRowCount(std::max(1, currentRubric->subRubricCount()));
    subRubricSearchBox->setEnabled(true);
    subRubricSearchNext->setEnabled(true);
  } else {
    subRubricGrid->setRowCount(1);
  }
  // The sub-rubric grid takes presses exactly when it lists something, as
  // after a rubric press; an earlier press may have left it disabled.
  const bool subs = subRubricRowCount() > 0;
  subRubricGrid->setEnabled(subs);
  subRubricGrid->setTabStop(subs);
  // The highlight is on the rubric just made current, and on the top of its
  // sub-rubric list.
  rubricGrid->setTopRow(0);
  rubricGrid->placeCurrent(1, 0);
  subRubricGrid->setTopRow(0);
  subRubricGrid->placeCurrent(1, 0);
  repaintGrids();
}

void ArmWindow::listChanged() {
  if (!currentChapter) return;
  const int32_t rows = rubricRows().count();
  rubricGrid->setRowCount(std::max(1, rows));
  // The current symptom keeps the highlight where the new list holds it.
  int32_t row = -1;
  if (singleList && currentSubRubric) row = rubricRows().walk(0, [&](int32_t, const RowEntry& item) {
    return item.subRubric == currentSubRubric;
  });
  if (row < 0 && currentRubric)
    row = rubricRows().walk(0, [&](int32_t, const RowEntry& item) { return item.rubric == currentRubric; });
  if (row >= 0) {
    rubricGrid->placeCurrent(1, row);
    int32_t sub = -1;
    for (int32_t i = 0; currentSubRubric && i < subRubricRowCount(); ++i)
      if (subRubricRowAt(i) == currentSubRubric) sub = i;
    if (sub >= 0) {
      subRubricGrid->placeCurrent(1, sub);
    } else {
      currentSubRubric = singleList ? currentSubRubric : nullptr;
      subRubricGrid->setTopRow(0);
      subRubricGrid->placeCurrent(1, 0);
    }
  } else {
    // Gone from the list: its first row becomes current.
    const RowEntry first = rubricRows().at(0);
    currentRubric = first.rubric;
    currentSubRubric = nullptr;
    rubricGrid->setTopRow(0);
    rubricGrid->placeCurrent(1, 0);
    subRubricGrid->setTopRow(0);
    subRubricGrid->placeCurrent(1, 0);
  }
  const bool subs = subRubricRowCount() > 0;
  subRubricGrid->setRowCount(std::max(1, subRubricRowCount()));
  subRubricGrid->setEnabled(subs);
  subRubricGrid->setTabStop(subs);
  subRubricSearchBox->setEnabled(subs);
  subRubricSearchNext->setEnabled(subs);
  repaintGrids();
}

std::string ArmWindow::rowText(const RowEntry& entry) const { return Browser::rubricRowText(entry); }

void ArmWindow::setFontSize(int points) {
  for (DrawGrid* grid : {rubricGrid, subRubricGrid}) {
    grid->setFontSize(points);
    const int height = grid->canvas().textHeight(cp1251::fromUtf8("ЖЖ"));
    grid->setDefaultRowHeight(static_cast<int>(1.2 * height));
    grid->invalidate();
  }
}

void ArmWindow::clearArm() {
  if (CaseEvents* events = caseEvents()) events->clearLines(armBit);
}

void ArmWindow::resetScroll() {
  rubricGrid->setTopRow(0);
  subRubricGrid->setTopRow(0);
}

void ArmWindow::rubricListChanged() {
  const bool rows = currentChapter && rubricRows().count() > 0;
  rubricSearchBox->setEnabled(rows);
  rubricSearchNext->setEnabled(rows);
  listChanged();
}

void ArmWindow::repaintGrids() {
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
}

// ---------------------------------------------------------------------------
// Painting

bool ArmWindow::gridShowsFocus(const DrawGrid* grid) const {
  return grid->hasFocus() && workspace_->activeArm() == this;
}

void ArmWindow::drawRubricCell(int col, int row, const Rect& rect, CellState state) {
  const int32_t rows = currentChapter ? rubricRows().count() : 0;
  if (rows > 0) {
    if (rubricGrid->rowCount() != rows) rubricGrid->setRowCount(rows);
  } else if (rubricGrid->rowCount() != 1) {
    rubricGrid->setRowCount(1);
  }
  const RowEntry entry = currentChapter ? rubricRows().at(row) : RowEntry{};
  paintRowCell(rubricGrid->canvas(), rect, col, state, entry, rowText(entry),
               {armBit, gridShowsFocus(rubricGrid), clBlack, workspace_->caseLinks().markImages});
}

void ArmWindow::drawSubRubricCell(int col, int row, const Rect& rect, CellState state) {
  const int32_t rows = subRubricRowCount();
  if (rows > 0) {
    if (subRubricGrid->rowCount() != rows) subRubricGrid->setRowCount(rows);
  } else if (subRubricGrid->rowCount() != 1) {
    subRubricGrid->setRowCount(1);
  }
  SubRubric* sub = subRubricRowAt(row);
  paintRowCell(subRubricGrid->canvas(), rect, col, state, RowEntry{nullptr, sub}, sub ? sub->text.str() : std::string(),
               {armBit, gridShowsFocus(subRubricGrid), clBlack, workspace_->caseLinks().markImages});
}

// ---------------------------------------------------------------------------
// Presses and marks

void ArmWindow::setMarkButton(bool down) { workspace_->markToggleButton->setChecked(down); }

void ArmWindow::toggleMark(Rubric* rubric, SubRubric* subRubric) {
  if (CaseEvents* events = caseEvents()) events->toggle(subRubric ? nullptr : rubric, subRubric, armBit);
}

void ArmWindow::rubricGridPressed(MouseButton, ShiftState, int x, int y) {
  const GridCoord cell = rubricGrid->mouseCoord(x, y);
  pressRubricCell(cell.col, cell.row);
}

void ArmWindow::subRubricGridPressed(MouseButton, ShiftState, int x, int y) {
  const GridCoord cell = subRubricGrid->mouseCoord(x, y);
  pressSubRubricCell(cell.col, cell.row);
}

void ArmWindow::pressRubricCell(int col, int row) {
  setMarkButton(false);
  if (!currentChapter) return;
  if (row < 0 || row >= rubricRows().count()) return;
  const RowEntry item = rubricRows().at(row);
  workspace_->activeArmBit = armBit;
  currentRubric = item.rubric;
  currentSubRubric = item.subRubric;
  subRubricSearchBox->setEnabled(false);
  subRubricSearchNext->setEnabled(false);
  subRubricSearchRow = -1;
  if (item.empty()) return;
  if (col == 0) {
    toggleMark(item.rubric, item.subRubric);
    rubricGrid->setCurrent(1, row);
    rubricGrid->invalidate();
  }
  subRubricSearchRow = -1;
  if (currentRubric) {
    const int32_t n = subRubricRowCount();
    subRubricGrid->setRowCount(std::max(1, n));
    subRubricGrid->setTabStop(n > 0);
    subRubricGrid->setEnabled(n > 0);
    subRubricSearchBox->setEnabled(n > 0);
    subRubricSearchNext->setEnabled(n > 0);
  } else {
    subRubricGrid->setRowCount(1);
    subRubricGrid->setTabStop(false);
    subRubricGrid->setEnabled(false);
    subRubricSearchBox->setEnabled(false);
    subRubricSearchNext->setEnabled(false);
  }
  setMarkButton((item.marks() & armBit) != 0);
  repaintGrids();
  workspace_->refreshRemedyText();
}

void ArmWindow::pressSubRubricCell(int col, int row) {
  setMarkButton(false);
  if (!currentRubric) return;
  if (row < 0 || row >= subRubricRowCount()) return;
  SubRubric* sub = subRubricRowAt(row);
  if (!sub) return;
  if (col == 0) {
    if (sub->reference) return;
    toggleMark(nullptr, sub);
    subRubricGrid->setCurrent(1, row);
    subRubricGrid->invalidate();
  }
  currentSubRubric = sub;
  // The remedy window follows the arm whose symptom was pressed last, in
  // either grid.
  workspace_->activeArmBit = armBit;
  setMarkButton((sub->marks & armBit) != 0);
  workspace_->refreshRemedyText();
  subRubricGrid->invalidate();
}

void ArmWindow::pressCurrentRow(DrawGrid* grid, int col, ShiftState shift, int inset) {
  ::pressCurrentRow(*grid, col, shift, inset);
}

// ---------------------------------------------------------------------------
// Keys

void ArmWindow::gridKeyDown(DrawGrid* grid, int& key, ShiftState shift) {
  switch (key) {
    case kKeyReturn:
      pressCurrentRow(grid, grid->selection().left, shift, 1);
      if (shift & kCtrl) {
        if (grid == rubricGrid)
          findNextRubric();
        else
          findNextSubRubric();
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
      (grid == rubricGrid ? rubricSearchBox : subRubricSearchBox)->clear();
      break;
    default:
      break;
  }
}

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
  searchStrip->setGeometry(0, 0, width, kStripHeight);
  subRubricSearchBox->setVisible(!singleList);
  subRubricSearchNext->setVisible(!singleList);
  const int width2 = singleList ? width : width / 2;
  const int gridHeight = std::max(0, height - kStripHeight);
  subRubricGrid->setGeometry(width - width2, kStripHeight, width2, gridHeight);
  const int width1 = subRubricGrid->isHidden() ? width : width - width2;
  rubricGrid->setGeometry(0, kStripHeight, width1, gridHeight);
  rubricSearchBox->setGeometry(rubricSearchBox->x(), rubricSearchBox->y(), std::max(0, rubricGrid->width() - rubricSearchNext->width() - kGap),
                      rubricSearchBox->height());
  rubricSearchNext->move(rubricSearchBox->x() + rubricSearchBox->width() + kGap, rubricSearchNext->y());
  if (!singleList) {
    subRubricSearchBox->setGeometry(subRubricGrid->x(), subRubricSearchBox->y(), std::max(0, subRubricGrid->width() - subRubricSearchNext->width() - kGap),
                        subRubricSearchBox->height());
    subRubricSearchNext->move(subRubricSearchBox->x() + subRubricSearchBox->width() + kGap, subRubricSearchNext->y());
  }
}

void ArmWindow::setShowHint(bool on) {
  showHint_ = on;
  // The grid's own hint follows too: its tooltip comes from the grid itself.
  rubricGrid->setHint(on ? QStringLiteral("Выберете симптомы") : QString());
}

void ArmWindow::resizeEvent(QResizeEvent* event) { QMdiSubWindow::resizeEvent(event); }

void ArmWindow::closeEvent(QCloseEvent* event) {
  // An arm lives as long as the workspace.
  event->ignore();
}
