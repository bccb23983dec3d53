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
#include <filesystem>
#include <system_error>

#include "analysis/caseengine.h"
#include "model/textimport.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseRecovery.h"
#include "ui/CaseTable.h"
#include "ui/Commands.h"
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

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the end of the run

MainWindow::MainWindow(ProgressBar* progress, Windows windows, LoadedDatabase loaded)
    : MainWindow(progress, windows, nullptr, &loaded) {}

MainWindow::MainWindow(ProgressBar* progress, Windows windows, QWidget* parent)
    : MainWindow(progress, windows, parent, nullptr) {}

MainWindow::MainWindow(ProgressBar* progress, Windows windows, QWidget* parent, LoadedDatabase* loaded)
    : QMainWindow(parent), windows_(windows) {
  buildWindow();

  if (loaded) loaded_ = std::move(*loaded);
  dataRoot = std::make_unique<Repertory>();
  dataRoot->progressBar = progress;
  loadRepertory();
  caseEvents = std::make_unique<CaseEvents>(*dataRoot);
  caseRecovery = new CaseRecovery(*caseEvents, *dataRoot, statusLine, this);

  browser = new Browser(*dataRoot, *caseEvents, markImages, {windows_.workspace, windows_.remedyText});
  browserCaseSplitter->insertWidget(0, browser);
  browserCaseSplitter->setStretchFactor(0, 1);
  browserCaseSplitter->setStretchFactor(1, 0);
  browserCaseSplitter->setSizes({290, 200});

  // The commands: menu items, tool bars and the application's hint handler.
  auto* commands = new Commands(this);

  // The case table takes its initial layout and display state; it sets caseNameLabel.
  casePanel->layout()->addWidget(new CaseTable(this, *caseEvents, casePanel));
  // The menu's keys work from the remedy window and the cross workspace too.
  commands->shareShortcuts();
  // The card index's menu items and buttons; its window comes on first use.
  PatientsWindow::install(this);
  // Run installed, the first case and report dialogs open among the user's
  // own files rather than in the program's data folder.
  const QString firstFolder = firstDialogFolder();
  openDialog.initialDir = saveDialog.initialDir = commands->SaveReportDialog.initialDir = firstFolder;

  connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::applicationStateChanged);

  setWindowTitle(QStringLiteral("Простой усеченный метод"));
  if (caseNameLabel) caseNameLabel->setText(toQString(defaultCaseName));
  methodTag = 32;
  browser->selectChapter(0);
  connectWorkspace();
}

void MainWindow::connectWorkspace() {
  CrossWorkspace* workspace = windows_.workspace;
  if (!workspace) return;
  workspace->attachCase({caseEvents.get(), &markImages, windows_.crossResult, windows_.remedyText, [this](int32_t bits) {
                           Commands* commands = Commands::of(this);
                           return !commands || commands->mayLoseLines(bits);
                         }});
  connect(workspace, &CrossWorkspace::chaptersRequested, this, [this] {
    if (isMinimized())
      showNormal();
    else
      show();
    raise();
    activateWindow();
  });
  connect(workspace, &CrossWorkspace::exitRequested, this, &MainWindow::exitProgram);
  connect(workspace, &CrossWorkspace::helpRequested, this, [this] {
    if (Commands* commands = Commands::of(this)) commands->showHelpTopic(commands::kContentsTopic);
  });
  // The workspace, centred like this window and smaller, would be hidden
  // exactly behind it.
  if (!workspace->isVisible()) workspace->placeBehind(this);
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
  delete searchWindow;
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
  delete searchWindow;
  wordIndex.clear();
  delete browser;
  browser = nullptr;
  delete CaseTable::of(this);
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

  casePanel = new QWidget(browserCaseSplitter);
  casePanel->setObjectName(QStringLiteral("casePanel"));
  auto* caseLayout = new QVBoxLayout(casePanel);
  caseLayout->setContentsMargins(0, 0, 0, 0);
  caseLayout->setSpacing(0);
  statusLine = statusBar();
  statusLine->setObjectName(QStringLiteral("statusLine"));
  statusLine->setSizeGripEnabled(true);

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
  saveCaseAsAction = item(fileMenu, "saveCaseAsAction", QStringLiteral("Сохранить как…"),
                          QStringLiteral("Ctrl+Shift+S"), QStringLiteral("Сохранить текущий случай в другой файл"));
  exitAction = item(fileMenu, "exitAction", QStringLiteral("Выход"), QStringLiteral("Alt+X"),
                  QStringLiteral("Выход из программы"));
  connect(saveCaseAction, &QAction::triggered, this, [this] { saveCase(); });
  connect(saveCaseAsAction, &QAction::triggered, this, [this] { saveCaseAs(); });
  connect(exitAction, &QAction::triggered, this, [this] { exitProgram(); });

  editMenu = bar->addMenu(QStringLiteral("Правка"));
  editMenu->setObjectName(QStringLiteral("editMenu"));
  clearAction = item(editMenu, "clearAction", QStringLiteral("Очистить"), QStringLiteral("Ctrl+W"),
                   QStringLiteral("Снять выделение всех симптомов"));
  // Unsaved lines are not wiped without the question Open asks.
  connect(clearAction, &QAction::triggered, this, [this] {
    if (Commands* commands = Commands::of(this))
      commands->clearMainMarks();
    else
      clearMainLines();
  });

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
  connect(treeModeAction, &QAction::triggered, this, [this](bool checked) { browser->setTreeMode(checked); });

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
// Tree mode

void MainWindow::toggleTreeMode() { treeModeAction->trigger(); }

// ---------------------------------------------------------------------------
// Marks and methods

void MainWindow::clearMainLines() { caseEvents->clearLines(CaseSession::kMainWindowBit); }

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
  browser->applyMethod(tag);
}

