#include "ui/MainWindow.h"
#include "ui/PatientsWindow.h"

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
#include <algorithm>
#include <functional>
#include <filesystem>
#include <system_error>

#include "analysis/caseengine.h"
#include "analysis/fullnames.h"
#include "analysis/glossary.h"
#include "model/textimport.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseRecovery.h"
#include "ui/CaseTable.h"
#include "ui/RemedyTextWindow.h"
#include "ui/Actions.h"
#include "ui/AppSettings.h"
#include "ui/PlaceKeeper.h"
#include "ui/WindowPlacement.h"
#include "ui/cross/CrossResultWindow.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/Glossing.h"
#include "ui/RemedyNaming.h"
#include "ui/UndoCommands.h"
#include "ui/SearchWindow.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/appvalues.h"
#include "ui/dialogfolder.h"

namespace {

constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;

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

// The window's caption for a method while the case has no name.
QString methodCaption(Method method) {
  switch (method) {
    case Method::DoubleRepertorization: return QStringLiteral("Метод двойной реперторизации");
    case Method::Truncated: return QStringLiteral("Простой усеченный метод");
    case Method::HeringsTripod: return QStringLiteral("Треножник Геринга");
    case Method::Keynote: return QStringLiteral("Реперторизация по ключевому симптому");
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the end of the run

MainWindow::MainWindow(ProgressBar* progress, Windows windows, LoadedDatabase loaded)
    : MainWindow(progress, windows, nullptr, &loaded) {}

MainWindow::MainWindow(ProgressBar* progress, Windows windows, QWidget* parent)
    : MainWindow(progress, windows, parent, nullptr) {}

MainWindow::MainWindow(ProgressBar* progress, Windows windows, QWidget* parent, LoadedDatabase* loaded)
    : QMainWindow(parent), windows_(windows) {
  // The Russian glossary beside dat.dat, read when first needed.
  glossing::useFile(exeDir + "/" + kGlossaryFileName);
  glossing::setInHints(true);
  // The remedies' full names beside dat.dat, read when first needed.
  remedynaming::useFile(exeDir + "/" + RemedyFullNames::kFileName);
  // What the last run left in the settings file (a new run, as far as
  // settings go).
  appsettings::reload();
  buildWindow();

  if (loaded) loaded_ = std::move(*loaded);
  dataRoot = std::make_unique<Repertory>();
  dataRoot->progressBar = progress;
  loadRepertory();
  caseEvents = std::make_unique<CaseEvents>(*dataRoot);
  caseRecovery = new CaseRecovery(*caseEvents, *dataRoot, statusLine_, this);

  browser_ = new Browser(*dataRoot, *caseEvents, markImages_, windows_.remedyText);
  // The cross arms follow the browser's chapter and method.
  if (CrossWorkspace* workspace = windows_.workspace) {
    connect(browser_, &Browser::listsRestarted, workspace, &CrossWorkspace::showEverything);
    connect(browser_, &Browser::chapterShown, workspace, &CrossWorkspace::loadChapter);
    connect(browser_, &Browser::scrolledToTop, workspace, &CrossWorkspace::resetArmScroll);
  }
  browserCaseSplitter_->insertWidget(0, browser_);
  // A window larger than the design size gives a third of the gain to the
  // case table, so that a case of ten symptoms is in sight at the first start.
  browserCaseSplitter_->setStretchFactor(0, 2);
  browserCaseSplitter_->setStretchFactor(1, 1);
  browserCaseSplitter_->setSizes({290, 200});

  // The case table takes its initial layout and display state.
  caseTable_ = new CaseTable(*caseEvents, markImages_, casePanel_);
  casePanel_->layout()->addWidget(caseTable_);

  // The commands by subject; each makes its actions in this window.
  caseFile_ = new CaseFileCommands(*caseEvents, this);
  connect(caseFile_, &CaseFileCommands::caseNamed, this, &MainWindow::setCaseName);
  ReportCommands::Sources sources;
  sources.repertory = dataRoot.get();
  sources.events = caseEvents.get();
  sources.browser = browser_;
  sources.remedyText = windows_.remedyText;
  sources.workspace = windows_.workspace;
  sources.caseFile = caseFile_;
  sources.chartFontSize = [this] { return caseTable_->caseTableFontSize(); };
  sources.shareKeys = [this](QWidget* window) { shareShortcutsWith(window); };
  reports_ = new ReportCommands(sources, this);
  ViewCommands::Parts parts;
  parts.largeToolBar = largeToolBar_;
  parts.smallToolBar = smallToolBar_;
  parts.browserCaseSplitter = browserCaseSplitter_;
  parts.browser = browser_;
  parts.caseTable = caseTable_;
  parts.statusLine = statusLine_;
  parts.remedyText = windows_.remedyText;
  parts.workspace = windows_.workspace;
  parts.showWordSearch = [this] { showSearchWindow(); };
  view_ = new ViewCommands(parts, this);
  connect(view_, &ViewCommands::fontSizesApplied, this, [this](const FontSizes& sizes) {
    if (SearchWindow* search = searchWindow_) search->setFontSize(sizes.rubricListSize);
    reports_->setChartFontSize(sizes.caseTableSize);
  });
  help_ = new HelpCommands(*dataRoot, windows_.splash, this);
  undo_ = new UndoCommands(*caseEvents, this);
  // The card index's commands; its window and file come on first use.
  PatientsWindow::install({this, *dataRoot, *caseEvents, *caseFile_, caseRecovery,
                           [this](const QString& name) { setCaseName(name); }, [this] { return saveCaseAs(); }});
  layOutMenus();
  view_->buildToolBars();

  // The menu's keys work from the remedy window and the cross workspace too.
  shareShortcuts();
  // Run installed, the first case and report dialogs open among the user's
  // own files rather than in the program's data folder.
  const QString firstFolder = firstDialogFolder();
  caseFile_->openDialog.initialDir = caseFile_->saveDialog.initialDir = reports_->SaveReportDialog.initialDir =
      firstFolder;

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::applicationStateChanged);

  setWindowTitle(QStringLiteral("Простой усеченный метод"));
  caseTable_->setCaseName(toQString(defaultCaseName));
  methodTag = Method::Truncated;
  browser_->selectChapter(0);
  connectWorkspace();
  restoreSettings();
}

// ---------------------------------------------------------------------------
// What is kept between runs

void MainWindow::restoreSettings() {
  AppSettings& settings = appsettings::current();
  // The windows at their places of the last run, or at their first ones.
  new PlaceKeeper(this, QStringLiteral("main"), [](QWidget* window) {
    placement::setFrame(window, placement::firstMainFrame(placement::availableArea(window)),
                        placement::frameMargins(window));
  });
  keepSplitter(browserCaseSplitter_, QStringLiteral("browserCase"));
  keepSplitter(browser_, QStringLiteral("browser"));
  keepSplitter(browser_->rubricSplitter(), QStringLiteral("rubrics"));
  // A window opened from this one: beside it, or over it without hiding the
  // symptom just chosen.
  auto besideMe = [this](QWidget* window) {
    const QRect screen = placement::availableArea(this);
    const QMargins margins = placement::frameMargins(this);
    const QRect place = placement::besideOrOver(frameGeometry(), window->size().grownBy(margins), screen,
                                                browser_->currentSymptomOnScreen());
    placement::setFrame(window, place, margins);
  };
  if (RemedyTextWindow* remedies = windows_.remedyText) new PlaceKeeper(remedies, QStringLiteral("remedies"), besideMe);
  if (CrossWorkspace* workspace = windows_.workspace)
    new PlaceKeeper(workspace, QStringLiteral("cross"), [this](QWidget* window) {
      // Behind this window, its caption and tool bar in sight.
      static_cast<CrossWorkspace*>(window)->placeBehind(this);
    });
  if (CrossResultWindow* result = windows_.crossResult)
    new PlaceKeeper(result, QStringLiteral("crossResult"), [this](QWidget* window) {
      const QWidget* owner = windows_.workspace && windows_.workspace->isVisible()
                                 ? static_cast<QWidget*>(windows_.workspace)
                                 : static_cast<QWidget*>(this);
      const QMargins margins = placement::frameMargins(owner);
      placement::setFrame(window,
                          placement::besideOrOver(owner->frameGeometry(), window->size().grownBy(margins),
                                                  placement::availableArea(owner)),
                          margins);
    });
  help_->setWindowPlacement(besideMe);

  // The view as it was left.
  auto check = [this](const char* name, bool on) {
    QAction* item = action(QString::fromLatin1(name));
    if (item && item->isChecked() != on) item->trigger();
  };
  check("largeToolBarAction", settings.largeButtons);
  check("hintsAction", settings.hints);
  check("treeModeAction", settings.treeMode);
  check("remedyCountsAction", settings.remedyCounts);
  check("glossHintsAction", settings.glossHints);
  const FontSizes shown = view_->currentFontSizes();
  FontSizes sizes = shown;
  if (settings.chapterListFont) sizes.chapterListSize = settings.chapterListFont;
  if (settings.rubricListFont) sizes.rubricListSize = settings.rubricListFont;
  if (settings.caseTableFont) sizes.caseTableSize = settings.caseTableFont;
  if (sizes.chapterListSize != shown.chapterListSize || sizes.rubricListSize != shown.rubricListSize ||
      sizes.caseTableSize != shown.caseTableSize)
    view_->applyFontSizes(sizes);

  // Each change noted as it is made; the file is written at the end.
  auto note = [this](const char* name, bool AppSettings::*flag) {
    if (QAction* item = action(QString::fromLatin1(name)))
      connect(item, &QAction::toggled, this, [flag](bool on) { appsettings::current().*flag = on; });
  };
  note("largeToolBarAction", &AppSettings::largeButtons);
  note("hintsAction", &AppSettings::hints);
  note("treeModeAction", &AppSettings::treeMode);
  note("remedyCountsAction", &AppSettings::remedyCounts);
  note("glossHintsAction", &AppSettings::glossHints);
  connect(view_, &ViewCommands::fontSizesApplied, this, [](const FontSizes& applied) {
    AppSettings& now = appsettings::current();
    now.chapterListFont = applied.chapterListSize;
    now.rubricListFont = applied.rubricListSize;
    now.caseTableFont = applied.caseTableSize;
  });
}

void MainWindow::noteSettings() {
  // Where the windows stand now (the places were noted as they moved; a
  // window moved while hidden is noted here).
  for (QWidget* window : QApplication::topLevelWidgets())
    if (PlaceKeeper* keeper = PlaceKeeper::of(window)) keeper->note();
  if (searchWindow_) searchWindow_->noteColumns();
  appsettings::save();
}

void MainWindow::connectWorkspace() {
  CrossWorkspace* workspace = windows_.workspace;
  if (!workspace) return;
  workspace->attachCase({caseEvents.get(), &markImages_, windows_.crossResult, windows_.remedyText,
                         [this](int32_t bits) { return caseFile_->mayLoseLines(bits, windows_.workspace); }});
  connect(workspace, &CrossWorkspace::chaptersRequested, this, [this] {
    if (isMinimized())
      showNormal();
    else
      show();
    raise();
    activateWindow();
  });
  connect(workspace, &CrossWorkspace::exitRequested, this, &MainWindow::exitProgram);
  connect(workspace, &CrossWorkspace::helpRequested, this,
          [this] { help_->showHelpTopic(commands::kContentsTopic); });
  // The workspace, centred like this window and smaller, would be hidden
  // exactly behind it: its place keeper puts it behind and aside.
}

bool MainWindow::caseSaved() const { return !caseEvents || caseEvents->saved(); }

void MainWindow::loadRepertory() {
  const std::string database = exeDir + "/dat.dat";
  if (!loaded_ && !textfile::exists(database)) {
    importTextSources(dataRoot.get(), "tree.txt", "1.txt");
    if (!hasRubrics(*dataRoot))
      dialogs::messageBox(nullptr, QStringLiteral("Тарво"),
                          QStringLiteral("В файлах tree.txt и 1.txt не найдено ни одной рубрики. "
                                         "Реперторий пуст, файл dat.dat записан не будет."),
                          dialogs::MsgIcon::Warning);
    return;
  }
  try {
    if (loaded_) {
      // Read before the window was made; its error is met here like our own.
      LoadedDatabase loaded = std::move(*loaded_);
      loaded_.reset();
      if (loaded.failure) std::rethrow_exception(loaded.failure);
      if (loaded.repertory) {
        loaded.repertory->progressBar = dataRoot->progressBar;
        dataRoot = std::move(loaded.repertory);
        return;
      }
    }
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
  // The failed load may have left part of a repertory behind. Nothing may
  // go on pointing into the repertory that is replaced.
  wordIndex.clear();
  delete searchWindow_;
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
  noteSettings();
  // Nothing may repaint the cross while the repertory goes away.
  if (windows_.workspace) windows_.workspace->closeForShutdown();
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
  // The windows that show the case go before it, the case before the repertory.
  delete searchWindow_;
  wordIndex.clear();
  delete browser_;
  browser_ = nullptr;
  delete caseTable_;
  caseTable_ = nullptr;
  delete caseRecovery;
  caseRecovery = nullptr;
  caseEvents.reset();
  dataRoot.reset();
}

// ---------------------------------------------------------------------------
// The window's layout

void MainWindow::buildWindow() {
  setObjectName(QStringLiteral("MainWindow"));
  setFont(toQFont(Font("Arial", 8)));
  resize(757, 547);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  markImages_.add(blankImage());
  markImages_.add(markTick());

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  largeToolBar_ = new QWidget(central);
  largeToolBar_->setObjectName(QStringLiteral("largeToolBar"));
  largeToolBar_->setFixedHeight(58);
  largeToolBar_->hide();
  smallToolBar_ = new QWidget(central);
  smallToolBar_->setObjectName(QStringLiteral("smallToolBar"));
  smallToolBar_->setFixedHeight(32);
  column->addWidget(largeToolBar_);
  column->addWidget(smallToolBar_);

  browserCaseSplitter_ = new QSplitter(Qt::Vertical, central);
  browserCaseSplitter_->setObjectName(QStringLiteral("browserCaseSplitter"));
  browserCaseSplitter_->setHandleWidth(5);
  browserCaseSplitter_->setChildrenCollapsible(false);
  column->addWidget(browserCaseSplitter_, 1);

  casePanel_ = new QWidget(browserCaseSplitter_);
  casePanel_->setObjectName(QStringLiteral("casePanel"));
  auto* caseLayout = new QVBoxLayout(casePanel_);
  caseLayout->setContentsMargins(0, 0, 0, 0);
  caseLayout->setSpacing(0);
  statusLine_ = statusBar();
  statusLine_->setObjectName(QStringLiteral("statusLine"));
  statusLine_->setSizeGripEnabled(true);

  buildMenus();
}

void MainWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("mainMenu"));
  const std::pair<const char*, QString> menus[] = {
      {"fileMenu", QStringLiteral("Файл")},    {"editMenu", QStringLiteral("Правка")},
      {"viewMenu", QStringLiteral("Просмотр")}, {"showMenu", QStringLiteral("Вид")},
      {"helpTopMenu", QStringLiteral("?")},
  };
  for (const auto& [name, caption] : menus) bar->addMenu(caption)->setObjectName(QString::fromLatin1(name));

  // The window's own commands: the exit, the methods and tree mode.
  QAction* exit = actions::make(this, "exitAction", QStringLiteral("Выход"), QStringLiteral("Alt+X"),
                                QStringLiteral("Выход из программы"), "exit");
  connect(exit, &QAction::triggered, this, [this] { exitProgram(); });

  methodGroup_ = new QActionGroup(this);
  methodGroup_->setExclusive(true);
  struct MethodItem {
    const char* name;
    QString caption;
    const char* shortcut;
    Method method;
  };
  const MethodItem methods[] = {
      {"unfilteredMethodAction", QStringLiteral("Метод двойной реперторизации"), "Ctrl+Alt+L", Method::DoubleRepertorization},
      {"universalMethodAction", QStringLiteral(" Простой усеченный метод"), "Ctrl+Alt+U", Method::Truncated},
      {"triadMethodAction", QStringLiteral("Треножник Геринга"), "Ctrl+Alt+T", Method::HeringsTripod},
      {"crossMethodAction", QStringLiteral("По ключевому симптому"), "Ctrl+Alt+S", Method::Keynote},
  };
  for (const MethodItem& m : methods) {
    QAction* action = actions::make(this, m.name, m.caption, QString::fromLatin1(m.shortcut));
    action->setCheckable(true);
    action->setData(QVariant::fromValue(m.method));
    action->setChecked(m.method == Method::Truncated);
    methodGroup_->addAction(action);
  }
  connect(methodGroup_, &QActionGroup::triggered, this, [this](QAction* action) { methodChosen(action); });

  QAction* treeMode = actions::make(this, "treeModeAction", QStringLiteral("Дерево"), QStringLiteral("Alt+T"));
  treeMode->setCheckable(true);
  connect(treeMode, &QAction::triggered, this, [this](bool checked) { browser_->setTreeMode(checked); });
}

void MainWindow::layOutMenus() {
  // Each menu's items from top to bottom, by action name; "-name" is a
  // separator of that name. A new menu item is made by its subject's
  // commands and placed here.
  const std::pair<const char*, std::vector<const char*>> layout[] = {
      {"fileMenu",
       {"newCaseAction", "openCaseAction", "recentCasesAction", "saveCaseAction", "saveCaseAsAction", "saveReportAction",
        "saveAnalysisAction", "-reportSeparator", "printAction", "printAnalysisAction", "-patientsSeparator",
        "patientsAction", "patientsBackupAction", "-exitSeparator", "exitAction"}},
      {"editMenu",
       {"undoAction", "redoAction", "-undoSeparator", "copyAction", "selectAllAction", "lineOffAction", "clearAction",
        "searchAction"}},
      {"viewMenu",
       {"unfilteredMethodAction", "universalMethodAction", "triadMethodAction", "crossMethodAction", "crossAction",
        "analysisAction", "-crossSeparator", "gibsonAction", "browserHiddenAction"}},
      {"showMenu",
       {"largeToolBarAction", "hintsAction", "glossHintsAction", "remediesAction", "treeModeAction",
        "remedyCountsAction",
        "fontSizesAction"}},
      {"helpTopMenu", {"helpAction", "webPageAction", "aboutAction"}},
  };
  for (const auto& [menuName, items] : layout) {
    QMenu* into = menu(QString::fromLatin1(menuName));
    for (const char* name : items) {
      if (name[0] == '-') {
        QAction* separator = into->addSeparator();
        separator->setObjectName(QString::fromLatin1(name + 1));
      } else {
        // A name here that no command made is a slip of the layout.
        QAction* item = action(QString::fromLatin1(name));
        Q_ASSERT_X(item, "layOutMenus", name);
        if (item) into->addAction(item);
      }
    }
  }
}

QAction* MainWindow::action(const QString& name) const { return actions::named(this, name); }

QMenu* MainWindow::menu(const QString& name) const {
  return menuBar()->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------------------
// Tree mode

void MainWindow::toggleTreeMode() { action(QStringLiteral("treeModeAction"))->trigger(); }

// ---------------------------------------------------------------------------
// Marks and methods

void MainWindow::clearMainLines() { caseEvents->clearLines(CaseSession::kMainWindowBit); }

void MainWindow::setMethod(Method method) {
  for (QAction* action : methodGroup_->actions())
    if (action->data().value<Method>() == method) {
      action->trigger();
      return;
    }
}

void MainWindow::methodChosen(QAction* item) {
  item->setChecked(true);
  const Method method = item->data().value<Method>();
  // Once the case has a name (opened, saved, new) the caption keeps it.
  if (!caseNamed_) setWindowTitle(methodCaption(method));
  methodTag = method;
  browser_->applyMethod(method);
}

// ---------------------------------------------------------------------------
// Repaints

void MainWindow::repaintCaseTable() {
  if (caseTable_) caseTable_->repaintCaseTable();
}

// ---------------------------------------------------------------------------
// The case's name and the shared keys

void MainWindow::setCaseName(const QString& name) {
  if (caseTable_) caseTable_->setCaseName(name);
  setWindowTitle(name);
  caseNamed_ = true;
}

QString MainWindow::caseName() const { return caseTable_ ? caseTable_->caseName() : QString(); }

void MainWindow::shareShortcuts() {
  shareShortcutsWith(windows_.remedyText);
  shareShortcutsWith(windows_.workspace);
}

void MainWindow::shareShortcutsWith(QWidget* window) {
  if (!window) return;
  // The menu's keyed actions and the window's own.
  QList<QAction*> keyed;
  std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (action->menu()) collect(action->menu()->actions());
      if (!action->shortcut().isEmpty() && !keyed.contains(action)) keyed.push_back(action);
    }
  };
  collect(menuBar()->actions());
  collect(actions());
  // A key the window has an action of its own for stays the window's.
  QList<QKeySequence> own;
  for (QAction* action : window->actions()) own += action->shortcuts();
  for (QAction* action : keyed)
    if (!window->actions().contains(action) && !own.contains(action->shortcut())) window->addAction(action);
}

