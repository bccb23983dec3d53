// The main window: the frame with the tool bars, the main menu, the
// repertorization methods, the browser above the case table, the status
// line, the exit check and the end of the run.
//
// The window owns the one repertory of the run and its case (CaseEvents, with
// the case session). Texts are cp1251 bytes in the model; the window converts
// them only where they meet a widget.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <memory>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/casereport.h"
#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/keys.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolButton;
class QWidget;
class ProgressBar;
class Browser;
class CaseEvents;
class CaseRecovery;
class CrossResultWindow;
class CrossWorkspace;
class RemedyTextWindow;
class SearchWindow;
class SplashWindow;

// Thrown out of the main window's construction when the user chose not to
// rebuild a damaged database: the program ends, the question having said why.
struct StartDeclined : std::runtime_error {
  StartDeclined() : std::runtime_error("declined") {}
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and fills the repertory: dat.dat beside the executable
  // when it exists, else the text sources tree.txt and 1.txt of the current
  // directory. `progress` (the splash window's bar) follows the load; it may
  // be null. A load or compile error propagates out of the constructor.
  //
  // The other windows of the run, made before this one; each may be null.
  struct Windows {
    CrossWorkspace* workspace = nullptr;
    CrossResultWindow* crossResult = nullptr;
    RemedyTextWindow* remedyText = nullptr;
    SplashWindow* splash = nullptr;
  };
  explicit MainWindow(ProgressBar* progress = nullptr) : MainWindow(progress, Windows()) {}
  MainWindow(ProgressBar* progress, Windows windows, QWidget* parent = nullptr);
  // The same with dat.dat beside the executable already read (at start-up,
  // on a thread of its own): the window takes that repertory, or meets that
  // load's error as if its own load had thrown it.
  struct LoadedDatabase {
    std::unique_ptr<Repertory> repertory;
    std::exception_ptr failure;
  };
  MainWindow(ProgressBar* progress, Windows windows, LoadedDatabase loaded);
  // Hides the cross workspace, writes dat.dat into the current directory
  // when none is there, then destroys the repertory.
  ~MainWindow() override;

  // ---- the repertory and the case ----
  std::unique_ptr<Repertory> dataRoot;
  // The case of the run; its change signals repaint the windows that show it.
  std::unique_ptr<CaseEvents> caseEvents;
  // The recovery copy of the case, written after each change of an unsaved case.
  CaseRecovery* caseRecovery = nullptr;
  uint8_t methodTag = 32;  // 0, 32, 64 or 128
  // Set when the window has told the application to end (exit check).
  bool terminateRequested = false;

  const Windows& windows() const { return windows_; }
  // False once the case changed since the last save (or the start).
  bool caseSaved() const;

  // ---- controls, by what they are ----
  QWidget* largeToolBar = nullptr;  // large tool bar (hidden at start; filled by the commands)
  QWidget* smallToolBar = nullptr;  // small tool bar (filled by the commands)
  QSplitter* browserCaseSplitter = nullptr;  // vertical: browser above, case panel below
  Browser* browser = nullptr;  // chapter list and rubric grids, above the case panel
  // Lower panel under browserCaseSplitter that holds the case table; it has an empty
  // QVBoxLayout without margins for the table widget.
  QWidget* casePanel = nullptr;
  // Case-name label of the case panel; the case table sets it when it builds
  // its panel (null until then).
  QLabel* caseNameLabel = nullptr;
  QStatusBar* statusLine = nullptr;
  // Small images; image 1 is the red tick of the mark columns.
  ImageList markImages;
  // Settings of the case dialogs, kept between uses (the save dialog also
  // serves the report, which sets its own filter and title).
  dialogs::FileDialogOptions openDialog;
  dialogs::FileDialogOptions saveDialog;

