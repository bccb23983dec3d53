// The case table: the lower panel of the main window. One row per case line,
// one column per case remedy in rank order, made of three owner-drawn grids
// that scroll together: HeadGrid (remedy names and totals) above DrawGrid4
// (the grade of each remedy in each line), and PathGrid (the lines) at the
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

#include "platform/drawgrid.h"

class EqS;
class QAction;
class QLabel;
class QToolButton;
class TStartForm;

class TCaseTable : public QWidget {
  Q_OBJECT

 public:
  // Builds the panel inside `parent` (the main window's BaseForResult), sets
  // the window's IllName to the panel's case-name label, adds the menu item
  // N17 to the window's edit menu, and lays the panel out in compact mode.
  TCaseTable(TStartForm* form, QWidget* parent);
  ~TCaseTable() override;

  // The case table of a main window; null before it is built.
  static TCaseTable* of(const TStartForm* form);

  // ---- controls, by their designer names ----
  QWidget* HeadPanel = nullptr;  // 136 pixels at the top
  QToolButton* HideButton2 = nullptr;  // down while the selected line is counted
  QToolButton* DelButton2 = nullptr;
  QToolButton* SumOnOffButton = nullptr;
  QToolButton* SortButton0 = nullptr;
  QToolButton* SortButton1 = nullptr;
  QToolButton* SortButton2 = nullptr;
  QLabel* Label2 = nullptr;  // "Количество совпадений", sort mode 0
  QLabel* Label3 = nullptr;  // "Сумма", sort mode 1
  QLabel* Label4 = nullptr;  // "Градиентная сумма", sort mode 2
  QLabel* IllName = nullptr;  // the case name
  QLabel* Label5 = nullptr;  // "Препарат:"
  QLabel* PNameLabel = nullptr;  // the remedy under the mouse in HeadGrid
  DrawGrid* HeadGrid = nullptr;
  QWidget* Splitter4 = nullptr;  // between PathGrid and DrawGrid4
  DrawGrid* DrawGrid4 = nullptr;
  DrawGrid* PathGrid = nullptr;
  // Edit menu item "Выделить" (Insert): switches the selected line off or on.
  QAction* N17 = nullptr;

  // True: only the match count under the names; false: matches, sum and
  // gradient sum. Changed only by OutModeClick.
  bool compact() const { return compact_; }

  // Smallest width the splitter leaves the path grid.
  static constexpr int kMinPathWidth = 250;

  // Repaints the three grids after a change of the case.
  void repaintCaseTable();
  // Sets the font size of the three grids and lays out their rows and
  // columns for it.
  void setCaseTableFontSize(int size);
  // The size the font dialog shows: HeadGrid's.
  int caseTableFontSize() const;

  // ---- event handlers (public for the commands and for tests) ----
  void HeadGridDrawCell(int col, int row, const Rect& rect, CellState state);
  void HeadGridMouseMove(ShiftState shift, int x, int y);
  void HeadGridTopLeftChanged();
  void BodyGridDrawCell(int col, int row, const Rect& rect, CellState state);
  void BodyGridTopLeftChanged();
  void PathGridDrawCell(int col, int row, const Rect& rect, CellState state);
  void PathGridMouseDown(MouseButton button, ShiftState shift, int x, int y);
  void PathGridKeyDown(int& key, ShiftState shift);
  void PathGridSelectCell(int col, int row, bool& canSelect);
  void PathGridTopLeftChanged();
  // A drag of Splitter4 asks whether the path grid may become newSize wide.
  void Splitter4CanResize(int& newSize, bool& accept);
  void Splitter4Moved();
  void BaseForResultResize();
  // Sort choice: Label2 / SortButton0 mode 0, Label3 / SortButton1 mode 1,
  // Label4 / SortButton2 mode 2.
  void Label2Click(QObject* sender);
  // Compact and full totals (SumOnOffButton).
  void OutModeClick();
  // HideButton2 and N17 switch the selected line off or on, DelButton2
  // deletes it.
  void DelButtonClick(QObject* sender);

  // Width of the path grid as the splitter leaves it.
  int pathWidth() const { return pathWidth_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class SplitterBar;
  friend class SplitterBar;
  class TableGrid;

  // Keeps the head's view as wide as the body's, and the body's view as tall
  // as the path grid's, whichever scroll bars they show, so that the grids
  // that scroll together can reach the same last column and row.
  void matchViews();

  EqS* engine() const;
  // Row and column counts that follow the case.
  void fitCounts();
  // Places the controls for the panel's size and the path grid's width.
  void layoutPanel();
  // A drag of the splitter bar towards a path-grid width.
  void dragSplitter(int newSize);
  // HideButton2 follows the current line of the path grid.
  void followCurrentLine();
  // The two actions of the mark column of the path grid on a line.
  void deleteCaseLine(int line);
  void switchCaseLine(int line);
  void chooseSortMode(int mode);
  void setLabelColor(QLabel* label, bool current);
  void buildControls();
  void buildPictures();
  void addMenuItem();

  TStartForm* form_;
  bool compact_ = true;
  int pathWidth_ = 300;
  bool syncing_ = false;  // one grid is passing its scroll position to the others
  bool matching_ = false;
};
