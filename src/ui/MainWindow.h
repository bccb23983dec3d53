// The main window: the frame with the tool bars, the main menu, the
// repertorization methods, the browser above the case table, the status
// line, the exit check and the end of the run.
//
// The window owns the one repertory of the run and its case (CaseEvents, with
// the case session). Texts are cp1251 bytes in the model; the window converts
// them only where they meet a widget.
//
// The commands live by subject in CaseFileCommands, ReportCommands,
// ViewCommands and HelpCommands; the window keeps only its own (the exit,
// the methods, tree mode). Every command's action is a child of the window,
// found by its objectName (action()); layOutMenus places them in the menus.
// A new menu item: its action made by the commands of its subject, its name
// put into layOutMenus.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "model/selectors.h"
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
class CaseFileCommands;
class CaseRecovery;
class CaseTable;
class HelpCommands;
class UndoCommands;
class ReportCommands;
class ViewCommands;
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
  Method methodTag = Method::Truncated;
  // Set when the window has told the application to end (exit check).
  bool terminateRequested = false;

  const Windows& windows() const { return windows_; }
  // False once the case changed since the last save (or the start).
  bool caseSaved() const;

  // ---- the window's parts, by what they are ----
  Browser* browser() const { return browser_; }
  CaseTable* caseTable() const { return caseTable_; }
  QStatusBar* statusLine() const { return statusLine_; }
  QWidget* largeToolBar() const { return largeToolBar_; }
  QWidget* smallToolBar() const { return smallToolBar_; }
  QSplitter* browserCaseSplitter() const { return browserCaseSplitter_; }
  QWidget* casePanel() const { return casePanel_; }
  // Small images; image 1 is the red tick of the mark columns.
  const ImageList& markImages() const { return markImages_; }

  // ---- the commands, by subject ----
  CaseFileCommands* caseFileCommands() const { return caseFile_; }
  ReportCommands* reportCommands() const { return reports_; }
  ViewCommands* viewCommands() const { return view_; }
  HelpCommands* helpCommands() const { return help_; }

  // Every command's action lives in this window under its objectName; null
  // for a name no action has.
  QAction* action(const QString& name) const;
  // A top-level menu by its objectName (fileMenu, editMenu, viewMenu,
  // showMenu, helpTopMenu), or null.
  QMenu* menu(const QString& name) const;

  // The case's name in the caption and the case-name label.
  void setCaseName(const QString& name);
  QString caseName() const;

  // Lets the menu's shortcuts work while the remedy window or the cross
  // workspace is the active window; keys a focused control uses itself
  // (copy in a text box) stay that control's.
  void shareShortcuts();
  // The same for one more window of the main window's (the search window).
  void shareShortcutsWith(QWidget* window);

  // Repaints the case table.
  void repaintCaseTable();

  // ---- marks and methods ----
  // Deletes every case line of the main window's bit; arm lines stay.
  void clearMainLines();
  void clearMainMarks() { clearMainLines(); }
  // The method items' shared handler, and the same by the method.
  void methodChosen(QAction* item);
  void setMethod(Method method);
  // The tree mode item ("Дерево") toggled.
  void toggleTreeMode();

  // ---- word search ----
  // The words of the repertory: built on the first search, dropped when the
  // repertory is replaced.
  WordIndex wordIndex;
  // The window "Поиск по словам"; made when first shown, it keeps its query
  // and results while the program runs. Null before.
  SearchWindow* searchWindow() const;
  // Shows the search window in front with its query box selected.
  void showSearchWindow();

  // ---- case file and end of the run ----
  // Save case and save as (CaseFileCommands); true when the case was written.
  bool saveCase();
  bool saveCaseAs();
  // The exit command; the close box runs the same check with its own question.
  void exitProgram();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MainWindow(ProgressBar* progress, Windows windows, QWidget* parent, LoadedDatabase* loaded);
  void buildWindow();
  void buildMenus();
  // Places the commands' actions into the menus, in menu order.
  void layOutMenus();
  void loadRepertory();
  // Asks whether to rebuild a damaged database from the text sources; on
  // Yes renames it aside and compiles the sources, on No throws StartDeclined.
  void rebuildDatabase(const std::string& database, const std::string& error);
  void exitCheck(bool closeBox);
  void applicationStateChanged(Qt::ApplicationState state);
  // The workspace's requests: the chapters, the exit and the help.
  void connectWorkspace();
  // The settings of the last run applied to the windows (places, splitters,
  // view switches, font sizes), each later change noted in them.
  void restoreSettings();
  // The places and columns as they are now, and the settings file written.
  void noteSettings();

  Windows windows_;
  std::optional<LoadedDatabase> loaded_;

  QWidget* largeToolBar_ = nullptr;  // large tool bar (hidden at start; filled by the view commands)
  QWidget* smallToolBar_ = nullptr;  // small tool bar (filled by the view commands)
  QSplitter* browserCaseSplitter_ = nullptr;  // vertical: browser above, case panel below
  Browser* browser_ = nullptr;  // chapter list and rubric grids, above the case panel
  // Lower panel under browserCaseSplitter_ that holds the case table.
  QWidget* casePanel_ = nullptr;
  CaseTable* caseTable_ = nullptr;
  QStatusBar* statusLine_ = nullptr;
  ImageList markImages_;
  QActionGroup* methodGroup_ = nullptr;
  QPointer<SearchWindow> searchWindow_;
  // Set once the case has a name of its own (New, Open, Save, recovery):
  // a method switch no longer puts the method's name in the caption.
  bool caseNamed_ = false;

  CaseFileCommands* caseFile_ = nullptr;
  ReportCommands* reports_ = nullptr;
  ViewCommands* view_ = nullptr;
  UndoCommands* undo_ = nullptr;  // «Отменить», «Повторить»
  HelpCommands* help_ = nullptr;  // until loadRepertory takes it

  // The database beside the executable when it was rebuilt from the text
  // sources at start-up (the damaged file renamed); written again at the end.
  std::string rebuiltDatabase_;

  // Windows minimised together with this one, restored with it.
  QList<QPointer<QWidget>> minimizedWithMe_;
};
