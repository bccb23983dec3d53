// The case table: the lower panel of the main window. One row per case line,
// one column per case remedy in rank order, made of three owner-drawn grids
// that scroll together: caseRemedyHeads (remedy names and totals) above caseGrades
// (the grade of each remedy in each line), and caseLines (the lines) at the
// left of the body. Tool buttons and labels above the path grid choose the
// sort mode, switch between compact and full totals, and delete or switch
// off the selected line.
//
// The panel keeps no copy of the case: every cell asks the case engine for
// its text when it is drawn, and the drawing brings the grids' row and column
// counts into line with the case.
#pragma once

#include <QWidget>
#include <string>

#include "analysis/caseengine.h"
#include "platform/drawgrid.h"

class CaseEvents;
class CaseLineCommands;
class QAction;
class QMenu;
class QLabel;
class QToolButton;
class ImageList;


class CaseTable : public QWidget {
  Q_OBJECT

 public:
  // Builds the panel inside `parent` (the main window's casePanel), makes
  // the menu item lineOffAction (the main window places it by name) and lays
  // the panel out in compact mode. `markImages`: image 1 is the tick of the
  // mark column. The table repaints itself on every change of the case and
  // of its order.
  CaseTable(CaseEvents& events, const ImageList& markImages, QWidget* parent);
  ~CaseTable() override;

  // The case table of a main window; null before it is built.
  static CaseTable* of(const QObject* form);

  // ---- controls, by what they are ----
  QWidget* caseToolStrip() const { return caseToolStrip_; }  // 136 pixels at the top
  QToolButton* lineOffButton() const { return lineOffButton_; }  // down while the selected line is counted
  QToolButton* deleteLineButton() const { return deleteLineButton_; }
  QToolButton* totalsButton() const { return totalsButton_; }
  QToolButton* sortByMatchesButton() const { return sortByMatchesButton_; }
  QToolButton* sortByGradeSumButton() const { return sortByGradeSumButton_; }
  QToolButton* sortByGradientButton() const { return sortByGradientButton_; }
  QLabel* matchCountLabel() const { return matchCountLabel_; }  // "Количество совпадений", sort mode 0
  QLabel* gradeSumLabel() const { return gradeSumLabel_; }  // "Сумма", sort mode 1
  QLabel* gradientSumLabel() const { return gradientSumLabel_; }  // "Градиентная сумма", sort mode 2
  QLabel* caseNameLabel() const { return caseNameLabel_; }  // the case name
  QLabel* remedyCaption() const { return remedyCaption_; }  // "Препарат:"
  QLabel* remedyNameLabel() const { return remedyNameLabel_; }  // the remedy under the mouse in caseRemedyHeads
  DrawGrid* caseRemedyHeads() const { return caseRemedyHeads_; }
  QWidget* pathSplitter() const { return pathSplitter_; }  // between caseLines and caseGrades
  DrawGrid* caseGrades() const { return caseGrades_; }
  DrawGrid* caseLines() const { return caseLines_; }
  // Edit menu item "Выделить" (Insert): switches the selected line off or on.
  QAction* lineOffAction() const { return lineOffAction_; }
  // The selected line's weight and eliminative state (keys and menu).
  CaseLineCommands* lineCommands() const { return lineCommands_; }
  // The context menu of a line (the right button on its letter or title):
  // weights, eliminative, switch off, delete.
  QMenu* lineMenu();

  // True: only the match count under the names; false: matches, sum and
  // gradient sum. Changed only by toggleTotals.
  bool compact() const { return compact_; }

  // Smallest width the splitter leaves the path grid.
  static constexpr int kMinPathWidth = 250;

  // The case's name over the table.
  void setCaseName(const QString& name);
  QString caseName() const;

  // Repaints the three grids after a change of the case.
  void repaintCaseTable();
  // Sets the font size of the three grids and lays out their rows and
  // columns for it.
  void setCaseTableFontSize(int size);
  // The size the font dialog shows: caseRemedyHeads's.
  int caseTableFontSize() const;

