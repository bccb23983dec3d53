// The two grids every rubric list of the program has (the main window's
// browser, each cross arm): a rubric grid and a sub-rubric grid, each under a
// search box with its "next" button, and the search steps over them. The
// window that holds them says which rows match and how many there are.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/drawgrid.h"
#include "ui/SearchText.h"

class QEvent;
class QLineEdit;
class QObject;
class QToolButton;

// A grid of rubric rows: a fixed mark column 16 pixels wide, then the text.
DrawGrid* newRubricGrid(QWidget* parent, const char* name, GridOptions options);

class RubricGrids {
 public:
  virtual ~RubricGrids() = default;

  int32_t rubricSearchRow = -1;  // the row the rubric search found last, or -1
  int32_t subRubricSearchRow = -1;
  QLineEdit* rubricSearchBox() const { return rubricSearchBox_; }
  QToolButton* rubricSearchNext() const { return rubricSearchNext_; }
  QLineEdit* subRubricSearchBox() const { return subRubricSearchBox_; }
  QToolButton* subRubricSearchNext() const { return subRubricSearchNext_; }
  DrawGrid* rubricGrid() const { return rubricGrid_; }
  DrawGrid* subRubricGrid() const { return subRubricGrid_; }

  // The next-match step (the "next" button, Ctrl+Enter) and the text-change
  // step of each box.
  void findNextRubric();
  void findNextSubRubric();
  void rubricSearchChanged();
  void subRubricSearchChanged();

 protected:
  QLineEdit* rubricSearchBox_ = nullptr;
  QToolButton* rubricSearchNext_ = nullptr;
  QLineEdit* subRubricSearchBox_ = nullptr;
  QToolButton* subRubricSearchNext_ = nullptr;
  DrawGrid* rubricGrid_ = nullptr;
  DrawGrid* subRubricGrid_ = nullptr;
  // How the window that holds the grids finds a matching row (the first
  // from `start` on, or -1) and counts the rows each grid's list has now.
  struct RowLookup {
    SearchRowFinder findRubric;
    SearchRowFinder findSubRubric;
    SearchRowCounter countRubrics;
    SearchRowCounter countSubRubrics;
  };
  // Wires the boxes and buttons to the steps; `context` owns the connections.
  void connectSearch(QObject* context, RowLookup lookup);
  // Ctrl+Enter in either box runs that box's next-match step; true when the
  // event was that key.
  bool searchKey(const QObject* watched, const QEvent& event);

 private:
  RowLookup lookup_;
};
