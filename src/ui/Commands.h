// The main window's commands: the menu items and both tool bars that reach
// them, new, open and save of a case, the report commands, the help topics,
// the web page, the About box, the cross workspace, the tool-bar and hint
// switches, the status-bar hint, the layout switch and the font sizes.
//
// One Commands object lives as a child of the main window; the window's
// constructor creates it. Menu items and tool buttons carry their member
// names as objectName, so they can be found on the window.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/casereport.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "ui/FontSizesDialog.h"

class AnalysisWindow;
class HelpViewer;
class Repertory;
class QAction;
class QPrinter;
class QToolButton;
class QWidget;
class MainWindow;
class RemedyTextWindow;

namespace commands {

// Topics of the help file, by their anchors.
extern const QString kContentsTopic;  // "СОДЕРЖАНИЕ"
extern const QString kGibsonTopic;    // "Соответствие препаратов по Гибсону"

// The help file's name beside the executable.
inline constexpr const char* kHelpFile = "Tarvo.html";
// The sound of the About box, beside the executable.
inline constexpr const char* kAboutSound = "Utopia Default.wav";

// The long part of a hint: what follows its first "|", else the whole hint.
QString longHint(const QString& hint);

// The remedy index (analysis/remedyindex.h) as an HTML page (the generated
// Gibson topic).
QString gibsonIndexHtml(const Repertory& root);

// Chooses the printer for a report; false when the user cancelled. By
// default the print dialog asks (never in the dialog seam's test mode,
// where printing is cancelled unless a test supplies its own choice).
using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrinterChoice(PrinterChoice choice);  // an empty function: the print dialog

}  // namespace commands

class Commands : public QObject {
  Q_OBJECT

 public:
  // Adds the menu items and tool buttons to the window and installs the
  // application's hint handler.
  explicit Commands(MainWindow* form);
  ~Commands() override;

  // The commands of a main window; null before they are built.
  static Commands* of(const MainWindow* form);

  // ---- main menu items ----
  QAction* newCaseAction = nullptr;                  // "Новый", Ctrl+N
  QAction* openCaseAction = nullptr;             // "Открыть", Ctrl+O
  QAction* saveReportAction = nullptr;       // "Сохранить отчет", Ctrl+F2
  QAction* reportSeparator = nullptr;                   // separator
  QAction* printAction = nullptr;          // "Печать", Ctrl+P
  QAction* copyAction = nullptr;  // "Копировать", Ctrl+C
  QAction* selectAllAction = nullptr;        // "Выделить все", Ctrl+A
  QAction* searchAction = nullptr;           // "Поиск по словам…", Ctrl+F
  QAction* crossAction = nullptr;            // "Реперторизация по кресту", Ctrl+Alt+K
  QAction* crossSeparator = nullptr;                  // separator
  QAction* gibsonAction = nullptr;           // "Соответствие по Гибсону", Ctrl+Alt+G
  QAction* largeToolBarAction = nullptr;   // "Большие кнопки", Alt+B
  QAction* hintsAction = nullptr;  // "Показывать подсказки", Ctrl+Alt+H
  QAction* layoutSwitchAction = nullptr;                   // hidden: Ctrl+R, the layout switch
  QAction* browserHiddenAction = nullptr;              // hidden: holds the layout switch's state
  QAction* remediesAction = nullptr;     // "Препараты", Alt+P
  QAction* fontSizesAction = nullptr;                  // "Размер шрифтов..."
  QAction* helpAction = nullptr;             // "Помощь", F1
  QAction* webPageAction = nullptr;                 // "WWW-страница"
  QAction* aboutAction = nullptr;            // "О программе", Ctrl+Shift+F1
  QAction* analysisAction = nullptr;         // "Анализ случая", Ctrl+Alt+A (Просмотр)
  QAction* saveAnalysisAction = nullptr;     // "Сохранить анализ…", Ctrl+Shift+F2 (Файл)
  QAction* printAnalysisAction = nullptr;    // "Печать анализа…", Ctrl+Shift+P (Файл)

  // ---- small tool bar (smallToolBar), left to right ----
  QToolButton* crossSmallButton = nullptr;
  QToolButton* printSmallButton = nullptr;
  QToolButton* clearSmallButton = nullptr;
  QToolButton* searchSmallButton = nullptr;
  QToolButton* gibsonSmallButton = nullptr;
  QToolButton* openSmallButton = nullptr;
  QToolButton* saveSmallButton = nullptr;
  QToolButton* reportSmallButton = nullptr;
  QToolButton* remediesSmallButton = nullptr;
  QToolButton* analysisSmallButton = nullptr;
  QToolButton* helpSmallButton = nullptr;
  QToolButton* exitSmallButton = nullptr;