  // ---- event handlers (public for the commands and for tests) ----
  void drawHeadCell(int col, int row, const Rect& rect, CellState state);
  void headMouseMoved(ShiftState shift, int x, int y);
  void headScrolled();
  void drawGradeCell(int col, int row, const Rect& rect, CellState state);
  void gradesScrolled();
  void drawLineCell(int col, int row, const Rect& rect, CellState state);
  void caseLinesPressed(MouseButton button, ShiftState shift, int x, int y);
  void caseLinesKeyDown(int& key, ShiftState shift);
  void caseLineSelected(int col, int row, bool& canSelect);
  void caseLinesScrolled();
  // A drag of pathSplitter asks whether the path grid may become newSize wide.
  void pathSplitterCanResize(int& newSize, bool& accept);
  void pathSplitterMoved();
  void casePanelResized();
  // Sort choice: matchCountLabel / sortByMatchesButton kSortByMatches, gradeSumLabel / sortByGradeSumButton
  // kSortByGradeSum, gradientSumLabel / sortByGradientButton kSortByGradientSum.
  void sortLabelClicked(QObject* sender);
  // Compact and full totals (totalsButton).
  void toggleTotals();
  // lineOffButton and lineOffAction switch the selected line off or on, deleteLineButton
  // deletes it.
  void lineButtonClicked(QObject* sender);

  // Width of the path grid as the splitter leaves it.
  int pathWidth() const { return pathWidth_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* caseToolStrip_ = nullptr;
  QToolButton* lineOffButton_ = nullptr;
  QToolButton* deleteLineButton_ = nullptr;
  QToolButton* totalsButton_ = nullptr;
  QToolButton* sortByMatchesButton_ = nullptr;
  QToolButton* sortByGradeSumButton_ = nullptr;
  QToolButton* sortByGradientButton_ = nullptr;
  QLabel* matchCountLabel_ = nullptr;
  QLabel* gradeSumLabel_ = nullptr;
  QLabel* gradientSumLabel_ = nullptr;
  QLabel* caseNameLabel_ = nullptr;
  QLabel* remedyCaption_ = nullptr;
  QLabel* remedyNameLabel_ = nullptr;
  DrawGrid* caseRemedyHeads_ = nullptr;
  QWidget* pathSplitter_ = nullptr;
  DrawGrid* caseGrades_ = nullptr;
  DrawGrid* caseLines_ = nullptr;
  QAction* lineOffAction_ = nullptr;
  CaseLineCommands* lineCommands_ = nullptr;
  QAction* deleteLineAction_ = nullptr;  // made with the line menu
  class SplitterBar;
  friend class SplitterBar;
  class TableGrid;

  // Keeps the head's view as wide as the body's, and the body's view as tall
  // as the path grid's, whichever scroll bars they show, so that the grids
  // that scroll together can reach the same last column and row.
  void matchViews();

  const CaseEngine* engine() const;
  // Row and column counts that follow the case.
  void fitCounts();
  void fitSumColumns();
  // Places the controls for the panel's size and the path grid's width.
  void layoutPanel();
  // A drag of the splitter bar towards a path-grid width.
  void dragSplitter(int newSize);
  // lineOffButton follows the current line of the path grid.
  void followCurrentLine();
  // The two actions of the mark column of the path grid on a line.
  void deleteCaseLine(int line);
  void switchCaseLine(int line);
  void chooseSortMode(SortMode mode);
  void setLabelColor(QLabel* label, bool current);
  void buildControls();
  void buildPictures();
  void addMenuItem();

  CaseEvents& events_;
  const ImageList& markImages_;
  bool compact_ = true;
  int pathWidth_ = 300;
  bool syncing_ = false;  // one grid is passing its scroll position to the others
  bool matching_ = false;
};
