#include "ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "model/textimport.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/CaseTable.h"
#include "ui/Commands.h"
#include "ui/RemedyTextWindow.h"
#include "ui/RubricText.h"
#include "ui/SearchText.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/forms.h"

namespace {

// Bit of the main window in the mark masks and in its case lines.
constexpr int32_t kMainMark = 1;

constexpr int kMarkColWidth = 16;
constexpr int kTextColWidth = 1600;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;

const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t n = text.find_first_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : text.substr(n);
}

// The red tick of the mark columns.
QPixmap markTick() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(255, 0, 0), 2.2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  QPainterPath path;
  path.moveTo(3.5, 8.5);
  path.lineTo(6.5, 12);
  path.lineTo(12.5, 3.5);
  painter.drawPath(path);
  return pixmap;
}

QPixmap blankImage() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Walks the rows of the rubric grid from `start` on, in order, calling
// visit(row, item) until it returns true; the row it stopped at, or -1.
// Unlike repeated rowItem calls this costs one pass over the chapter.
template <class Visit>
int32_t walkRows(const MainWindow& form, int32_t start, Visit visit) {
  if (start < 0) return -1;
  const int32_t rubrics = form.viewRubricCount();
  if (!form.treeMode) {
    for (int32_t row = start; row < rubrics; ++row)
      if (visit(row, RowItem{form.viewRubric(row), nullptr})) return row;
    return -1;
  }
  int32_t row = 0;
  for (int32_t i = 0; i < rubrics; ++i) {
    Rubric* rubric = form.viewRubric(i);
    const int32_t subs = form.viewSubRubricCount(rubric);
    if (row + subs < start) {  // the rubric and all its sub-rubrics lie before start
      row += subs + 1;
      continue;
    }
    if (row >= start && visit(row, RowItem{rubric, nullptr})) return row;
    ++row;
    for (int32_t k = 0; k < subs; ++k, ++row)
      if (row >= start && visit(row, RowItem{nullptr, form.viewSubRubric(rubric, k)})) return row;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Row items

const std::string& RowItem::text() const {
  if (rubric) return rubric->text;
  if (subRubric) return subRubric->text;
  return emptyText();
}

bool RowItem::reference() const {
  if (rubric) return rubric->reference != 0;
  if (subRubric) return subRubric->reference != 0;
  return false;
}

int32_t RowItem::marks() const {
  if (rubric) return rubric->marks;
  if (subRubric) return subRubric->marks;
  return 0;
}

RemedyList* RowItem::remedies() const {
  if (rubric) return rubric->remedies.get();
  if (subRubric) return subRubric->remedies.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Construction and the end of the run

MainWindow::MainWindow(ProgressBar* progress, QWidget* parent) : QMainWindow(parent) {
  buildWindow();

  dataRoot = std::make_unique<Repertory>();
  dataRoot->progressBar = progress;
  loadRepertory();

  chapterList->setRowCount(std::max(1, dataRoot->chapters->chapterCount()));
  currentChapter = nullptr;
  currentRubric = nullptr;
  for (DrawGrid* grid : {rubricGrid, subRubricGrid}) {
    grid->setColWidth(0, kMarkColWidth);
    grid->setColWidth(1, kTextColWidth);
  }

  // The commands: menu items, tool bars and the application's hint handler.
  auto* commands = new Commands(this);

  // The case table takes its initial layout and display state; it sets caseNameLabel.
  casePanel->layout()->addWidget(new CaseTable(this, casePanel));
  // The menu's keys work from the remedy window and the cross workspace too.
  commands->shareShortcuts();

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::applicationStateChanged);

  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  caseSaved = 1;
  treeMode = 0;
  setWindowTitle(QStringLiteral("Простой усеченный метод"));
  if (caseNameLabel) caseNameLabel->setText(toQString(defaultCaseName));
  methodTag = 32;
  selectChapter(0);
  // The workspace, centred like this window and smaller, would be hidden
  // exactly behind it.
  if (theCrossWorkspace && !theCrossWorkspace->isVisible()) theCrossWorkspace->placeBehind(this);
}

void MainWindow::loadRepertory() {
  const std::string database = exeDir + "/dat.dat";
  if (!textfile::exists(database)) {
    importTextSources(dataRoot.get(), "tree.txt", "1.txt");
    if (!hasRubrics(*dataRoot))
      dialogs::messageBox(nullptr, QStringLiteral("Тарво"),
                          QStringLiteral("В файлах tree.txt и 1.txt не найдено ни одной рубрики. "
                                         "Реперторий пуст, файл dat.dat записан не будет."),
                          dialogs::MsgIcon::Warning);
    return;
  }
  try {
    dataRoot->loadDatabase(database);
    return;
  } catch (const std::exception& error) {
    // Without the text sources there is nothing to rebuild from.
    if (!textfile::exists("tree.txt") || !textfile::exists("1.txt")) throw;
    rebuildDatabase(database, error.what());
  }
}

void MainWindow::rebuildDatabase(const std::string& database, const std::string& error) {
  // The damaged file is kept under a name no other file has.
  std::string kept = database + ".bad";
  for (int n = 2; textfile::exists(kept); ++n) kept = database + ".bad" + std::to_string(n);
  const QString keptName = QFileInfo(fromNativePath(kept)).fileName();
  const QString question =
      toQString(error) +
      QStringLiteral("\n\nПерестроить базу данных из текстовых файлов tree.txt и 1.txt? Поврежденный файл "
                     "будет сохранен под именем %1.")
          .arg(keptName);
  if (dialogs::messageBox(nullptr, QStringLiteral("Тарво"), question, dialogs::MsgIcon::Error,
                          dialogs::MsgButtons::YesNo, dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
    throw StartDeclined();

  std::error_code failed;
  std::filesystem::rename(database, kept, failed);
  if (failed)
    throw textfile::FileError(cp1251::fromUtf8("Не удалось переименовать файл \"") + textfile::displayPath(database) +
                              "\"");
  // The failed load may have left part of a repertory behind.
  ProgressBar* progress = dataRoot->progressBar;
  dataRoot = std::make_unique<Repertory>();
  dataRoot->progressBar = progress;
  try {
    importTextSources(dataRoot.get(), "tree.txt", "1.txt");
  } catch (...) {
    // Nothing was rebuilt: the damaged file goes back where it was.
    std::filesystem::rename(kept, database, failed);
    throw;
  }
  rebuiltDatabase_ = database;
}

MainWindow::~MainWindow() {
  // Nothing may repaint the cross while the repertory goes away.
  if (theCrossWorkspace) theCrossWorkspace->closeForShutdown();
  // An installed program loads the repertory from beside itself at every
  // start, so a copy in the folder it runs in would only take up space; an
  // empty repertory is not stored either: the next start reads the sources again.
  const bool installed = textfile::exists(exeDir + "/installed-layout");
  if (!installed && !textfile::exists("dat.dat") && hasRubrics(*dataRoot)) {
    try {
      dataRoot->saveDatabase("dat.dat");
    } catch (const std::exception& error) {
      // The repertory is still in memory and nothing was replaced; say why
      // the file is missing rather than end the process from a destructor.
      dialogs::messageBox(nullptr, QStringLiteral("Тарво"), toQString(error.what()), dialogs::MsgIcon::Error);
    }
  }
  // A database rebuilt at start-up replaces the damaged one beside the
  // executable (when that is the current directory it was written above).
  if (!rebuiltDatabase_.empty() && !textfile::exists(rebuiltDatabase_)) {
    try {
      dataRoot->saveDatabase(rebuiltDatabase_);
    } catch (const std::exception& error) {
      dialogs::messageBox(nullptr, QStringLiteral("Тарво"), toQString(error.what()), dialogs::MsgIcon::Error);
    }
  }
  currentChapter = nullptr;
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  dataRoot.reset();
  if (theMainWindow == this) theMainWindow = nullptr;
}

// ---------------------------------------------------------------------------
// The window's layout

void MainWindow::buildWindow() {
  setObjectName(QStringLiteral("MainWindow"));
  setFont(toQFont(Font("Arial", 8)));
  resize(757, 547);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  markImages.add(blankImage());
  markImages.add(markTick());

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  largeToolBar = new QWidget(central);
  largeToolBar->setObjectName(QStringLiteral("largeToolBar"));
  largeToolBar->setFixedHeight(58);
  largeToolBar->hide();
  smallToolBar = new QWidget(central);
  smallToolBar->setObjectName(QStringLiteral("smallToolBar"));
  smallToolBar->setFixedHeight(32);
  column->addWidget(largeToolBar);
  column->addWidget(smallToolBar);

  browserCaseSplitter = new QSplitter(Qt::Vertical, central);
  browserCaseSplitter->setObjectName(QStringLiteral("browserCaseSplitter"));
  browserCaseSplitter->setHandleWidth(5);
  browserCaseSplitter->setChildrenCollapsible(false);
  column->addWidget(browserCaseSplitter, 1);

  chapterSplitter = new QSplitter(Qt::Horizontal, browserCaseSplitter);
  chapterSplitter->setObjectName(QStringLiteral("chapterSplitter"));
  chapterSplitter->setHandleWidth(3);
  chapterSplitter->setChildrenCollapsible(false);

  chapterList = new DrawGrid(chapterSplitter);
  chapterList->setObjectName(QStringLiteral("chapterList"));
  chapterList->setColCount(1);
  chapterList->setRowCount(1);
  chapterList->setFixedCols(0);
  chapterList->setFixedRows(0);
  chapterList->setDefaultColWidth(600);
  chapterList->setDefaultRowHeight(15);
  chapterList->setOptions(goFixedVertLine | goFixedHorzLine | goRowSelect);
  chapterList->setDefaultDrawing(false);
  chapterList->setGridFont(Font("Arial", 8));
  chapterList->setHint(QStringLiteral("Выберете раздел"));
  chapterList->viewport()->setCursor(Qt::PointingHandCursor);

  rubricSplitter = new QSplitter(Qt::Horizontal, chapterSplitter);
  rubricSplitter->setObjectName(QStringLiteral("rubricSplitter"));
  rubricSplitter->setHandleWidth(3);
  rubricSplitter->setChildrenCollapsible(false);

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
    strip->installEventFilter(this);
    box->installEventFilter(this);
    grid = new DrawGrid(panel);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->setColCount(2);
    grid->setRowCount(1);
    grid->setFixedCols(1);
    grid->setFixedRows(0);
    grid->setDefaultRowHeight(18);
    grid->setColWidth(0, kMarkColWidth);
    grid->setColWidth(1, kTextColWidth);
    grid->setOptions(goFixedVertLine | goVertLine | goThumbTracking | goPixelHorzScroll);
    grid->setDefaultDrawing(false);
    grid->setGridFont(Font("Arial", 8));
    layout->addWidget(strip);
    layout->addWidget(grid, 1);
  };
  makeBrowserPanel(rubricSplitter, "rubricPanel", "rubricSearchStrip", "rubricSearchBox", "rubricSearchNext", "rubricGrid", rubricPanel, rubricSearchStrip, rubricSearchBox, rubricSearchNext,
                   rubricGrid);
  makeBrowserPanel(rubricSplitter, "subRubricPanel", "subRubricSearchStrip", "subRubricSearchBox", "subRubricSearchNext", "subRubricGrid", subRubricPanel, subRubricSearchStrip, subRubricSearchBox, subRubricSearchNext,
                   subRubricGrid);
  chapterSplitter->setStretchFactor(0, 0);
  chapterSplitter->setStretchFactor(1, 1);
  rubricSplitter->setStretchFactor(0, 1);
  rubricSplitter->setStretchFactor(1, 0);
  chapterSplitter->setSizes({257, 497});
  rubricSplitter->setSizes({257, 237});

  casePanel = new QWidget(browserCaseSplitter);
  casePanel->setObjectName(QStringLiteral("casePanel"));
  auto* caseLayout = new QVBoxLayout(casePanel);
  caseLayout->setContentsMargins(0, 0, 0, 0);
  caseLayout->setSpacing(0);
  browserCaseSplitter->setStretchFactor(0, 1);
  browserCaseSplitter->setStretchFactor(1, 0);
  browserCaseSplitter->setSizes({290, 200});

  statusLine = statusBar();
  statusLine->setObjectName(QStringLiteral("statusLine"));
  statusLine->setSizeGripEnabled(true);

  chapterList->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawChapterCell(c, r, rect, s); };
  chapterList->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { chapterListPressed(b, s, x, y); };
  chapterList->onKeyDown = [this](int& key, ShiftState s) { browserGridKeyDown(chapterList, key, s); };

  rubricGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawRubricCell(c, r, rect, s); };
  rubricGrid->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { rubricGridPressed(b, s, x, y); };
  rubricGrid->onSelectCell = [this](int c, int r, bool&) { rubricCellSelected(c, r); };
  rubricGrid->onKeyDown = [this](int& key, ShiftState s) { browserGridKeyDown(rubricGrid, key, s); };
  rubricGrid->onKeyPress = [this](char& key) { passCharToSearchBox(*rubricSearchBox, key); };
  rubricGrid->onCellHint = [this](int c, int r) {
    const RowItem item = rowItem(r);
    return c == 1 && !item.empty() ? rubricCellHint(*rubricGrid, c, r, rubricRowText(item)) : QString();
  };

  subRubricGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawSubRubricCell(c, r, rect, s); };
  subRubricGrid->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { subRubricGridPressed(b, s, x, y); };
  subRubricGrid->onKeyDown = [this](int& key, ShiftState s) { browserGridKeyDown(subRubricGrid, key, s); };
  subRubricGrid->onKeyPress = [this](char& key) { passCharToSearchBox(*subRubricSearchBox, key); };
  subRubricGrid->onCellHint = [this](int c, int r) {
    const SubRubric* sub = currentRubric ? currentRubric->subRubric(r) : nullptr;
    return c == 1 && sub ? rubricCellHint(*subRubricGrid, c, r, withoutLeadingBlanks(sub->text)) : QString();
  };

  connect(rubricSearchNext, &QToolButton::clicked, this, [this] { findNextRubric(); });
  connect(subRubricSearchNext, &QToolButton::clicked, this, [this] { findNextSubRubric(); });
  connect(rubricSearchBox, &QLineEdit::textChanged, this, [this] { rubricSearchChanged(); });
  connect(subRubricSearchBox, &QLineEdit::textChanged, this, [this] { subRubricSearchChanged(); });

  buildMenus();
}

void MainWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("mainMenu"));
  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QString& shortcut,
                     const QString& hint) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!hint.isEmpty()) {
      action->setToolTip(hint);
      action->setStatusTip(hint);
    }
    menu->addAction(action);
    return action;
  };

  fileMenu = bar->addMenu(QStringLiteral("Файл"));
  fileMenu->setObjectName(QStringLiteral("fileMenu"));
  saveCaseAction = item(fileMenu, "saveCaseAction", QStringLiteral("Сохранить"), QStringLiteral("Ctrl+S"),
                  QStringLiteral("Сохранить текущий случай в файл"));
  exitAction = item(fileMenu, "exitAction", QStringLiteral("Выход"), QStringLiteral("Alt+X"),
                  QStringLiteral("Выход из программы"));
  connect(saveCaseAction, &QAction::triggered, this, [this] { saveCaseAs(); });
  connect(exitAction, &QAction::triggered, this, [this] { exitProgram(); });

  editMenu = bar->addMenu(QStringLiteral("Правка"));
  editMenu->setObjectName(QStringLiteral("editMenu"));
  clearAction = item(editMenu, "clearAction", QStringLiteral("Очистить"), QStringLiteral("Ctrl+W"),
                   QStringLiteral("Снять выделение всех симптомов"));
  connect(clearAction, &QAction::triggered, this, [this] { clearMainLines(); });

  viewMenu = bar->addMenu(QStringLiteral("Просмотр"));
  viewMenu->setObjectName(QStringLiteral("viewMenu"));
  methodGroup = new QActionGroup(this);
  methodGroup->setExclusive(true);
  struct MethodItem {
    QAction** field;
    const char* name;
    QString caption;
    const char* shortcut;
    int tag;
  };
  const MethodItem methods[] = {
      {&unfilteredMethodAction, "unfilteredMethodAction", QStringLiteral("Метод двойной реперторизации"), "Ctrl+Alt+L", 0},
      {&universalMethodAction, "universalMethodAction", QStringLiteral(" Простой усеченный метод"), "Ctrl+Alt+U", 32},
      {&triadMethodAction, "triadMethodAction", QStringLiteral("Треножник Геринга"), "Ctrl+Alt+T", 64},
      {&crossMethodAction, "crossMethodAction", QStringLiteral("По ключевому симптому"), "Ctrl+Alt+S", 128},
  };
  for (const MethodItem& m : methods) {
    QAction* action = item(viewMenu, m.name, m.caption, QString::fromLatin1(m.shortcut), QString());
    action->setCheckable(true);
    action->setData(m.tag);
    methodGroup->addAction(action);
    *m.field = action;
  }
  universalMethodAction->setChecked(true);
  connect(methodGroup, &QActionGroup::triggered, this, [this](QAction* action) { methodChosen(action); });

  showMenu = bar->addMenu(QStringLiteral("Вид"));
  showMenu->setObjectName(QStringLiteral("showMenu"));
  treeModeAction = item(showMenu, "treeModeAction", QStringLiteral("Дерево"), QStringLiteral("Alt+T"), QString());
  treeModeAction->setCheckable(true);
  connect(treeModeAction, &QAction::triggered, this, [this](bool checked) { applyTreeMode(checked); });

  helpTopMenu = bar->addMenu(QStringLiteral("?"));
  helpTopMenu->setObjectName(QStringLiteral("helpTopMenu"));

  openDialog.filter = QStringLiteral("Тарво (*.trv)|*.trv|Все файлы|*.*");
  openDialog.defaultExt = QStringLiteral("trv");
  openDialog.fileMustExist = true;
  saveDialog.title = QStringLiteral("Сохранить");
  saveDialog.filter = QStringLiteral("Тарво|*.trv|Все файлы|*.*");
  saveDialog.defaultExt = QStringLiteral("trv");
  saveDialog.overwritePrompt = true;
}

