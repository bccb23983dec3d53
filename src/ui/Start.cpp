/*
 * Builds and drives the main window of a repertory browser: a chapter list, a rubric grid and a
 * sub-rubric grid above a case table. The constructor lays out the widgets, loads the repertory
 * from a database or from text sources, then selects the first chapter; the destructor may write
 * the repertory back to disk. The pointers to the current chapter, rubric and sub-rubric, together
 * with the method tag and tree mode, decide what a grid row means, so the row functions turn a row
 * number into an item for drawing, marking and searching alike. Mouse and key input ends in the
 * same press handlers, which move these pointers, toggle marks in the case engine and repaint the
 * dependent views. Whatever changes the chapter, method or mode must renumber the rows before old
 * row numbers are used again.
 */
#include "ui/Start.h"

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
#include "analysis/eqs.h"
#include "model/textimport.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/CaseTable.h"
#include "ui/Commands.h"
#include "ui/RchEdForm.h"
#include "ui/RubricText.h"
#include "ui/SearchText.h"
#include "ui/cross/KrForm.h"
#include "ui/forms.h"

namespace {

// Bit of the main window in the mark masks and in its case lines.
constexpr int32_t kMainMark = 1;

// Equal to the width of the 16-pixel tick, which is drawn at the cell's left edge and so fills the
// column exactly.
constexpr int kMarkColWidth = 16;
constexpr int kTextColWidth = 1600;
// The limits resizeEvent enforces itself; they are not given to Qt as a minimum size here.
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;

// A function-local static, so RowItem::text can return a reference for an empty item without
// pointing at a dead temporary.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

// Strips spaces only, not tabs. The result is a view into the caller's text and lives no longer
// than that text; "  ab" gives "ab", and a text of nothing but spaces gives an empty view.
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
int32_t walkRows(const TStartForm& form, int32_t start, Visit visit) {
  // A negative start finds nothing, so a row number of -1 can be passed on without a check.
  if (start < 0) return -1;
  const int32_t rubrics = form.viewRubricCount();
  if (!form.treeMode) {
    // Without tree mode rows and rubrics correspond one to one, so the walk can begin at start
    // directly.
    for (int32_t row = start; row < rubrics; ++row)
      if (visit(row, RowItem{form.viewRubric(row), nullptr})) return row;
    return -1;
  }
  // From here row is the tree row of rubric i. The rubric takes that row and its sub-rubrics the
  // next subs rows, so every path through the loop must leave row at the following rubric's row.
  int32_t row = 0;
  for (int32_t i = 0; i < rubrics; ++i) {
    JProperty* rubric = form.viewRubric(i);
    const int32_t subs = form.viewSubRubricCount(rubric);
    // Example with start 5 and rubrics of 3 and 2 sub-rubrics: 0 + 3 < 5 skips the first block and
    // sets row to 4. For the second, 4 + 2 is not below 5; row 4 itself is passed over and the
    // first visit is row 5, its first sub-rubric.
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
  // The rubric is tested first here and in the accessors below; an item is expected to hold one of
  // the two pointers, or neither for a row without content.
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

// The list stays owned by the rubric or sub-rubric. An empty item gives null, so callers test
// empty() before they follow the pointer.
JLekList* RowItem::remedies() const {
  if (rubric) return rubric->remedies.get();
  if (subRubric) return subRubric->remedies.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Construction and the end of the run

TStartForm::TStartForm(ProgressBar* progress, QWidget* parent) : QMainWindow(parent) {
  // The widgets come first because the code below sizes the grids from the loaded data.
  buildWindow();

  // The bar is attached before loading so that the load can report its progress. If loadRepertory
  // throws, the constructor does not finish and the destructor body does not run, so nothing is
  // saved on that path.
  dataRoot = std::make_unique<JTarvoData>();
  dataRoot->progressBar = progress;
  loadRepertory();

  // The grid keeps at least one row even without chapters; ChListerDrawCell leaves a row without a
  // chapter blank.
  ChLister->setRowCount(std::max(1, dataRoot->chapters->chapterCount()));
  currentChapter = nullptr;
  currentRubric = nullptr;
  for (DrawGrid* grid : {DrawGrid1, DrawGrid2}) {
    grid->setColWidth(0, kMarkColWidth);
    grid->setColWidth(1, kTextColWidth);
  }

  // The commands: menu items, tool bars and the application's hint handler.
  auto* commands = new TCommands(this);

  // The case table takes its initial layout and display state; it sets IllName.
  BaseForResult->layout()->addWidget(new TCaseTable(this, BaseForResult));
  // The menu's keys work from the remedy window and the cross workspace too.
  commands->shareShortcuts();

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &TStartForm::applicationStateChanged);

  // -1 is a number no row has. Both search rows return to it when the chapter or the method
  // changes, because row numbers of the old list mean nothing in the new one.
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  // Nothing needs saving yet. markToggle sets this to 0, a successful MenuSaveClick sets it back
  // to 1, and exitCheck asks about saving only while it is 0.
  caseSaved = 1;
  treeMode = 0;
  setWindowTitle(QStringLiteral("Простой усеченный метод"));
  if (IllName) IllName->setText(toQString(defaultCaseName));
  // Must match the method item that buildMenus checks, whose tag is also 32: checking it there
  // runs no handler. It has to be set before selectChapter, since the row functions read it.
  methodTag = 32;
  selectChapter(0);
  // The workspace, centred like this window and smaller, would be hidden
  // exactly behind it.
  if (KrestForm && !KrestForm->isVisible()) KrestForm->placeBehind(this);
}

void TStartForm::loadRepertory() {
  // The database is looked for in exeDir, whereas tree.txt and 1.txt are relative names and are
  // therefore read from the current directory.
  const std::string database = exeDir + "/dat.dat";
  if (!textfile::exists(database)) {
    // With no database the text files are the source, and the destructor may then store the result
    // as dat.dat. If they yield no rubric the user is warned and the program goes on with an empty
    // repertory.
    importTextSources(dataRoot.get(), "tree.txt", "1.txt");
    if (!hasRubrics(*dataRoot))
      dialogs::messageBox(nullptr, QStringLiteral("Тарво"),
                          QStringLiteral("В файлах tree.txt и 1.txt не найдено ни одной рубрики. "
                                         "Реперторий пуст, файл dat.dat записан не будет."),
                          dialogs::MsgIcon::Warning);
    return;
  }
  // Three outcomes: the database loads, the original error leaves the constructor because a text
  // source is missing, or the user is offered a rebuild.
  try {
    dataRoot->loadDatabase(database);
    return;
  } catch (const std::exception& error) {
    // Without the text sources there is nothing to rebuild from.
    if (!textfile::exists("tree.txt") || !textfile::exists("1.txt")) throw;
    // Called inside the handler, so the text behind error.what() is still alive; anything
    // rebuildDatabase throws leaves the constructor as well.
    rebuildDatabase(database, error.what());
  }
}

// Asks first, then moves the damaged file aside, imports the text files into a fresh data root and
// remembers the path. The new database is not written here: the destructor does that at the end of
// the run.
void TStartForm::rebuildDatabase(const std::string& database, const std::string& error) {
  // The damaged file is kept under a name no other file has.
  std::string kept = database + ".bad";
  // If dat.dat.bad exists, the next names tried are dat.dat.bad2, dat.dat.bad3 and so on, so an
  // earlier kept file is not overwritten.
  for (int n = 2; textfile::exists(kept); ++n) kept = database + ".bad" + std::to_string(n);
  const QString keptName = QFileInfo(fromNativePath(kept)).fileName();
  const QString question =
      toQString(error) +
      QStringLiteral("\n\nПерестроить базу данных из текстовых файлов tree.txt и 1.txt? Поврежденный файл "
                     "будет сохранен под именем %1.")
          .arg(keptName);
  // "No" is the default answer, and anything except "Yes" throws before the file on disk has been
  // touched.
  if (dialogs::messageBox(nullptr, QStringLiteral("Тарво"), question, dialogs::MsgIcon::Error,
                          dialogs::MsgButtons::YesNo, dialogs::MsgAnswer::No) != dialogs::MsgAnswer::Yes)
    throw StartDeclined();

  std::error_code failed;
  // The error_code form does not throw, so a failure can be reported as a FileError that names the
  // database.
  std::filesystem::rename(database, kept, failed);
  if (failed)
    throw textfile::FileError(cp1251::fromUtf8("Не удалось переименовать файл \"") + textfile::displayPath(database) +
                              "\"");
  // The failed load may have left part of a repertory behind.
  ProgressBar* progress = dataRoot->progressBar;
  // Assigning the new root destroys the old one, which is why the progress bar pointer was copied
  // out beforehand.
  dataRoot = std::make_unique<JTarvoData>();
  dataRoot->progressBar = progress;
  try {
    importTextSources(dataRoot.get(), "tree.txt", "1.txt");
  } catch (...) {
    // Nothing was rebuilt: the damaged file goes back where it was.
    std::filesystem::rename(kept, database, failed);
    // The rename back also uses the error_code form, so the exception that leaves is the one from
    // the import, not one about the file.
    throw;
  }
  // Set only after the import has succeeded; an empty value tells the destructor that there is no
  // rebuilt database to write.
  rebuiltDatabase_ = database;
}

TStartForm::~TStartForm() {
  // Nothing may repaint the cross while the repertory goes away.
  if (KrestForm) KrestForm->closeForShutdown();
  // An installed program loads the repertory from beside itself at every
  // start, so a copy in the folder it runs in would only take up space; an
  // empty repertory is not stored either: the next start reads the sources again.
  const bool installed = textfile::exists(exeDir + "/installed-layout");
  // An existing dat.dat in the current directory is left alone, so this writes the file only where
  // none is present, typically after an import from the text files.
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
    // The installed-layout test does not apply here: an installed program that rebuilt its
    // database still writes it back to the path it was loaded from.
    try {
      dataRoot->saveDatabase(rebuiltDatabase_);
    } catch (const std::exception& error) {
      dialogs::messageBox(nullptr, QStringLiteral("Тарво"), toQString(error.what()), dialogs::MsgIcon::Error);
    }
  }
  // These point into objects that dataRoot owns, so they are cleared before it is released; the
  // paint and mouse handlers test them for null.
  currentChapter = nullptr;
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  // Released explicitly while the widgets still exist: Qt deletes the child widgets later, in the
  // base class destructor. ChListerDrawCell tests dataRoot for this reason.
  dataRoot.reset();
  // The global is cleared only when it refers to this window, so destroying another instance
  // leaves it intact.
  if (StartForm == this) StartForm = nullptr;
}

// ---------------------------------------------------------------------------
// The window's design

void TStartForm::buildWindow() {
  setObjectName(QStringLiteral("StartForm"));
  setFont(toQFont(Font("Arial", 8)));
  resize(757, 547);
  // rect() starts at 0,0, so its centre is half the window's size and the difference is the top
  // left corner. With an available area of 1920 by 1040 that is (959, 519) - (378, 273) = (581,
  // 246).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // The order fixes the image numbers: the blank image is 0 and the tick is 1, the number the draw
  // handlers pass to canvas.draw.
  ImageList1.add(blankImage());
  ImageList1.add(markTick());

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  ToolPanel1 = new QWidget(central);
  ToolPanel1->setObjectName(QStringLiteral("ToolPanel1"));
  ToolPanel1->setFixedHeight(58);
  ToolPanel1->hide();
  ToolPanel2 = new QWidget(central);
  ToolPanel2->setObjectName(QStringLiteral("ToolPanel2"));
  ToolPanel2->setFixedHeight(32);
  column->addWidget(ToolPanel1);
  column->addWidget(ToolPanel2);

  Splitter3 = new QSplitter(Qt::Vertical, central);
  Splitter3->setObjectName(QStringLiteral("Splitter3"));
  Splitter3->setHandleWidth(5);
  Splitter3->setChildrenCollapsible(false);
  column->addWidget(Splitter3, 1);

  Splitter1 = new QSplitter(Qt::Horizontal, Splitter3);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);

  ChLister = new DrawGrid(Splitter1);
  ChLister->setObjectName(QStringLiteral("ChLister"));
  ChLister->setColCount(1);
  ChLister->setRowCount(1);
  ChLister->setFixedCols(0);
  ChLister->setFixedRows(0);
  ChLister->setDefaultColWidth(600);
  ChLister->setDefaultRowHeight(15);
  ChLister->setOptions(goFixedVertLine | goFixedHorzLine | goRowSelect);
  // The draw handler has to paint the entire cell, background included, so each of its paths fills
  // the rectangle first. The browser grids are set up the same way.
  ChLister->setDefaultDrawing(false);
  ChLister->setGridFont(Font("Arial", 8));
  ChLister->setHint(QStringLiteral("Выберете раздел"));
  ChLister->viewport()->setCursor(Qt::PointingHandCursor);

  Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
  Splitter2->setObjectName(QStringLiteral("Splitter2"));
  Splitter2->setHandleWidth(3);
  Splitter2->setChildrenCollapsible(false);

  // Builds the rubric and the sub-rubric panel alike. The last five parameters are references to
  // members, so the widgets are stored in the window as they are created.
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
    // eventFilter needs both: the strip for its resize events, which place the box and button, and
    // the box for Ctrl+Enter.
    strip->installEventFilter(this);
    box->installEventFilter(this);
    grid = new DrawGrid(panel);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->setColCount(2);
    grid->setRowCount(1);
    // The fixed column is column 0, the one with the marks; a press there toggles a mark, while a
    // press in column 1 only selects.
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
  makeBrowserPanel(Splitter2, "Panel2", "Panel4", "L1Text", "L1Next", "DrawGrid1", Panel2, Panel4, L1Text, L1Next,
                   DrawGrid1);
  makeBrowserPanel(Splitter2, "Panel3", "Panel5", "L2Text", "L2Next", "DrawGrid2", Panel3, Panel5, L2Text, L2Next,
                   DrawGrid2);
  // When the window widens, the browser takes the extra width and the chapter list keeps its own.
  // Within the browser the rubric panel grows, and of the two vertical parts the browser grows
  // rather than the case table.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  Splitter1->setSizes({257, 497});
  Splitter2->setSizes({257, 237});

  BaseForResult = new QWidget(Splitter3);
  BaseForResult->setObjectName(QStringLiteral("BaseForResult"));
  auto* caseLayout = new QVBoxLayout(BaseForResult);
  caseLayout->setContentsMargins(0, 0, 0, 0);
  caseLayout->setSpacing(0);
  Splitter3->setStretchFactor(0, 1);
  Splitter3->setStretchFactor(1, 0);
  Splitter3->setSizes({290, 200});

  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(true);

  ChLister->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { ChListerDrawCell(c, r, rect, s); };
  ChLister->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { ChListerMouseDown(b, s, x, y); };
  // One key handler serves all three lists, so the grid is passed along to tell it where the key
  // was pressed.
  ChLister->onKeyDown = [this](int& key, ShiftState s) { DrawGrid1KeyDown(ChLister, key, s); };

  DrawGrid1->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { DrawGrid1DrawCell(c, r, rect, s); };
  DrawGrid1->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { DrawGrid1MouseDown(b, s, x, y); };
  // The bool parameter is ignored, so this handler refuses no selection.
  DrawGrid1->onSelectCell = [this](int c, int r, bool&) { DrawGrid1SelectCell(c, r); };
  DrawGrid1->onKeyDown = [this](int& key, ShiftState s) { DrawGrid1KeyDown(DrawGrid1, key, s); };
  DrawGrid1->onKeyPress = [this](char& key) { passCharToSearchBox(*L1Text, key); };
  DrawGrid1->onCellHint = [this](int c, int r) {
    // The hint is given the same text the cell shows, here with the indent from rubricRowText, so
    // that hint and cell agree. The mark column and empty rows have no hint.
    const RowItem item = rowItem(r);
    return c == 1 && !item.empty() ? rubricCellHint(*DrawGrid1, c, r, rubricRowText(item)) : QString();
  };

  DrawGrid2->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { DrawGrid2DrawCell(c, r, rect, s); };
  DrawGrid2->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { DrawGrid2MouseDown(b, s, x, y); };
  DrawGrid2->onKeyDown = [this](int& key, ShiftState s) { DrawGrid1KeyDown(DrawGrid2, key, s); };
  DrawGrid2->onKeyPress = [this](char& key) { passCharToSearchBox(*L2Text, key); };
  DrawGrid2->onCellHint = [this](int c, int r) {
    // The rows of this grid index the rubric's full sub-rubric list, as in DrawGrid2DrawCell, and
    // not the list filtered by the method.
    const JSubProperty* sub = currentRubric ? currentRubric->subRubric(r) : nullptr;
    return c == 1 && sub ? rubricCellHint(*DrawGrid2, c, r, withoutLeadingBlanks(sub->text)) : QString();
  };

  connect(L1Next, &QToolButton::clicked, this, [this] { L1NextClick(); });
  connect(L2Next, &QToolButton::clicked, this, [this] { L2NextClick(); });
  // Qt emits textChanged for changes made by code too, so clear() on a filled box runs these
  // handlers. An already empty box emits nothing, so code that changes the chapter or method also
  // resets the search rows itself.
  connect(L1Text, &QLineEdit::textChanged, this, [this] { L1TextChange(); });
  connect(L2Text, &QLineEdit::textChanged, this, [this] { L2TextChange(); });

  buildMenus();
}

void TStartForm::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QString& shortcut,
                     const QString& hint) {
    // The window owns the action, and adding it to the menu does not change that. An empty
    // shortcut or hint is simply not set.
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

  FileMenu = bar->addMenu(QStringLiteral("Файл"));
  FileMenu->setObjectName(QStringLiteral("FileMenu"));
  MenuSave = item(FileMenu, "MenuSave", QStringLiteral("Сохранить"), QStringLiteral("Ctrl+S"),
                  QStringLiteral("Сохранить текущий случай в файл"));
  ExitMenu = item(FileMenu, "ExitMenu", QStringLiteral("Выход"), QStringLiteral("Alt+X"),
                  QStringLiteral("Выход из программы"));
  connect(MenuSave, &QAction::triggered, this, [this] { MenuSaveClick(); });
  connect(ExitMenu, &QAction::triggered, this, [this] { ExitClick(); });

  EditMenu = bar->addMenu(QStringLiteral("Правка"));
  EditMenu->setObjectName(QStringLiteral("EditMenu"));
  ClearMenu = item(EditMenu, "ClearMenu", QStringLiteral("Очистить"), QStringLiteral("Ctrl+W"),
                   QStringLiteral("Снять выделение всех симптомов"));
  connect(ClearMenu, &QAction::triggered, this, [this] { ClearMenuClick(); });

  ViewMenu = bar->addMenu(QStringLiteral("Просмотр"));
  ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
  MethodGroup = new QActionGroup(this);
  MethodGroup->setExclusive(true);
  // The field member is the address of a window member, which lets the loop below store each
  // action where the rest of the class expects it.
  struct MethodItem {
    QAction** field;
    const char* name;
    QString caption;
    const char* shortcut;
    int tag;
  };
  // Tag 0 means the unfiltered lists; a non-zero tag is handed to viewCount and viewEntry as it
  // is. The values must fit methodTag, which is assigned through a uint8_t cast.
  const MethodItem methods[] = {
      {&BogerMenu, "BogerMenu", QStringLiteral("Метод двойной реперторизации"), "Ctrl+Alt+L", 0},
      {&URMenu, "URMenu", QStringLiteral(" Простой усеченный метод"), "Ctrl+Alt+U", 32},
      {&TRMenu, "TRMenu", QStringLiteral("Треножник Геринга"), "Ctrl+Alt+T", 64},
      {&KRMenu, "KRMenu", QStringLiteral("По ключевому симптому"), "Ctrl+Alt+S", 128},
  };
  for (const MethodItem& m : methods) {
    QAction* action = item(ViewMenu, m.name, m.caption, QString::fromLatin1(m.shortcut), QString());
    action->setCheckable(true);
    // The tag travels with the action: setMethod searches for it and MethodMenuClick reads it
    // back.
    action->setData(m.tag);
    MethodGroup->addAction(action);
    *m.field = action;
  }
  // setChecked does not emit triggered, so the item is checked without running MethodMenuClick
  // while no repertory is loaded yet.
  URMenu->setChecked(true);
  connect(MethodGroup, &QActionGroup::triggered, this, [this](QAction* action) { MethodMenuClick(action); });

  ShowMenu = bar->addMenu(QStringLiteral("Вид"));
  ShowMenu->setObjectName(QStringLiteral("ShowMenu"));
  N5 = item(ShowMenu, "N5", QStringLiteral("Дерево"), QStringLiteral("Alt+T"), QString());
  N5->setCheckable(true);
  // triggered comes from the user or from trigger(), not from setChecked. N5Click uses trigger(),
  // so the menu tick and treeMode change together.
  connect(N5, &QAction::triggered, this, [this](bool checked) { applyTreeMode(checked); });

  HelpTopMenu = bar->addMenu(QStringLiteral("?"));
  HelpTopMenu->setObjectName(QStringLiteral("HelpTopMenu"));

  OpenDialog1.filter = QStringLiteral("Тарво (*.trv)|*.trv|Все файлы|*.*");
  OpenDialog1.defaultExt = QStringLiteral("trv");
  OpenDialog1.fileMustExist = true;
  SaveDialog1.title = QStringLiteral("Сохранить");
  SaveDialog1.filter = QStringLiteral("Тарво|*.trv|Все файлы|*.*");
  SaveDialog1.defaultExt = QStringLiteral("trv");
  SaveDialog1.overwritePrompt = true;
}