  // Main menu: the top-level menus and the items of this window.
  QMenu* fileMenu = nullptr;    // "Файл"
  QMenu* editMenu = nullptr;    // "Правка"
  QMenu* viewMenu = nullptr;    // "Просмотр"
  QMenu* showMenu = nullptr;    // "Вид"
  QMenu* helpTopMenu = nullptr; // "?"
  QAction* saveCaseAction = nullptr;   // "Сохранить", Ctrl+S
  QAction* saveCaseAsAction = nullptr;  // "Сохранить как…", Ctrl+Shift+S
  QAction* exitAction = nullptr;   // "Выход", Alt+X
  QAction* clearAction = nullptr;  // "Очистить", Ctrl+W
  QAction* unfilteredMethodAction = nullptr;  // method 0
  QAction* universalMethodAction = nullptr;     // method 32, checked at start
  QAction* triadMethodAction = nullptr;     // method 64
  QAction* crossMethodAction = nullptr;     // method 128
  QActionGroup* methodGroup = nullptr;
  QAction* treeModeAction = nullptr;  // "Дерево", Alt+T

  // Repaints the case table.
  void repaintCaseTable();

  // ---- marks and methods ----
  // Deletes every case line of the main window's bit; arm lines stay.
  void clearMainLines();
  void clearMainMarks() { clearMainLines(); }
  // The method items' shared handler, and the same by value (0, 32, 64, 128).
  void methodChosen(QAction* item);
  void setMethod(uint8_t tag);
  // The tree mode item ("Дерево") toggled.
  void toggleTreeMode();

  // ---- word search ----
  // The words of the repertory: built on the first search, dropped when the
  // repertory is replaced.
  WordIndex wordIndex;
  // The window "Поиск по словам"; made when first shown, it keeps its query
  // and results while the program runs.
  QPointer<SearchWindow> searchWindow;
  // Shows the search window in front with its query box selected.
  void showSearchWindow();

  // ---- a case of the card index ----
  // A case opened from (or stored as) a consultation of the card index
  // belongs to it: Save writes the case back there, and the reports'
  // heading names the patient, the date and the prescription. Opening a
  // case file, a new case or «Сохранить как…» into a file ends the link.
  struct ConsultationLink {
    std::function<bool()> save;
    std::function<casereport::Heading()> heading;
  };
  std::optional<ConsultationLink> consultationLink;

  // ---- case file and end of the run ----
  // Save case: a case that has a file is written to it; one without asks for
  // a name (saveCaseAs). True when it was written.
  bool saveCase();
  // Save as: asks for a file name with the save dialog and writes the case;
  // true when it was written (the case counts as saved). A write failure is shown.
  bool saveCaseAs();
  // How the questions name the case: its file's name, or «Случай без имени».
  QString caseDisplayName() const;
  // A "save the case?" question (Yes, No, Cancel): it names the case, shows
  // the question icon and has Yes as its default, so Enter keeps the work.
  dialogs::MsgAnswer askToSaveCase(const QString& question);
  // The exit command; the close box runs the same check with its own question.
  void exitProgram();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MainWindow(ProgressBar* progress, Windows windows, QWidget* parent, LoadedDatabase* loaded);
  // Writes the case to the file and names the case by it; a failure is shown.
  bool writeCase(const QString& name);
  void buildWindow();
  void buildMenus();
  void loadRepertory();
  // Asks whether to rebuild a damaged database from the text sources; on
  // Yes renames it aside and compiles the sources, on No throws StartDeclined.
  void rebuildDatabase(const std::string& database, const std::string& error);
  void exitCheck(bool closeBox);
  void applicationStateChanged(Qt::ApplicationState state);
  // The workspace's requests: the chapters, the exit and the help.
  void connectWorkspace();

  Windows windows_;
  std::optional<LoadedDatabase> loaded_;  // until loadRepertory takes it

  // The database beside the executable when it was rebuilt from the text
  // sources at start-up (the damaged file renamed); written again at the end.
  std::string rebuiltDatabase_;

  // Windows minimised together with this one, restored with it.
  QList<QPointer<QWidget>> minimizedWithMe_;
};