// ---------------------------------------------------------------------------
// Row model

int32_t MainWindow::viewRubricCount() const {
  if (!currentChapter) return 0;
  return methodTag == 0 ? currentChapter->rubricCount() : currentChapter->viewCount(methodTag);
}

Rubric* MainWindow::viewRubric(int32_t position) const {
  if (!currentChapter) return nullptr;
  return methodTag == 0 ? currentChapter->rubric(position) : currentChapter->viewEntry(position, methodTag);
}

int32_t MainWindow::viewSubRubricCount(Rubric* rubric) const {
  if (!rubric) return 0;
  return methodTag == 0 ? rubric->subRubricCount() : rubric->viewCount(methodTag);
}

SubRubric* MainWindow::viewSubRubric(Rubric* rubric, int32_t position) const {
  if (!rubric) return nullptr;
  return methodTag == 0 ? rubric->subRubric(position) : rubric->viewEntry(position, methodTag);
}

int32_t MainWindow::rowCount() const {
  const int32_t rubrics = viewRubricCount();
  if (!treeMode) return rubrics;
  int32_t rows = rubrics;
  for (int32_t i = 0; i < rubrics; ++i) rows += viewSubRubricCount(viewRubric(i));
  return rows;
}

RowItem MainWindow::rowItem(int32_t row) const {
  if (row < 0 || !currentChapter) return {};
  if (!treeMode) return RowItem{viewRubric(row), nullptr};
  const int32_t rubrics = viewRubricCount();
  int32_t start = 0;
  for (int32_t i = 0; i < rubrics; ++i) {
    Rubric* rubric = viewRubric(i);
    if (start == row) return RowItem{rubric, nullptr};
    const int32_t subs = viewSubRubricCount(rubric);
    if (row <= start + subs) return RowItem{nullptr, viewSubRubric(rubric, row - start - 1)};
    start += subs + 1;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Chapter list

void MainWindow::selectChapter(int32_t p) {
  Chapter* chapter = dataRoot->chapters->chapter(p);
  if (!chapter) return;
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  currentChapter = chapter;
  showFirstRubric();
  loadChapterIntoArms();
}

// The first row of the method's list, not the chapter's first rubric (which
// the method may leave out): what is highlighted is what Space and Enter act
// on, and what the sub-rubric grid lists.
void MainWindow::showFirstRubric() {
  currentSubRubric = nullptr;
  currentRubric = rowItem(0).rubric;
  rubricGrid->setRowCount(std::max(1, rowCount()));
  rubricGrid->setTopRow(0);
  rubricGrid->placeCurrent(1, 0);
  loadSubRubricGrid(nullptr);
  subRubricGrid->setTopRow(0);
  subRubricGrid->placeCurrent(1, 0);
}

std::string MainWindow::rubricRowText(const RowItem& item) const {
  if (item.subRubric) return "     " + item.subRubric->text;
  if (!item.rubric) return {};
  return isHeadingRubric(item.rubric) ? "   " + item.rubric->text : item.rubric->text;
}

int32_t MainWindow::rowOfItem(const RowItem& item) const {
  if (item.empty()) return -1;
  return walkRows(*this, 0, [&](int32_t, const RowItem& row) { return row == item; });
}

void MainWindow::drawChapterCell(int /*col*/, int row, const Rect& rect, CellState state) {
  Canvas& canvas = chapterList->canvas();
  canvas.brush.style = BrushStyle::Solid;
  canvas.brush.color = state.selected ? (chapterList->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
  canvas.fillRect(rect);
  Chapter* chapter = dataRoot ? dataRoot->chapters->chapter(row) : nullptr;
  if (!chapter) return;
  std::string text = chapter->name;
  if (chapter->continuation) {
    text.insert(0, 5, ' ');
    canvas.font.setStyle(false, true);
  } else {
    canvas.font.setStyle(true, false);
  }
  canvas.font.color = state.selected ? clWhite : (chapter == currentChapter ? clRed : clBlack);
  canvas.textRect(rect, rect.left + 3, rect.top, text);
  if (state.selected) canvas.drawFocusRect(rect);
}

void MainWindow::chapterListPressed(MouseButton button, ShiftState, int x, int y) {
  if (button != MouseButton::Left) return;
  const GridCoord cell = chapterList->mouseCoord(x, y);
  if (cell.row < 0 || cell.row >= chapterList->rowCount()) return;
  resetCross();
  selectChapter(cell.row);
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  rubricSearchBox->clear();
  subRubricSearchBox->clear();
  enableBrowserGrids();
  scrollBrowserToTop();
  resetArmScroll();
  chapterList->invalidate();
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
}

// Each grid takes its new state at once: turned off and on again, the grid
// that has the keyboard focus would lose it.
void MainWindow::enableBrowserGrids() {
  const bool rubrics = currentChapter && currentChapter->rubricCount() > 0;
  rubricGrid->setEnabled(rubrics);
  rubricGrid->setTabStop(rubrics);
  const bool subs = currentRubric && currentRubric->subRubricCount() > 0;
  subRubricGrid->setEnabled(subs);
  subRubricGrid->setTabStop(subs);
}

void MainWindow::scrollBrowserToTop() {
  rubricGrid->setTopRow(0);
  subRubricGrid->setTopRow(0);
}

// ---------------------------------------------------------------------------
// Rubric grid

void MainWindow::drawRubricCell(int col, int row, const Rect& rect, CellState state) {
  Canvas& canvas = rubricGrid->canvas();
  canvas.brush.style = BrushStyle::Solid;
  if (!currentChapter) {
    if (rubricGrid->rowCount() != 1) rubricGrid->setRowCount(1);
    canvas.brush.color = clWhite;
    canvas.fillRect(rect);
    return;
  }
  const int32_t n = std::max(1, rowCount());
  if (rubricGrid->rowCount() != n) rubricGrid->setRowCount(n);
  const RowItem item = rowItem(row);
  if (col == 1) {
    // An empty row (a chapter without rubrics) shows no highlight.
    if (item.empty()) state.selected = false;
    canvas.brush.color = state.selected ? (rubricGrid->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
    canvas.fillRect(rect);
    if (item.empty()) return;
    const bool heading = item.rubric && isHeadingRubric(item.rubric);
    const std::string text = rubricRowText(item);
    Color color = (item.marks() & kMainMark) ? clGreen : clWindowText;
    if (heading) color = clRed;
    if (state.selected) color = heading ? clRed : clWhite;
    canvas.font.color = color;
    drawRubricText(canvas, rect, item.reference(), text);
    if (state.selected) canvas.drawFocusRect(rect);
  } else {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (!item.empty() && (item.marks() & kMainMark)) canvas.draw(rect.left, rect.top, markImages, 1);
  }
}

void MainWindow::rubricGridPressed(MouseButton, ShiftState, int x, int y) {
  if (!currentChapter) return;
  const GridCoord cell = rubricGrid->mouseCoord(x, y);
  if (cell.row < 0 || cell.row >= rowCount()) return;
  const RowItem item = rowItem(cell.row);
  if (item.empty()) return;
  currentSubRubric = item.subRubric;
  subRubricSearchBox->clear();
  subRubricSearchRow = -1;
  const Rubric* previous = currentRubric;
  currentRubric = item.rubric;
  if (cell.col == 0) {
    if (!markToggle(item.rubric, item.subRubric)) return;
    rubricGrid->setCurrent(1, cell.row);
    rubricGrid->invalidate();
  }
  loadSubRubricGrid(previous);
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
  repaintCaseTable();
  refreshRemedyWindow();
}

void MainWindow::rubricCellSelected(int, int row) {
  const RowItem item = rowItem(row);
  if (item.empty()) return;
  currentSubRubric = item.subRubric;
  subRubricSearchBox->clear();
  subRubricSearchRow = -1;
  const Rubric* previous = currentRubric;
  currentRubric = item.rubric;
  loadSubRubricGrid(previous);
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
  repaintCaseTable();
  refreshRemedyWindow();
}

void MainWindow::loadSubRubricGrid(const Rubric* previous) {
  if (currentRubric && currentRubric->subRubricCount() > 0) {
    subRubricGrid->setRowCount(currentRubric->subRubricCount());
    subRubricGrid->setEnabled(true);
    subRubricGrid->setTabStop(true);
  } else {
    subRubricGrid->setRowCount(1);
    subRubricGrid->setEnabled(false);
    subRubricGrid->setTabStop(false);
  }
  if (currentRubric != previous) {
    // The list of another rubric starts at its top: the scroll position and
    // highlight left by the previous list would hide its first sub-rubrics.
    // The sub-rubric grid has no selection step, so this moves nothing else.
    subRubricGrid->setTopRow(0);
    subRubricGrid->setCurrent(1, 0);
  }
}

// ---------------------------------------------------------------------------
// Sub-rubric grid

void MainWindow::drawSubRubricCell(int col, int row, const Rect& rect, CellState state) {
  // The row count follows the current rubric: rows of a rubric shown
  // before would show nothing.
  const int32_t n = std::max(1, subRubricRows());
  if (subRubricGrid->rowCount() != n) subRubricGrid->setRowCount(n);
  Canvas& canvas = subRubricGrid->canvas();
  canvas.brush.style = BrushStyle::Solid;
  SubRubric* sub = currentRubric ? currentRubric->subRubric(row) : nullptr;
  if (col == 1) {
    if (!sub) state.selected = false;
    canvas.brush.color = state.selected ? (subRubricGrid->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
    canvas.fillRect(rect);
    if (!sub) return;
    canvas.font.color = state.selected ? clWhite : ((sub->marks & kMainMark) ? clGreen : clWindowText);
    drawRubricText(canvas, rect, sub->reference != 0, withoutLeadingBlanks(sub->text));
    if (state.selected) canvas.drawFocusRect(rect);
  } else {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (sub && (sub->marks & kMainMark)) canvas.draw(rect.left, rect.top, markImages, 1);
  }
}

void MainWindow::subRubricGridPressed(MouseButton, ShiftState, int x, int y) {
  if (!currentRubric) return;
  const GridCoord cell = subRubricGrid->mouseCoord(x, y);
  SubRubric* sub = currentRubric->subRubric(cell.row);
  if (!sub) return;
  currentSubRubric = sub;
  if (cell.col == 0) {
    if (!markToggle(nullptr, sub)) return;
    subRubricGrid->setCurrent(1, cell.row);
    subRubricGrid->invalidate();
  }
  refreshRemedyWindow();
  subRubricGrid->invalidate();
  repaintCaseTable();
}

// ---------------------------------------------------------------------------
// Keys of the chapter list and both grids

void MainWindow::pressSelectedCell(DrawGrid* grid, int col, ShiftState shift) {
  const int row = grid->row();
  Rect rect = grid->cellRect(col, row);
  if (rect.isEmpty()) {
    // The selected row was scrolled away; bring it back so the press lands
    // on it and not on whatever cell is at the top of the view.
    grid->setTopRow(row);
    rect = grid->cellRect(col, row);
    if (rect.isEmpty()) return;
  }
  grid->press(MouseButton::Left, shift | kLeftButton, rect.left + 1, rect.top + 1);
}

void MainWindow::browserGridKeyDown(DrawGrid* grid, int& key, ShiftState shift) {
  switch (key) {
    case kKeyReturn:
      if (shift & kCtrl) {
        if (grid == rubricGrid)
          findNextRubric();
        else
          findNextSubRubric();
      } else {
        pressSelectedCell(grid, grid->col(), shift);
      }
      key = 0;
      break;
    case kKeySpace:
      pressSelectedCell(grid, 0, shift);
      key = 0;
      break;
    case kKeyEscape:
      (grid == rubricGrid ? rubricSearchBox : subRubricSearchBox)->clear();
      key = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Tree mode

void MainWindow::toggleTreeMode() { treeModeAction->trigger(); }

// The rows are numbered anew; the highlight stays on the current rubric (or
// the sub-rubric whose tree row was current) and in view.
void MainWindow::applyTreeMode(bool checked) {
  subRubricPanel->setVisible(!checked);
  treeMode = checked ? 1 : 0;
  RowItem current{currentRubric, nullptr};
  if (!currentRubric && currentSubRubric) {
    if (checked) {
      current = RowItem{nullptr, currentSubRubric};
    } else {
      // A sub-rubric row was current: its rubric lists it in the sub-rubric grid.
      currentRubric = currentSubRubric->owner;
      current = RowItem{currentRubric, nullptr};
      loadSubRubricGrid(nullptr);
      for (int32_t i = 0; currentRubric && i < currentRubric->subRubricCount(); ++i)
        if (currentRubric->subRubric(i) == currentSubRubric) subRubricGrid->placeCurrent(1, i);
    }
  }
  rubricGrid->setRowCount(std::max(1, rowCount()));
  const int32_t row = rowOfItem(current);
  if (row >= 0) rubricGrid->placeCurrent(1, row);
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
}

// ---------------------------------------------------------------------------
// Marks and methods

bool MainWindow::markToggle(Rubric* rubric, SubRubric* subRubric) {
  const RowItem item = subRubric ? RowItem{nullptr, subRubric} : RowItem{rubric, nullptr};
  if (item.empty() || item.reference() || item.remedies()->entryCount() == 0) return false;
  caseSaved = 0;
  CaseEngine* engine = dataRoot->caseEngine.get();
  if (item.marks() & kMainMark) {
    engine->deleteLineOf(item.rubric, item.subRubric, kMainMark);
  } else {
    if (item.rubric)
      item.rubric->marks |= kMainMark;
    else
      item.subRubric->marks |= kMainMark;
    engine->addLine(item.rubric, item.subRubric, kMainMark);
  }
  return true;
}

void MainWindow::clearMainLines() {
  CaseEngine* engine = dataRoot->caseEngine.get();
  engine->deleteLinesMarked(kMainMark);
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
  repaintCaseTable();
}

void MainWindow::setMethod(uint8_t tag) {
  for (QAction* action : methodGroup->actions())
    if (action->data().toInt() == tag) {
      action->trigger();
      return;
    }
}

void MainWindow::methodChosen(QAction* item) {
  item->setChecked(true);
  const int tag = item->data().toInt();
  static const QString captions[] = {
      QStringLiteral("Метод двойной реперторизации"), QStringLiteral("Простой усеченный метод"),
      QStringLiteral("Треножник Геринга"), QStringLiteral("Реперторизация по ключевому симптому")};
  setWindowTitle(captions[tag == 0 ? 0 : tag == 32 ? 1 : tag == 64 ? 2 : 3]);
  methodTag = static_cast<uint8_t>(tag);
  // The grid the user typed in keeps the keyboard.
  QWidget* focus = QApplication::focusWidget();
  resetCross();
  showFirstRubric();
  loadChapterIntoArms();
  rubricSearchBox->clear();
  subRubricSearchBox->clear();
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  enableBrowserGrids();
  scrollBrowserToTop();
  resetArmScroll();
  if ((focus == subRubricGrid || focus == rubricGrid) && !focus->isEnabled()) focus = rubricGrid;
  if (focus && focus->window() == this && focus->isEnabled() && !focus->hasFocus()) focus->setFocus();
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
}

// ---------------------------------------------------------------------------
// Search

std::string MainWindow::normalizeForSearch(std::string_view text) { return ::normalizeForSearch(text); }

int32_t MainWindow::findRubricRow(int32_t start, std::string_view searchText) const {
  if (!currentChapter || start < 0) return -1;
  const std::string lowered = cp1251::toLower(searchText);
  return walkRows(*this, start, [&](int32_t, const RowItem& item) {
    return searchTextMatchesLowered(item.text(), lowered);
  });
}

int32_t MainWindow::findSubRubricRow(int32_t start, std::string_view searchText) const {
  if (!currentRubric || start < 0) return -1;
  const std::string lowered = cp1251::toLower(searchText);
  for (int32_t row = start; row < currentRubric->subRubricCount(); ++row)
    if (searchTextMatchesLowered(currentRubric->subRubric(row)->text, lowered)) return row;
  return -1;
}

void MainWindow::findNextRubric() {
  searchNextMatch(*rubricSearchBox, *rubricGrid, rubricSearchRow, rubricFinder(), [this] { return rowCount(); });
}

void MainWindow::findNextSubRubric() {
  searchNextMatch(*subRubricSearchBox, *subRubricGrid, subRubricSearchRow, subRubricFinder(), [this] { return subRubricRows(); });
}

void MainWindow::rubricSearchChanged() {
  searchTextChanged(*rubricSearchBox, *rubricGrid, rubricSearchRow, rubricFinder(), [this] { return rowCount(); });
}

void MainWindow::subRubricSearchChanged() {
  searchTextChanged(*subRubricSearchBox, *subRubricGrid, subRubricSearchRow, subRubricFinder(), [this] { return subRubricRows(); });
}

SearchRowFinder MainWindow::rubricFinder() const {
  return [this](int32_t start, std::string_view q) { return findRubricRow(start, q); };
}

SearchRowFinder MainWindow::subRubricFinder() const {
  return [this](int32_t start, std::string_view q) { return findSubRubricRow(start, q); };
}

int32_t MainWindow::subRubricRows() const {
  return currentRubric ? currentRubric->subRubricCount() : 0;
}

void MainWindow::layoutSearchStrip(QWidget* strip, QLineEdit* box, QToolButton* button) {
  int width = strip->contentsRect().width() - button->width() - 10;
  if (width <= 0) width = 10;
  box->setGeometry(box->x(), box->y(), width, box->height());
  button->move(box->x() + width + 3, button->y());
}

// ---------------------------------------------------------------------------
// Repaints and the remedy window

void MainWindow::repaintBrowser() {
  chapterList->invalidate();
  rubricGrid->invalidate();
  subRubricGrid->invalidate();
}

void MainWindow::repaintCaseTable() {
  if (CaseTable* table = CaseTable::of(this)) table->repaintCaseTable();
}

void MainWindow::showRemedies() {
  if (!theRemedyText) return;
  theRemedyText->show();
  RemedyList* list = nullptr;
  if (currentSubRubric)
    list = currentSubRubric->remedies.get();
  else if (currentRubric)
    list = currentRubric->remedies.get();
  if (list) theRemedyText->showRemedyText(std::string(list->sourceText()), list->ownerTitle());
}

void MainWindow::refreshRemedyWindow() {
  if (theRemedyText && theRemedyText->isVisible()) showRemedies();
}

// ---------------------------------------------------------------------------
// Cross workspace

void MainWindow::resetCross() {
  if (theCrossWorkspace) theCrossWorkspace->showEverything();
}

void MainWindow::loadChapterIntoArms() {
  if (theCrossWorkspace) theCrossWorkspace->loadChapter(currentChapter);
}

void MainWindow::resetArmScroll() {
  if (theCrossWorkspace) theCrossWorkspace->resetArmScroll();
}

// ---------------------------------------------------------------------------
// Saving the case and ending the run

bool MainWindow::saveCaseAs() {
  // The report command shares this dialog; a filter index it left behind
  // would point into the other list.
  saveDialog.filterIndex = 1;
  saveDialog.filter = QStringLiteral("Тарво|*.trv|Все файлы|*.*");
  saveDialog.defaultExt = QStringLiteral("trv");
  saveDialog.title = QStringLiteral("Сохранить");
  // The dialog holds only case names: the case's file, or the default name
  // in the folder of the last case.
  if (saveDialog.fileName.isEmpty()) saveDialog.fileName = toQString(defaultCaseName);
  const QString name = dialogs::saveFileDialog(this, saveDialog);
  if (name.isEmpty()) return false;
  const std::string error = saveCase(dataRoot->caseEngine.get(), toNativePath(name), dataRoot.get());
  if (!error.empty()) {
    dialogs::messageBox(this, QStringLiteral("Тарво"), toQString(error), dialogs::MsgIcon::Error);
    return false;
  }
  caseSaved = 1;
  // The case is now known by its file, as after Open.
  const QString fullName = QFileInfo(name).absoluteFilePath();
  if (caseNameLabel) caseNameLabel->setText(fullName);
  setWindowTitle(fullName);
  return true;
}

void MainWindow::exitProgram() { exitCheck(false); }

void MainWindow::exitCheck(bool closeBox) {
  dialogs::MsgAnswer answer = dialogs::MsgAnswer::No;
  if (caseSaved == 0 && dataRoot->caseEngine->lineCount() > 0) {
    answer = dialogs::messageBox(this, QStringLiteral("Тарво"),
                                 closeBox ? QStringLiteral("Сохранить данный случай в файл?")
                                          : QStringLiteral("Сохранить данный случай в файл"),
                                 dialogs::MsgIcon::Error, dialogs::MsgButtons::YesNoCancel, dialogs::MsgAnswer::No);
  }
  if (answer == dialogs::MsgAnswer::Cancel) return;
  // A save that was cancelled or failed keeps the program, and the case, open.
  if (answer == dialogs::MsgAnswer::Yes && !saveCaseAs()) return;
  terminateRequested = true;
  // Ends the message loop; outside one there is nothing to end (and exit
  // would make the next modal loop return at once).
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window goes only when the application ends.
  event->ignore();
  exitCheck(true);
}

// ---------------------------------------------------------------------------
// Window state and size

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
  if (isMinimized() && !wasMinimized) {
    // The whole application goes down with the main window.
    minimizedWithMe_.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == this || !window->isVisible() || window->isMinimized()) continue;
      if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) continue;
      minimizedWithMe_.append(window);
      window->showMinimized();
    }
  } else if (!isMinimized() && wasMinimized) {
    for (const QPointer<QWidget>& window : minimizedWithMe_)
      if (window && window->isMinimized()) window->showNormal();
    minimizedWithMe_.clear();
  }
}

void MainWindow::applicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive && isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  const QSize wanted = event->size();
  const QSize old = event->oldSize();
  if ((wanted.width() < kMinWidth || wanted.height() < kMinHeight) && old.width() >= kMinWidth &&
      old.height() >= kMinHeight) {
    // A size below the limit is refused whole: the window keeps its size.
    resize(old);
    return;
  }
  QMainWindow::resizeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == rubricSearchStrip) layoutSearchStrip(rubricSearchStrip, rubricSearchBox, rubricSearchNext);
    if (watched == subRubricSearchStrip) layoutSearchStrip(subRubricSearchStrip, subRubricSearchBox, subRubricSearchNext);
  } else if (event->type() == QEvent::KeyPress && (watched == rubricSearchBox || watched == subRubricSearchBox)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
      if (watched == rubricSearchBox)
        findNextRubric();
      else
        findNextSubRubric();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