// ---------------------------------------------------------------------------
// Row model

int32_t TStartForm::viewRubricCount() const {
  // Counts the rubrics the current method shows. Together with viewRubric this defines the
  // positions, so both must choose between the full and the filtered list in the same way.
  if (!currentChapter) return 0;
  return methodTag == 0 ? currentChapter->rubricCount() : currentChapter->viewCount(methodTag);
}

JProperty* TStartForm::viewRubric(int32_t position) const {
  if (!currentChapter) return nullptr;
  // A position is valid for one method only: after methodTag changes, the same number can name
  // another rubric.
  return methodTag == 0 ? currentChapter->rubric(position) : currentChapter->viewEntry(position, methodTag);
}

int32_t TStartForm::viewSubRubricCount(JProperty* rubric) const {
  if (!rubric) return 0;
  // Applies to the tree rows only. The sub-rubric grid uses subRubricCount() and lists sub-rubrics
  // that the method may leave out of the tree.
  return methodTag == 0 ? rubric->subRubricCount() : rubric->viewCount(methodTag);
}

JSubProperty* TStartForm::viewSubRubric(JProperty* rubric, int32_t position) const {
  if (!rubric) return nullptr;
  return methodTag == 0 ? rubric->subRubric(position) : rubric->viewEntry(position, methodTag);
}

