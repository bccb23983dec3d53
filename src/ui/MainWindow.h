// The main window: the repertory browser (chapter list, rubric grid,
// sub-rubric grid with their search boxes), the repertorization methods, the
// main window's symptom marks, the exit check and the end of the run.
//
// The window owns the one data root of the run. Texts are cp1251 bytes in the
// model; the window converts them only where they meet a widget.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/repertory.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/keys.h"
#include "ui/SearchText.h"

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

// What one row of the rubric grid shows: a rubric, a sub-rubric (tree mode),
// or nothing when both are null.
struct RowItem {
  Rubric* rubric = nullptr;
  SubRubric* subRubric = nullptr;
  bool empty() const { return rubric == nullptr && subRubric == nullptr; }
  // The item's text, reference flag, marks and remedy list (the rubric's
  // or the sub-rubric's; empty values for an empty item).
  const std::string& text() const;
  bool reference() const;
  int32_t marks() const;
  RemedyList* remedies() const;
  bool operator==(const RowItem&) const = default;
};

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
  explicit MainWindow(ProgressBar* progress = nullptr, QWidget* parent = nullptr);
  // Hides the cross workspace, writes dat.dat into the current directory
  // when none is there, then destroys the repertory.
  ~MainWindow() override;

  // ---- state read and written by the other windows ----
  std::unique_ptr<Repertory> dataRoot;
  Chapter* currentChapter = nullptr;
  Rubric* currentRubric = nullptr;
  SubRubric* currentSubRubric = nullptr;
  int32_t rubricSearchRow = -1;
  int32_t subRubricSearchRow = -1;
  uint8_t caseSaved = 1;  // 0 once the user marked or unmarked since the last save
  uint8_t treeMode = 0;
  uint8_t methodTag = 32;  // 0, 32, 64 or 128
  // Set when the window has told the application to end (exit check).
  bool terminateRequested = false;

  // ---- controls, by what they are ----
  QWidget* largeToolBar = nullptr;  // large tool bar (hidden at start; filled by the commands)
  QWidget* smallToolBar = nullptr;  // small tool bar (filled by the commands)
  QSplitter* browserCaseSplitter = nullptr;  // vertical: browser above, case panel below
  QSplitter* chapterSplitter = nullptr;  // chapter list | rest of the browser
  QSplitter* rubricSplitter = nullptr;  // rubricPanel | subRubricPanel
  DrawGrid* chapterList = nullptr;
  QWidget* rubricPanel = nullptr;  // rubric search strip and rubric grid
  QWidget* subRubricPanel = nullptr;  // sub-rubric search strip and grid; hidden in tree mode
  QWidget* rubricSearchStrip = nullptr;  // rubric search strip
  QWidget* subRubricSearchStrip = nullptr;  // sub-rubric search strip
  QLineEdit* rubricSearchBox = nullptr;
  QToolButton* rubricSearchNext = nullptr;
  QLineEdit* subRubricSearchBox = nullptr;
  QToolButton* subRubricSearchNext = nullptr;
  DrawGrid* rubricGrid = nullptr;  // rubrics
  DrawGrid* subRubricGrid = nullptr;  // sub-rubrics of currentRubric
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
  QAction* exitAction = nullptr;   // "Выход", Alt+X
  QAction* clearAction = nullptr;  // "Очистить", Ctrl+W
  QAction* unfilteredMethodAction = nullptr;  // method 0
  QAction* universalMethodAction = nullptr;     // method 32, checked at start
  QAction* triadMethodAction = nullptr;     // method 64
  QAction* crossMethodAction = nullptr;     // method 128
  QActionGroup* methodGroup = nullptr;
  QAction* treeModeAction = nullptr;  // "Дерево", Alt+T

  // ---- browser ----
  // Makes chapter p current and loads it into the grids and the cross arms;
  // a position outside the chapter list does nothing.
  void selectChapter(int32_t p);
  // Rows of the rubric grid: the current method's view of the chapter, and
  // in tree mode each rubric followed by its own view's sub-rubrics.
  int32_t rowCount() const;
  RowItem rowItem(int32_t row) const;
  // The chapter's rubrics listed under the current method.
  int32_t viewRubricCount() const;
  Rubric* viewRubric(int32_t position) const;
  // A rubric's sub-rubrics listed in tree mode under the current method.
  int32_t viewSubRubricCount(Rubric* rubric) const;
  SubRubric* viewSubRubric(Rubric* rubric, int32_t position) const;

  // Repaints the chapter list, the rubric grid and the sub-rubric grid.
  void repaintBrowser();
  // Repaints the case table.
  void repaintCaseTable();
  // When the remedy text window is shown, reshows the remedies of
  // currentSubRubric, or of currentRubric without one.
  void refreshRemedyWindow();
  // Shows the remedy text window with the remedies of currentSubRubric, or
  // of currentRubric without one.
  void showRemedies();

  // ---- marks and methods ----
  // Marks or unmarks a rubric (sub-rubric null) or a sub-rubric (rubric
  // null) with the main window's bit 1. False when refused: a cross
  // reference or a symptom without remedies. Repainting is the caller's.
  bool markToggle(Rubric* rubric, SubRubric* subRubric);
  // Deletes every case line of the main window's bit; arm lines stay.
  void clearMainLines();
  void clearMainMarks() { clearMainLines(); }
  // The method items' shared handler, and the same by value (0, 32, 64, 128).
  void methodChosen(QAction* item);
  void setMethod(uint8_t tag);

  // ---- search ----
  static std::string normalizeForSearch(std::string_view text);
  int32_t findRubricRow(int32_t start, std::string_view searchText) const;
  int32_t findSubRubricRow(int32_t start, std::string_view searchText) const;
  void findNextRubric();
  void findNextSubRubric();
  void rubricSearchChanged();
  void subRubricSearchChanged();

  // ---- tree mode ----
  void toggleTreeMode();

  // ---- case file and end of the run ----
  // Save case: asks for a file name with the save dialog and writes the case;
  // true when it was written (caseSaved becomes 1). A write failure is shown.
  bool saveCaseAs();
  // The exit command; the close box runs the same check with its own question.
  void exitProgram();

  // ---- event handlers of the grids (public for the keyboard and for tests) ----
  void chapterListPressed(MouseButton button, ShiftState shift, int x, int y);
  void rubricGridPressed(MouseButton button, ShiftState shift, int x, int y);
  void subRubricGridPressed(MouseButton button, ShiftState shift, int x, int y);
  void rubricCellSelected(int col, int row);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWindow();
  void buildMenus();
  void loadRepertory();
  // Asks whether to rebuild a damaged database from the text sources; on
  // Yes renames it aside and compiles the sources, on No throws StartDeclined.
  void rebuildDatabase(const std::string& database, const std::string& error);
  void drawChapterCell(int col, int row, const Rect& rect, CellState state);
  void drawRubricCell(int col, int row, const Rect& rect, CellState state);
  void drawSubRubricCell(int col, int row, const Rect& rect, CellState state);
  void browserGridKeyDown(DrawGrid* grid, int& key, ShiftState shift);
  void pressSelectedCell(DrawGrid* grid, int col, ShiftState shift);
  // Fits the sub-rubric grid to the current rubric; a rubric other than
  // `previous` is shown from its first sub-rubric.
  void loadSubRubricGrid(const Rubric* previous);
  // After the rubric list was replaced (chapter, method): its first row is
  // highlighted and current, its sub-rubrics listed from the top.
  void showFirstRubric();
  // The text a row of the rubric grid draws (headings and sub-rubrics set in).
  std::string rubricRowText(const RowItem& item) const;
  int32_t rowOfItem(const RowItem& item) const;
  void enableBrowserGrids();
  void scrollBrowserToTop();
  // The search boxes' row finders, and the sub-rubric grid's rows as its
  // list has them now.
  SearchRowFinder rubricFinder() const;
  SearchRowFinder subRubricFinder() const;
  int32_t subRubricRows() const;
  void layoutSearchStrip(QWidget* strip, QLineEdit* box, QToolButton* button);
  void applyTreeMode(bool checked);
  void exitCheck(bool closeBox);
  void applicationStateChanged(Qt::ApplicationState state);
  // Calls into the cross workspace and its arms.
  void resetCross();
  void loadChapterIntoArms();
  void resetArmScroll();

  // The database beside the executable when it was rebuilt from the text
  // sources at start-up (the damaged file renamed); written again at the end.
  std::string rebuiltDatabase_;

  // Windows minimised together with this one, restored with it.
  QList<QPointer<QWidget>> minimizedWithMe_;
};