// ---------------------------------------------------------------------------
// Word search

SearchWindow* MainWindow::searchWindow() const { return searchWindow_; }

void MainWindow::showSearchWindow() {
  if (!searchWindow_) {
    searchWindow_ = new SearchWindow(
        *dataRoot, wordIndex, *caseEvents,
        [this](int chapter, int rubric, int sub) { return browser_->showSymptom(chapter, rubric, sub); }, markImages_,
        this);
    searchWindow_->setFontSize(browser_->rubricListFontSize());
    // The menu's keys work from the search window too.
    shareShortcutsWith(searchWindow_);
    searchWindow_->restoreColumns();
    // At first beside this window, or over it without hiding the symptom
    // chosen; later where the user left it.
    new PlaceKeeper(searchWindow_, QStringLiteral("search"), [this](QWidget* window) {
      const QMargins margins = placement::frameMargins(this);
      placement::setFrame(window,
                          placement::besideOrOver(frameGeometry(), window->size().grownBy(margins),
                                                  placement::availableArea(this), browser_->currentSymptomOnScreen()),
                          margins);
    });
    // A symptom shown in the browser from there stays in sight.
    connect(searchWindow_, &SearchWindow::symptomShown, this, [this] {
      placement::uncover(searchWindow_, this, browser_->currentSymptomOnScreen());
    });
  }
  if (searchWindow_->isMinimized()) searchWindow_->showNormal();
  searchWindow_->show();
  searchWindow_->raise();
  searchWindow_->activateWindow();
  searchWindow_->focusQuery();
}

// ---------------------------------------------------------------------------
// Saving the case and ending the run

bool MainWindow::saveCase() { return caseFile_->saveCase(); }

bool MainWindow::saveCaseAs() { return caseFile_->saveCaseAs(); }

void MainWindow::exitProgram() { exitCheck(false); }

void MainWindow::exitCheck(bool closeBox) {
  dialogs::MsgAnswer answer = dialogs::MsgAnswer::No;
  if (!caseSaved() && caseEvents->engine().lineCount() > 0) {
    answer = caseFile_->askToSaveCase(closeBox ? QStringLiteral("Сохранить данный случай в файл?")
                                    : QStringLiteral("Сохранить данный случай в файл"));
  }
  if (answer == dialogs::MsgAnswer::Cancel) return;
  // A save that was cancelled or failed keeps the program, and the case, open.
  if (answer == dialogs::MsgAnswer::Yes && !saveCase()) return;
  terminateRequested = true;
  // The case was saved or given up: nothing is left to recover.
  if (caseRecovery) caseRecovery->discard();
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