// In tree mode each rubric adds its own row and one per visible sub-rubric: three rubrics with 2,
// 0 and 4 of them make 3 + 6 = 9 rows. That takes a pass over the chapter at every call.
int32_t TStartForm::rowCount() const {
  const int32_t rubrics = viewRubricCount();
  if (!treeMode) return rubrics;
  int32_t rows = rubrics;
  for (int32_t i = 0; i < rubrics; ++i) rows += viewSubRubricCount(viewRubric(i));
  return rows;
}

RowItem TStartForm::rowItem(int32_t row) const {
  if (row < 0 || !currentChapter) return {};
  if (!treeMode) return RowItem{viewRubric(row), nullptr};
  const int32_t rubrics = viewRubricCount();
  int32_t start = 0;
  // Example with rubrics of 2 and 3 sub-rubrics, row 5: the first block covers rows 0 to 2, so
  // start becomes 3. Since 5 <= 3 + 3, the item is sub-rubric 5 - 3 - 1 = 1 of the second rubric.
  // A row past the last block gives an empty item.
  for (int32_t i = 0; i < rubrics; ++i) {
    JProperty* rubric = viewRubric(i);
    if (start == row) return RowItem{rubric, nullptr};
    const int32_t subs = viewSubRubricCount(rubric);
    if (row <= start + subs) return RowItem{nullptr, viewSubRubric(rubric, row - start - 1)};
    start += subs + 1;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Chapter list

void TStartForm::selectChapter(int32_t p) {
  // A position without a chapter leaves the present selection as it was.
  JChapt* chapter = dataRoot->chapters->chapter(p);
  if (!chapter) return;
  // The rubric pointers belong to the old chapter, so they are dropped before the new one is set.
  currentRubric = nullptr;
  currentSubRubric = nullptr;
  currentChapter = chapter;
  showFirstRubric();
  loadChapterIntoArms();
}

// The first row of the method's list, not the chapter's first rubric (which
// the method may leave out): what is highlighted is what Space and Enter act
// on, and what the sub-rubric grid lists.
void TStartForm::showFirstRubric() {
  currentSubRubric = nullptr;
  // Row 0 is a rubric in tree mode as well, because a rubric precedes its sub-rubrics. With an
  // empty list this gives null.
  currentRubric = rowItem(0).rubric;
  DrawGrid1->setRowCount(std::max(1, rowCount()));
  DrawGrid1->setTopRow(0);
  DrawGrid1->placeCurrent(1, 0);
  // Passing null as the previous rubric makes any non-null rubric count as new. With no current
  // rubric the call would not rewind the grid, so the two lines after it do so in either case.
  loadSubRubricGrid(nullptr);
  DrawGrid2->setTopRow(0);
  DrawGrid2->placeCurrent(1, 0);
}

// The indent shows the level: five spaces for a sub-rubric, three for a heading rubric, none for
// an ordinary one. The search compares RowItem::text, which has no such indent added.
std::string TStartForm::rubricRowText(const RowItem& item) const {
  if (item.subRubric) return "     " + item.subRubric->text;
  if (!item.rubric) return {};
  return isHeadingRubric(item.rubric) ? "   " + item.rubric->text : item.rubric->text;
}

// Gives -1 for an empty item and also for one that the current method or mode does not show, such
// as a sub-rubric outside tree mode.
int32_t TStartForm::rowOfItem(const RowItem& item) const {
  if (item.empty()) return -1;
  return walkRows(*this, 0, [&](int32_t, const RowItem& row) { return row == item; });
}

void TStartForm::ChListerDrawCell(int /*col*/, int row, const Rect& rect, CellState state) {
  Canvas& canvas = ChLister->canvas();
  canvas.brush.style = BrushStyle::Solid;
  // The selected row is blue while the list has the focus and in the inactive colour otherwise, so
  // the user can see which list the keys act on.
  canvas.brush.color = state.selected ? (ChLister->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
  canvas.fillRect(rect);
  JChapt* chapter = dataRoot ? dataRoot->chapters->chapter(row) : nullptr;
  if (!chapter) return;
  std::string text = chapter->name;
  if (chapter->continuation) {
    text.insert(0, 5, ' ');
    canvas.font.setStyle(false, true);
  } else {
    canvas.font.setStyle(true, false);
  }
  // White on the highlight takes precedence; the current chapter appears in red only while its row
  // is not selected.
  canvas.font.color = state.selected ? clWhite : (chapter == currentChapter ? clRed : clBlack);
  canvas.textRect(rect, rect.left + 3, rect.top, text);
  if (state.selected) canvas.drawFocusRect(rect);
}

void TStartForm::ChListerMouseDown(MouseButton button, ShiftState, int x, int y) {
  if (button != MouseButton::Left) return;
  const GridCoord cell = ChLister->mouseCoord(x, y);
  // A press beside the cells is ignored, so a stray click does not reset the search or the cross.
  if (cell.row < 0 || cell.row >= ChLister->rowCount()) return;
  resetCross();
  selectChapter(cell.row);
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  // Clearing a filled box runs its change handler at once. Done after selectChapter, that handler
  // searches the new chapter and not the old one.
  L1Text->clear();
  L2Text->clear();
  enableBrowserGrids();
  scrollBrowserToTop();
  resetArmScroll();
  ChLister->invalidate();
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
}

// Each grid takes its new state at once: turned off and on again, the grid
// that has the keyboard focus would lose it.
void TStartForm::enableBrowserGrids() {
  // Tests the whole chapter, not the method's list, so the grid stays enabled when the method
  // shows none of the chapter's rubrics.
  const bool rubrics = currentChapter && currentChapter->rubricCount() > 0;
  DrawGrid1->setEnabled(rubrics);
  DrawGrid1->setTabStop(rubrics);
  const bool subs = currentRubric && currentRubric->subRubricCount() > 0;
  DrawGrid2->setEnabled(subs);
  DrawGrid2->setTabStop(subs);
}

void TStartForm::scrollBrowserToTop() {
  DrawGrid1->setTopRow(0);
  DrawGrid2->setTopRow(0);
}

// ---------------------------------------------------------------------------
// Rubric grid

void TStartForm::DrawGrid1DrawCell(int col, int row, const Rect& rect, CellState state) {
  Canvas& canvas = DrawGrid1->canvas();
  canvas.brush.style = BrushStyle::Solid;
  if (!currentChapter) {
    if (DrawGrid1->rowCount() != 1) DrawGrid1->setRowCount(1);
    canvas.brush.color = clWhite;
    canvas.fillRect(rect);
    return;
  }
  const int32_t n = std::max(1, rowCount());
  // Painting brings the row count up to date if it has fallen behind. It is set only when it
  // differs, since this runs inside a paint and resizing the grid for each cell would be wasted
  // work.
  if (DrawGrid1->rowCount() != n) DrawGrid1->setRowCount(n);
  const RowItem item = rowItem(row);
  if (col == 1) {
    // An empty row (a chapter without rubrics) shows no highlight.
    if (item.empty()) state.selected = false;
    canvas.brush.color = state.selected ? (DrawGrid1->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
    canvas.fillRect(rect);
    if (item.empty()) return;
    const bool heading = item.rubric && isHeadingRubric(item.rubric);
    const std::string text = rubricRowText(item);
    // Later tests win: a marked row is green, a selected one white, and a heading stays red
    // whether it is marked, selected or both.
    Color color = (item.marks() & kMainMark) ? clGreen : clWindowText;
    if (heading) color = clRed;
    if (state.selected) color = heading ? clRed : clWhite;
    canvas.font.color = color;
    drawRubricText(canvas, rect, item.reference(), text);
    if (state.selected) canvas.drawFocusRect(rect);
  } else {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (!item.empty() && (item.marks() & kMainMark)) canvas.draw(rect.left, rect.top, ImageList1, 1);
  }
}

void TStartForm::DrawGrid1MouseDown(MouseButton, ShiftState, int x, int y) {
  if (!currentChapter) return;
  const GridCoord cell = DrawGrid1->mouseCoord(x, y);
  // The grid keeps one blank row when the list is empty, so its own row count is not enough:
  // rowCount() is then 0 and the press is ignored.
  if (cell.row < 0 || cell.row >= rowCount()) return;
  const RowItem item = rowItem(cell.row);
  if (item.empty()) return;
  // A tree row for a sub-rubric sets currentSubRubric and leaves currentRubric null; a rubric row
  // does the reverse. Both are set together only through the sub-rubric grid. applyTreeMode relies
  // on this to tell the cases apart.
  currentSubRubric = item.subRubric;
  L2Text->clear();
  subRubricSearchRow = -1;
  // Kept before the change so that loadSubRubricGrid can tell a press on the same rubric from a
  // move to another one.
  const JProperty* previous = currentRubric;
  currentRubric = item.rubric;
  if (cell.col == 0) {
    if (!markToggle(item.rubric, item.subRubric)) return;
    // The highlight is put in the text column, because the draw handler shows a selection only in
    // column 1.
    DrawGrid1->setCurrent(1, cell.row);
    DrawGrid1->invalidate();
  }
  loadSubRubricGrid(previous);
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
  repaintCaseTable();
  refreshRemedyWindow();
}

// Follows a move of the selection with the same steps as a press, but toggles no mark. The row may
// be the blank one of an empty list, hence the test.
void TStartForm::DrawGrid1SelectCell(int, int row) {
  const RowItem item = rowItem(row);
  if (item.empty()) return;
  currentSubRubric = item.subRubric;
  L2Text->clear();
  subRubricSearchRow = -1;
  const JProperty* previous = currentRubric;
  currentRubric = item.rubric;
  loadSubRubricGrid(previous);
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
  repaintCaseTable();
  refreshRemedyWindow();
}

// Fits the sub-rubric grid to currentRubric, which must be set already. Without sub-rubrics the
// grid shows one blank row and is disabled, and it takes no part in tabbing.
void TStartForm::loadSubRubricGrid(const JProperty* previous) {
  if (currentRubric && currentRubric->subRubricCount() > 0) {
    DrawGrid2->setRowCount(currentRubric->subRubricCount());
    DrawGrid2->setEnabled(true);
    DrawGrid2->setTabStop(true);
  } else {
    DrawGrid2->setRowCount(1);
    DrawGrid2->setEnabled(false);
    DrawGrid2->setTabStop(false);
  }
  if (currentRubric != previous) {
    // The list of another rubric starts at its top: the scroll position and
    // highlight left by the previous list would hide its first sub-rubrics.
    // The sub-rubric grid has no selection step, so this moves nothing else.
    DrawGrid2->setTopRow(0);
    // Skipped when the rubric is unchanged, so pressing the same rubric again, for instance to
    // mark it, keeps the place in its sub-rubric list.
    DrawGrid2->setCurrent(1, 0);
  }
}

// ---------------------------------------------------------------------------
// Sub-rubric grid

void TStartForm::DrawGrid2DrawCell(int col, int row, const Rect& rect, CellState state) {
  // The row count follows the current rubric: rows of a rubric shown
  // before would show nothing.
  const int32_t n = std::max(1, subRubricRows());
  if (DrawGrid2->rowCount() != n) DrawGrid2->setRowCount(n);
  Canvas& canvas = DrawGrid2->canvas();
  canvas.brush.style = BrushStyle::Solid;
  JSubProperty* sub = currentRubric ? currentRubric->subRubric(row) : nullptr;
  if (col == 1) {
    // The grid has one blank row when there is no sub-rubric; that row must not look selected.
    if (!sub) state.selected = false;
    canvas.brush.color = state.selected ? (DrawGrid2->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
    canvas.fillRect(rect);
    if (!sub) return;
    canvas.font.color = state.selected ? clWhite : ((sub->marks & kMainMark) ? clGreen : clWindowText);
    drawRubricText(canvas, rect, sub->reference != 0, withoutLeadingBlanks(sub->text));
    if (state.selected) canvas.drawFocusRect(rect);
  } else {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (sub && (sub->marks & kMainMark)) canvas.draw(rect.left, rect.top, ImageList1, 1);
  }
}

void TStartForm::DrawGrid2MouseDown(MouseButton, ShiftState, int x, int y) {
  if (!currentRubric) return;
  const GridCoord cell = DrawGrid2->mouseCoord(x, y);
  // The blank row and a press outside the cells are both caught by the null test on the
  // sub-rubric.
  JSubProperty* sub = currentRubric->subRubric(cell.row);
  if (!sub) return;
  // currentRubric stays set here, so the rubric grid keeps its row while ShowPreparetClick prefers
  // the sub-rubric.
  currentSubRubric = sub;
  if (cell.col == 0) {
    if (!markToggle(nullptr, sub)) return;
    DrawGrid2->setCurrent(1, cell.row);
    DrawGrid2->invalidate();
  }
  refreshRemedyWindow();
  DrawGrid2->invalidate();
  repaintCaseTable();
}

// ---------------------------------------------------------------------------
// Keys of the chapter list and both grids

void TStartForm::pressSelectedCell(DrawGrid* grid, int col, ShiftState shift) {
  // Turns a key into a mouse press on the selected row, so keyboard and mouse share one path. The
  // column decides the effect in the browser grids: 0 toggles the mark, 1 selects.
  const int row = grid->row();
  Rect rect = grid->cellRect(col, row);
  if (rect.isEmpty()) {
    // The selected row was scrolled away; bring it back so the press lands
    // on it and not on whatever cell is at the top of the view.
    grid->setTopRow(row);
    rect = grid->cellRect(col, row);
    if (rect.isEmpty()) return;
  }
  // The point lies one pixel inside the cell, so the handler's mouseCoord finds this cell and not
  // a neighbour. The button must be the left one, since ChListerMouseDown ignores the others.
  grid->press(MouseButton::Left, shift | kLeftButton, rect.left + 1, rect.top + 1);
}

void TStartForm::DrawGrid1KeyDown(DrawGrid* grid, int& key, ShiftState shift) {
  switch (key) {
    case kKeyReturn:
      // Ctrl+Enter steps to the next match, as it does in the search boxes; plain Enter presses
      // the current cell.
      if (shift & kCtrl) {
        if (grid == DrawGrid1)
          L1NextClick();
        else
          L2NextClick();
      } else {
        pressSelectedCell(grid, grid->col(), shift);
      }
      // The key is a reference, and 0 tells the grid that the key has been used up; keys not
      // listed here are passed on unchanged.
      key = 0;
      break;
    case kKeySpace:
      // Column 0 is the mark column in the browser grids. The chapter list has no other column, so
      // Space selects the chapter there.
      pressSelectedCell(grid, 0, shift);
      key = 0;
      break;
    case kKeyEscape:
      (grid == DrawGrid1 ? L1Text : L2Text)->clear();
      key = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Tree mode

void TStartForm::N5Click() { N5->trigger(); }

// The rows are numbered anew; the highlight stays on the current rubric (or
// the sub-rubric whose tree row was current) and in view.
void TStartForm::applyTreeMode(bool checked) {
  // The tree shows the sub-rubrics between the rubrics, so their own panel is hidden while it is
  // on.
  Panel3->setVisible(!checked);
  treeMode = checked ? 1 : 0;
  // The item is remembered, not its row: the same rubric gets another row number once treeMode has
  // changed.
  RowItem current{currentRubric, nullptr};
  if (!currentRubric && currentSubRubric) {
    if (checked) {
      current = RowItem{nullptr, currentSubRubric};
    } else {
      // A sub-rubric row was current: its rubric lists it in the sub-rubric grid.
      currentRubric = currentSubRubric->owner;
      current = RowItem{currentRubric, nullptr};
      // The null argument rewinds the grid to its first row; the loop then moves the highlight to
      // the sub-rubric that was current in the tree.
      loadSubRubricGrid(nullptr);
      for (int32_t i = 0; currentRubric && i < currentRubric->subRubricCount(); ++i)
        if (currentRubric->subRubric(i) == currentSubRubric) DrawGrid2->placeCurrent(1, i);
    }
  }
  DrawGrid1->setRowCount(std::max(1, rowCount()));
  // -1, when nothing is current or the method leaves the item out, keeps the highlight where it
  // is.
  const int32_t row = rowOfItem(current);
  if (row >= 0) DrawGrid1->placeCurrent(1, row);
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
}

// ---------------------------------------------------------------------------
// Marks and methods

bool TStartForm::markToggle(JProperty* rubric, JSubProperty* subRubric) {
  // Returns true only if a mark was changed, which tells the mouse handlers whether to go on with
  // their repaints. If both arguments are given, the sub-rubric counts.
  const RowItem item = subRubric ? RowItem{nullptr, subRubric} : RowItem{rubric, nullptr};
  // References and entries without remedies cannot be marked. The empty() test must come first,
  // because remedies() is null for an empty item.
  if (item.empty() || item.reference() || item.remedies()->entryCount() == 0) return false;
  caseSaved = 0;
  EqS* engine = dataRoot->caseEngine.get();
  if (item.marks() & kMainMark) {
    // Removal is left entirely to the engine; only the marking branch below sets the bit itself,
    // with an OR that keeps the other bits of the mask.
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

void TStartForm::ClearMenuClick() {
  EqS* engine = dataRoot->caseEngine.get();
  // Passes this window's bit alone as the mask. Both grids and the case table are repainted
  // because they display these marks.
  engine->deleteLinesMarked(kMainMark);
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
  repaintCaseTable();
}

// Goes through the menu action, so a method chosen by code has the same effects as one chosen by
// the user. A tag that no action carries does nothing.
void TStartForm::setMethod(uint8_t tag) {
  for (QAction* action : MethodGroup->actions())
    if (action->data().toInt() == tag) {
      action->trigger();
      return;
    }
}

void TStartForm::MethodMenuClick(QAction* item) {
  item->setChecked(true);
  const int tag = item->data().toInt();
  static const QString captions[] = {
      QStringLiteral("Метод двойной реперторизации"), QStringLiteral("Простой усеченный метод"),
      QStringLiteral("Треножник Геринга"), QStringLiteral("Реперторизация по ключевому симптому")};
  // Maps the tag to a caption: 0 to the first, 32 to the second, 64 to the third and anything
  // else, which among the menu's tags is 128, to the fourth.
  setWindowTitle(captions[tag == 0 ? 0 : tag == 32 ? 1 : tag == 64 ? 2 : 3]);
  // Must precede showFirstRubric and loadChapterIntoArms, so that the grid is filled from the new
  // method's list.
  methodTag = static_cast<uint8_t>(tag);
  // The grid the user typed in keeps the keyboard.
  QWidget* focus = QApplication::focusWidget();
  resetCross();
  showFirstRubric();
  loadChapterIntoArms();
  L1Text->clear();
  L2Text->clear();
  rubricSearchRow = -1;
  subRubricSearchRow = -1;
  enableBrowserGrids();
  scrollBrowserToTop();
  resetArmScroll();
  // If the new first rubric has no sub-rubrics, enableBrowserGrids has disabled DrawGrid2; when
  // that grid had the focus, the rubric grid takes over.
  if ((focus == DrawGrid2 || focus == DrawGrid1) && !focus->isEnabled()) focus = DrawGrid1;
  // DrawGrid1 may be disabled too, so this is tested again. A focus widget in another window is
  // left alone.
  if (focus && focus->window() == this && focus->isEnabled() && !focus->hasFocus()) focus->setFocus();
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
}

// ---------------------------------------------------------------------------
// Search

std::string TStartForm::normalizeForSearch(std::string_view text) { return ::normalizeForSearch(text); }

int32_t TStartForm::findRubricRow(int32_t start, std::string_view searchText) const {
  if (!currentChapter || start < 0) return -1;
  // Lowered once for the whole walk and not again for each row.
  const std::string lowered = cp1251::toLower(searchText);
  // The row found is in the numbering of the grid, so in tree mode a match can be a sub-rubric's
  // row. The search includes start itself; without a match the result is -1.
  return walkRows(*this, start, [&](int32_t, const RowItem& item) {
    return searchTextMatchesLowered(item.text(), lowered);
  });
}

int32_t TStartForm::findSubRubricRow(int32_t start, std::string_view searchText) const {
  if (!currentRubric || start < 0) return -1;
  const std::string lowered = cp1251::toLower(searchText);
  // Searches all sub-rubrics of the current rubric, whatever the method, which matches the rows of
  // DrawGrid2.
  for (int32_t row = start; row < currentRubric->subRubricCount(); ++row)
    if (searchTextMatchesLowered(currentRubric->subRubric(row)->text, lowered)) return row;
  return -1;
}

void TStartForm::L1NextClick() {
  // The row count is passed as a function, so it is worked out when asked for; in tree mode it
  // costs a pass over the chapter.
  searchNextMatch(*L1Text, *DrawGrid1, rubricSearchRow, rubricFinder(), [this] { return rowCount(); });
}

void TStartForm::L2NextClick() {
  searchNextMatch(*L2Text, *DrawGrid2, subRubricSearchRow, subRubricFinder(), [this] { return subRubricRows(); });
}

void TStartForm::L1TextChange() {
  searchTextChanged(*L1Text, *DrawGrid1, rubricSearchRow, rubricFinder(), [this] { return rowCount(); });
}

void TStartForm::L2TextChange() {
  searchTextChanged(*L2Text, *DrawGrid2, subRubricSearchRow, subRubricFinder(), [this] { return subRubricRows(); });
}

SearchRowFinder TStartForm::rubricFinder() const {
  // Captures only the window, so each call reads the chapter, method and mode current at that
  // moment. The finder must not outlive the window.
  return [this](int32_t start, std::string_view q) { return findRubricRow(start, q); };
}

SearchRowFinder TStartForm::subRubricFinder() const {
  return [this](int32_t start, std::string_view q) { return findSubRubricRow(start, q); };
}

int32_t TStartForm::subRubricRows() const {
  return currentRubric ? currentRubric->subRubricCount() : 0;
}

void TStartForm::layoutSearchStrip(QWidget* strip, QLineEdit* box, QToolButton* button) {
  // Example: a strip 257 wide with a 23-pixel button leaves 257 - 23 - 10 = 224 for the box. With
  // the box at x = 2 the button goes to 2 + 224 + 3 = 229 and ends at 252, 5 pixels before the
  // edge. A strip too narrow for this gets a 10-pixel box.
  int width = strip->contentsRect().width() - button->width() - 10;
  if (width <= 0) width = 10;
  box->setGeometry(box->x(), box->y(), width, box->height());
  button->move(box->x() + width + 3, button->y());
}

// ---------------------------------------------------------------------------
// Repaints and the remedy window

void TStartForm::repaintBrowser() {
  ChLister->invalidate();
  DrawGrid1->invalidate();
  DrawGrid2->invalidate();
}

void TStartForm::repaintCaseTable() {
  // There may be no table for this window, in which case there is nothing to repaint.
  if (TCaseTable* table = TCaseTable::of(this)) table->repaintCaseTable();
}

void TStartForm::ShowPreparetClick() {
  if (!RichOut) return;
  RichOut->show();
  // A current sub-rubric takes precedence over its rubric. With neither, or without a remedy list,
  // the window is shown but its text is not replaced.
  JLekList* list = nullptr;
  if (currentSubRubric)
    list = currentSubRubric->remedies.get();
  else if (currentRubric)
    list = currentRubric->remedies.get();
  if (list) RichOut->showRemedyText(std::string(list->sourceText()), list->ownerTitle());
}

void TStartForm::refreshRemedyWindow() {
  // Only a window that is already open follows the selection; browsing does not bring up a closed
  // one.
  if (RichOut && RichOut->isVisible()) ShowPreparetClick();
}

// ---------------------------------------------------------------------------
// Cross workspace

void TStartForm::resetCross() {
  // This and the next two functions do nothing without the cross window, so chapter and method
  // changes can call them unconditionally, even from the constructor.
  if (KrestForm) KrestForm->showEverything();
}

void TStartForm::loadChapterIntoArms() {
  if (KrestForm) KrestForm->loadChapter(currentChapter);
}

void TStartForm::resetArmScroll() {
  if (KrestForm) KrestForm->resetArmScroll();
}

// ---------------------------------------------------------------------------
// Saving the case and ending the run

bool TStartForm::MenuSaveClick() {
  // The report command shares this dialog; a filter index it left behind
  // would point into the other list.
  SaveDialog1.filterIndex = 1;
  SaveDialog1.filter = QStringLiteral("Тарво|*.trv|Все файлы|*.*");
  SaveDialog1.defaultExt = QStringLiteral("trv");
  SaveDialog1.title = QStringLiteral("Сохранить");
  // The dialog holds only case names: the case's file, or the default name
  // in the folder of the last case.
  if (SaveDialog1.fileName.isEmpty()) SaveDialog1.fileName = toQString(defaultCaseName);
  const QString name = dialogs::saveFileDialog(this, SaveDialog1);
  // An empty name means the dialog gave no file. exitCheck relies on the result: true is returned
  // only once the case has been written.
  if (name.isEmpty()) return false;
  // An empty string means success; otherwise it is the text to show, and caseSaved stays as it was
  // so that leaving the program asks again.
  const std::string error = saveCase(dataRoot->caseEngine.get(), toNativePath(name), dataRoot.get());
  if (!error.empty()) {
    dialogs::messageBox(this, QStringLiteral("Тарво"), toQString(error), dialogs::MsgIcon::Error);
    return false;
  }
  caseSaved = 1;
  // The case is now known by its file, as after Open.
  const QString fullName = QFileInfo(name).absoluteFilePath();
  if (IllName) IllName->setText(fullName);
  setWindowTitle(fullName);
  return true;
}

// The argument changes only the wording of the question; closing by the window's frame passes
// true.
void TStartForm::ExitClick() { exitCheck(false); }

void TStartForm::exitCheck(bool closeBox) {
  // "No" is the starting value, so with nothing to save the function goes on to end the program
  // without asking.
  dialogs::MsgAnswer answer = dialogs::MsgAnswer::No;
  // Asks only if there are changes and the case has at least one line: a case whose lines were all
  // removed again is dropped without a question.
  if (caseSaved == 0 && dataRoot->caseEngine->lineCount() > 0) {
    answer = dialogs::messageBox(this, QStringLiteral("Тарво"),
                                 closeBox ? QStringLiteral("Сохранить данный случай в файл?")
                                          : QStringLiteral("Сохранить данный случай в файл"),
                                 dialogs::MsgIcon::Error, dialogs::MsgButtons::YesNoCancel, dialogs::MsgAnswer::No);
  }
  if (answer == dialogs::MsgAnswer::Cancel) return;
  // A save that was cancelled or failed keeps the program, and the case, open.
  if (answer == dialogs::MsgAnswer::Yes && !MenuSaveClick()) return;
  // Set before the loop test, so the wish to end is recorded even when no event loop is running
  // that exit could stop.
  terminateRequested = true;
  // Ends the message loop; outside one there is nothing to end (and exit
  // would make the next modal loop return at once).
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TStartForm::closeEvent(QCloseEvent* event) {
  // The window goes only when the application ends.
  event->ignore();
  // The close itself has been refused; if the user agrees to leave, exitCheck ends the event loop.
  exitCheck(true);
}

// ---------------------------------------------------------------------------
// Window state and size

void TStartForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // The old state comes from the event, so only entering or leaving the minimized state acts;
  // going from normal to maximized, for example, falls through both branches.
  const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
  if (isMinimized() && !wasMinimized) {
    // The whole application goes down with the main window.
    minimizedWithMe_.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // Windows that are hidden or minimized already are not recorded, so they are not opened when
      // the main window comes back.
      if (window == this || !window->isVisible() || window->isMinimized()) continue;
      if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) continue;
      minimizedWithMe_.append(window);
      window->showMinimized();
    }
  } else if (!isMinimized() && wasMinimized) {
    // The QPointers turn null for windows deleted in the meantime, and those the user has restored
    // already are skipped.
    for (const QPointer<QWidget>& window : minimizedWithMe_)
      if (window && window->isMinimized()) window->showNormal();
    minimizedWithMe_.clear();
  }
}

void TStartForm::applicationStateChanged(Qt::ApplicationState state) {
  // Clears just the minimized flag, so a window that was maximized before comes back maximized.
  // The state change then runs changeEvent, which restores the other windows.
  if (state == Qt::ApplicationActive && isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void TStartForm::resizeEvent(QResizeEvent* event) {
  const QSize wanted = event->size();
  const QSize old = event->oldSize();
  // The old size must itself meet the limits, or a window that starts without a valid size could
  // not get its first one. Example: from 757 by 547 to 380 by 547 is refused, because 380 < 400
  // and the old size is large enough.
  if ((wanted.width() < kMinWidth || wanted.height() < kMinHeight) && old.width() >= kMinWidth &&
      old.height() >= kMinHeight) {
    // A size below the limit is refused whole: the window keeps its size.
    resize(old);
    // resize(old) causes a resize event of its own, whose wanted size is within the limits and
    // therefore passes through to the base class.
    return;
  }
  QMainWindow::resizeEvent(event);
}

bool TStartForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // The resize is not consumed: control falls through to the base class, and the strip still
    // handles the event itself.
    if (watched == Panel4) layoutSearchStrip(Panel4, L1Text, L1Next);
    if (watched == Panel5) layoutSearchStrip(Panel5, L2Text, L2Next);
  } else if (event->type() == QEvent::KeyPress && (watched == L1Text || watched == L2Text)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports the main Enter key and the one on the keypad as different keys, so both are
    // accepted.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
      if (watched == L1Text)
        L1NextClick();
      else
        L2NextClick();
      // true stops the event here, so the search box does not treat Ctrl+Enter as an ordinary
      // Enter.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