  // ---- large tool bar (largeToolBar), left to right ----
  QToolButton* crossLargeButton = nullptr;
  QToolButton* printLargeButton = nullptr;
  QToolButton* clearLargeButton = nullptr;
  QToolButton* searchLargeButton = nullptr;
  QToolButton* gibsonLargeButton = nullptr;
  QToolButton* openLargeButton = nullptr;
  QToolButton* saveLargeButton = nullptr;
  QToolButton* reportLargeButton = nullptr;
  QToolButton* remediesLargeButton = nullptr;
  QToolButton* analysisLargeButton = nullptr;
  QToolButton* helpLargeButton = nullptr;
  QToolButton* exitLargeButton = nullptr;

  // The report's save dialog; it remembers the last report's name and type,
  // apart from the case dialog, so neither offers the other's file.
  dialogs::FileDialogOptions SaveReportDialog;
  // The report name offered when no report has been saved yet.
  static constexpr const char* kReportBaseName = "\xce\xf2\xf7\xe5\xf2";  // "Отчет" (cp1251)

  // Lets the menu's shortcuts work while the remedy window or the cross
  // workspace is the active window; keys a focused control uses itself
  // (copy in a text box) stay that control's.
  void shareShortcuts();
  // The same for one more window of the main window's (the search window).
  void shareShortcutsWith(QWidget* window);

  // ---- commands ----
  // New case: asks Open's question about an unsaved case with lines, then
  // the case takes the default name and the main window's marks are cleared
  // (arm lines stay).
  void newCase();
  // "Очистить": the main window's lines go, after Open's question when they
  // are unsaved.
  void clearMainMarks();
  // Whether lines carrying one of `bits` may go: true when there are none,
  // the case is saved, or the user answered No to Open's question or Yes and
  // the save succeeded.
  bool mayLoseLines(int32_t bits);
  // Open case: offers to save an unsaved case, then reads the chosen file
  // into an emptied case.
  void openCase();
  // The second half of Open: the named file read into an emptied case, with
  // Open's message when it cannot be read (also for a case file named on the
  // command line).
  void openCaseFile(const QString& name);
  // Open's question before an unsaved case with lines is replaced ("Текущий
  // случай не сохранен. Сохранить в файл?", naming the case, Yes the
  // default); true when the case may go: it was saved, had nothing in it, the
  // user answered No, or Yes and the save succeeded.
  bool mayReplaceCase();
  // Save report: the remedy window's text as plain text or RTF. With the
  // window closed, the remedies of the current symptom (see reportWindow).
  void saveReport();
  // Print report, of the same text as saveReport.
  void printReport();
  void copyReport();
  void selectReportText();
  // Shows the cross workspace in front.
  void showCrossWorkspace();
  // "Анализ случая": the analysis window in front, refreshed; the first
  // time it opens beside the main window.
  void showAnalysis();
  // "Сохранить анализ…" and "Печать анализа…" of the main menu: the current
  // case's analysis, as many remedies as the window shows, whether or not
  // the window is open.
  void saveAnalysis();
  void printAnalysis();
  // The analysis window; created (hidden) on first use. It follows every
  // change of the case and of its sort mode while it is shown.
  AnalysisWindow* analysisWindow();
  // The analysis heading: the case file's name (or the unnamed case's) and
  // today's date.
  casereport::Heading analysisHeading() const;
  // The help file at its contents, and the Gibson topic.
  void showHelpContents();
  void showGibsonIndex();
  void openWebPage();
  void showAbout();
  // Switches between the small and the large tool bar.
  void toggleLargeToolBar();
  // Tooltips and status-bar hints on or off.
  void toggleHints();
  // Shows or hides the browser above the case table.
  void toggleBrowser();
  // The font-size dialog; after OK the sizes are applied.
  void chooseFontSizes();

  // The sizes as the font dialog finds them on the windows.
  FontSizes currentFontSizes() const;
  // Applies the three sizes: chapter list, rubric lists with the remedy
  // window and the arms, case table.
  void applyFontSizes(const FontSizes& sizes);

  // Whether hints are shown (the check of hintsAction).
  bool hintsOn() const;

  // Opens the help file beside the executable at a topic (empty: its top).
  void showHelpTopic(const QString& topic);
  // The help window; created on first use.
  HelpViewer* helpViewer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The remedy window holding the report: shown, as it is; closed, filled
  // unseen with the current symptom's remedies. Null, after a one-line
  // message beginning with nothingText, when that symptom has none.
  RemedyTextWindow* reportWindow(const QString& nothingText);
  void buildMenuItems();
  void buildToolBars();
  // The application's hint changed.
  void hintChanged(const QString& hint);
  // Runs Save case; true when the case was written.
  bool saveCase();
  void applyChapterListSize(int size);
  void applyRubricListSize(int size);
  void applyHints(bool on);
  void applyToolBars(bool large);
  void applyLayout(bool browserShown);

  MainWindow* form_;
  HelpViewer* help_ = nullptr;
  AnalysisWindow* analysis_ = nullptr;
  bool analysisPlaced_ = false;  // placed beside the main window once
  // The menu's keyed actions, which shareShortcuts hands to other windows.
  QList<QAction*> keyedActions() const;
  // Height of the browser when the layout switch hid it.
  int browserHeight_ = -1;
};