// ---------------------------------------------------------------------------
// Repaints

void MainWindow::repaintCaseTable() {
  if (CaseTable* table = CaseTable::of(this)) table->repaintCaseTable();
}

// ---------------------------------------------------------------------------
// Word search

void MainWindow::showSearchWindow() {
  if (!searchWindow) {
    searchWindow = new SearchWindow(*dataRoot, wordIndex, *caseEvents, *browser, markImages, this);
    searchWindow->setFontSize(browser->rubricGrid->gridFont().size);
    // The menu's keys work from the search window too.
    if (Commands* commands = Commands::of(this)) commands->shareShortcutsWith(searchWindow);
    // Over the case panel, so that the browser stays in sight when a result
    // is shown there.
    QPoint at = casePanel->mapToGlobal(QPoint(0, 0));
    if (const QScreen* screen = this->screen()) {
      const QRect free = screen->availableGeometry();
      at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - searchWindow->width())));
      at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - searchWindow->height())));
    }
    searchWindow->move(at);
  }
  if (searchWindow->isMinimized()) searchWindow->showNormal();
  searchWindow->show();
  searchWindow->raise();
  searchWindow->activateWindow();
  searchWindow->queryEdit->setFocus();
  searchWindow->queryEdit->selectAll();
}

// ---------------------------------------------------------------------------
// Saving the case and ending the run

bool MainWindow::saveCase() {
  if (consultationLink) return consultationLink->save();
  const std::string& file = caseEvents->session().fileName();
  return file.empty() ? saveCaseAs() : writeCase(fromNativePath(file));
}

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
  return !name.isEmpty() && writeCase(name);
}

bool MainWindow::writeCase(const QString& name) {
  const std::string error = caseEvents->save(toNativePath(name));
  if (!error.empty()) {
    dialogs::messageBox(this, QStringLiteral("Тарво"), toQString(error), dialogs::MsgIcon::Error);
    return false;
  }
  // The case is now known by its file, as after Open.
  consultationLink.reset();
  const QString fullName = QFileInfo(name).absoluteFilePath();
  if (caseNameLabel) caseNameLabel->setText(fullName);
  setWindowTitle(fullName);
  saveDialog.fileName = fullName;
  return true;
}

QString MainWindow::caseDisplayName() const {
  if (consultationLink && caseNameLabel) return caseNameLabel->text();
  const std::string& file = caseEvents ? caseEvents->session().fileName() : std::string();
  if (!file.empty()) return QFileInfo(fromNativePath(file)).fileName();
  return QFileInfo(toQString(defaultCaseName)).completeBaseName();
}

dialogs::MsgAnswer MainWindow::askToSaveCase(const QString& question) {
  return dialogs::messageBox(this, QStringLiteral("Тарво"),
                             QStringLiteral("«%1»\n").arg(caseDisplayName()) + question,
                             dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNoCancel, dialogs::MsgAnswer::Yes);
}

void MainWindow::exitProgram() { exitCheck(false); }

void MainWindow::exitCheck(bool closeBox) {
  dialogs::MsgAnswer answer = dialogs::MsgAnswer::No;
  if (!caseSaved() && caseEvents->engine().lineCount() > 0) {
    answer = askToSaveCase(closeBox ? QStringLiteral("Сохранить данный случай в файл?")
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
