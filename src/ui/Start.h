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

#include "model/model.h"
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
  JProperty* rubric = nullptr;
  JSubProperty* subRubric = nullptr;
  bool empty() const { return rubric == nullptr && subRubric == nullptr; }
  // The item's text, reference flag, marks and remedy list (the rubric's
  // or the sub-rubric's; empty values for an empty item).
  const std::string& text() const;
  bool reference() const;
  int32_t marks() const;
  JLekList* remedies() const;
  bool operator==(const RowItem&) const = default;
};

// Thrown out of the main window's construction when the user chose not to
// rebuild a damaged database: the program ends, the question having said why.
struct StartDeclined : std::runtime_error {
  StartDeclined() : std::runtime_error("declined") {}
};

class TStartForm : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and fills the repertory: dat.dat beside the executable
  // when it exists, else the text sources tree.txt and 1.txt of the current
  // directory. `progress` (the splash window's bar) follows the load; it may
  // be null. A load or compile error propagates out of the constructor.
  explicit TStartForm(ProgressBar* progress = nullptr, QWidget* parent = nullptr);
  // Hides the cross workspace, writes dat.dat into the current directory
  // when none is there, then destroys the repertory.
  ~TStartForm() override;

  // ---- state read and written by the other windows ----
  std::unique_ptr<JTarvoData> dataRoot;
  JChapt* currentChapter = nullptr;
  JProperty* currentRubric = nullptr;
  JSubProperty* currentSubRubric = nullptr;
  int32_t rubricSearchRow = -1;
  int32_t subRubricSearchRow = -1;
  uint8_t caseSaved = 1;  // 0 once the user marked or unmarked since the last save
  uint8_t treeMode = 0;
  uint8_t methodTag = 32;  // 0, 32, 64 or 128
  // Set when the window has told the application to end (exit check).
  bool terminateRequested = false;

  // ---- controls, by their designer names ----
  QWidget* ToolPanel1 = nullptr;  // large tool bar (hidden at start; filled by the commands)
  QWidget* ToolPanel2 = nullptr;  // small tool bar (filled by the commands)
  QSplitter* Splitter3 = nullptr;  // vertical: browser above, case panel below
  QSplitter* Splitter1 = nullptr;  // chapter list | rest of the browser
  QSplitter* Splitter2 = nullptr;  // Panel2 | Panel3
  DrawGrid* ChLister = nullptr;
  QWidget* Panel2 = nullptr;  // rubric search strip and rubric grid
  QWidget* Panel3 = nullptr;  // sub-rubric search strip and grid; hidden in tree mode
  QWidget* Panel4 = nullptr;  // rubric search strip
  QWidget* Panel5 = nullptr;  // sub-rubric search strip
  QLineEdit* L1Text = nullptr;
  QToolButton* L1Next = nullptr;
  QLineEdit* L2Text = nullptr;
  QToolButton* L2Next = nullptr;
  DrawGrid* DrawGrid1 = nullptr;  // rubrics
  DrawGrid* DrawGrid2 = nullptr;  // sub-rubrics of currentRubric
  // Lower panel under Splitter3 that holds the case table; it has an empty
  // QVBoxLayout without margins for the table widget.
  QWidget* BaseForResult = nullptr;
  // Case-name label of the case panel; the case table sets it when it builds
  // its panel (null until then).
  QLabel* IllName = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  // Small images; image 1 is the red tick of the mark columns.
  ImageList ImageList1;
  // Settings of the case dialogs, kept between uses (the save dialog also
  // serves the report, which sets its own filter and title).
  dialogs::FileDialogOptions OpenDialog1;
  dialogs::FileDialogOptions SaveDialog1;

  // Main menu: the top-level menus and the items of this window.
  QMenu* FileMenu = nullptr;    // "Файл"
  QMenu* EditMenu = nullptr;    // "Правка"
  QMenu* ViewMenu = nullptr;    // "Просмотр"
  QMenu* ShowMenu = nullptr;    // "Вид"
  QMenu* HelpTopMenu = nullptr; // "?"
  QAction* MenuSave = nullptr;   // "Сохранить", Ctrl+S
  QAction* ExitMenu = nullptr;   // "Выход", Alt+X
  QAction* ClearMenu = nullptr;  // "Очистить", Ctrl+W
  QAction* BogerMenu = nullptr;  // method 0
  QAction* URMenu = nullptr;     // method 32, checked at start
  QAction* TRMenu = nullptr;     // method 64
  QAction* KRMenu = nullptr;     // method 128
  QActionGroup* MethodGroup = nullptr;
  QAction* N5 = nullptr;  // "Дерево", Alt+T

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
  JProperty* viewRubric(int32_t position) const;
  // A rubric's sub-rubrics listed in tree mode under the current method.
  int32_t viewSubRubricCount(JProperty* rubric) const;
  JSubProperty* viewSubRubric(JProperty* rubric, int32_t position) const;

  // Repaints the chapter list, the rubric grid and the sub-rubric grid.
  void repaintBrowser();
  // Repaints the case table.
  void repaintCaseTable();
  // When the remedy text window is shown, reshows the remedies of
  // currentSubRubric, or of currentRubric without one.
  void refreshRemedyWindow();
  // Shows the remedy text window with the remedies of currentSubRubric, or
  // of currentRubric without one.
  void ShowPreparetClick();

  // ---- marks and methods ----
  // Marks or unmarks a rubric (sub-rubric null) or a sub-rubric (rubric
  // null) with the main window's bit 1. False when refused: a cross
  // reference or a symptom without remedies. Repainting is the caller's.
  bool markToggle(JProperty* rubric, JSubProperty* subRubric);
  // Deletes every case line of the main window's bit; arm lines stay.
  void ClearMenuClick();
  void clearMainMarks() { ClearMenuClick(); }
  // The method items' shared handler, and the same by value (0, 32, 64, 128).
  void MethodMenuClick(QAction* item);
  void setMethod(uint8_t tag);

  // ---- search ----
  static std::string normalizeForSearch(std::string_view text);
  int32_t findRubricRow(int32_t start, std::string_view searchText) const;
  int32_t findSubRubricRow(int32_t start, std::string_view searchText) const;
  void L1NextClick();
  void L2NextClick();
  void L1TextChange();
  void L2TextChange();

  // ---- tree mode ----
  void N5Click();

  // ---- case file and end of the run ----
  // Save case: asks for a file name with the save dialog and writes the case;
  // true when it was written (caseSaved becomes 1). A write failure is shown.
  bool MenuSaveClick();
  // The exit command; the close box runs the same check with its own question.
  void ExitClick();

  // ---- event handlers of the grids (public for the keyboard and for tests) ----
  void ChListerMouseDown(MouseButton button, ShiftState shift, int x, int y);
  void DrawGrid1MouseDown(MouseButton button, ShiftState shift, int x, int y);
  void DrawGrid2MouseDown(MouseButton button, ShiftState shift, int x, int y);
  void DrawGrid1SelectCell(int col, int row);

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
  void ChListerDrawCell(int col, int row, const Rect& rect, CellState state);
  void DrawGrid1DrawCell(int col, int row, const Rect& rect, CellState state);
  void DrawGrid2DrawCell(int col, int row, const Rect& rect, CellState state);
  void DrawGrid1KeyDown(DrawGrid* grid, int& key, ShiftState shift);
  void pressSelectedCell(DrawGrid* grid, int col, ShiftState shift);
  // Fits the sub-rubric grid to the current rubric; a rubric other than
  // `previous` is shown from its first sub-rubric.
  void loadSubRubricGrid(const JProperty* previous);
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
