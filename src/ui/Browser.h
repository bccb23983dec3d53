// The repertory browser, the upper part of the main window: the chapter
// list, the rubric grid and the sub-rubric grid with their search strips,
// the current chapter, rubric and sub-rubric, tree mode, and the presses and
// keys that move through the repertory and mark symptoms with the main
// window's bit.
//
// The browser keeps no copy of the case: the grids ask the marks when they
// paint, and repaint on every change of the case.
#pragma once

#include <QSplitter>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/repertory.h"
#include "model/rubricrows.h"
#include "platform/canvas.h"
#include "platform/drawgrid.h"
#include "platform/keys.h"
#include "ui/RubricGrids.h"

class CaseEvents;
class QLineEdit;
class QToolButton;
class RemedyTextWindow;

class Browser : public QSplitter, public RubricGrids {
  Q_OBJECT

 public:
  // The remedy text window follows the browser's current symptom; it may be
  // null. The cross arms follow its chapter and method through the signals.
  Browser(Repertory& repertory, CaseEvents& events, const ImageList& markImages, RemedyTextWindow* remedyText,
          QWidget* parent = nullptr);

  // ---- state ----
  Chapter* currentChapter = nullptr;
  Rubric* currentRubric = nullptr;
  SubRubric* currentSubRubric = nullptr;
  uint8_t treeMode = 0;

  // ---- controls, by what they are ----
  DrawGrid* chapterList() const { return chapterList_; }
  QSplitter* rubricSplitter() const { return rubricSplitter_; }  // rubricPanel | subRubricPanel
  QWidget* rubricPanel() const { return rubricPanel_; }  // rubric search strip and rubric grid
  QWidget* subRubricPanel() const { return subRubricPanel_; }  // sub-rubric search strip and grid; hidden in tree mode
  QWidget* rubricSearchStrip() const { return rubricSearchStrip_; }
  QWidget* subRubricSearchStrip() const { return subRubricSearchStrip_; }
  // (rubricGrid lists the rubrics, subRubricGrid the sub-rubrics of currentRubric)

  // The rows of the rubric grid: the method's view of the current chapter,
  // in tree mode each rubric followed by its own view's sub-rubrics.
  const RubricRows& rows() const;
  // The repertorization method the rubric grid lists.
  Method method() const { return method_; }

  // Makes chapter p current and loads it into the grids and the cross arms;
  // a position outside the chapter list does nothing.
  void selectChapter(int32_t p);
  // Shows one symptom (positions in the repertory: chapter, rubric of the
  // chapter, sub-rubric of the rubric or -1): its chapter chosen as a press
  // on the chapter list would choose it, then the rubric and the sub-rubric
  // current, highlighted and scrolled into view, the remedy text window
  // following. False, with nothing changed, when the positions name no
  // symptom or the method's list leaves the rubric out (the caller may
  // switch to the whole lists, method 0, and ask again).
  bool showSymptom(int chapter, int rubric, int sub = -1);
  // After a method switch: the list starts afresh at its first row, the
  // search boxes empty, the arms follow.
  void applyMethod(Method method);
  // Tree mode on or off: rows are numbered anew, the highlight stays on the
  // current rubric (or the sub-rubric whose tree row was current).
  void setTreeMode(bool on);
  // In tree mode: the grid scrolled so that the rubric of that row and its
  // sub-rubric rows are in view (as many as it shows), the rubric first.
  void keepSubRubricsInView(int32_t row);
  // Each symptom's number of remedies in front of its text, or not (off at
  // first).
  void setRemedyCounts(bool on);
  bool remedyCounts() const { return remedyCounts_; }

  // Marks or unmarks a rubric (sub-rubric null) or a sub-rubric (rubric
  // null) with the main window's bit. False when refused: a cross
  // reference or a symptom without remedies.
  bool markToggle(Rubric* rubric, SubRubric* subRubric);

  // Where the current symptom's row is on the desktop: the rubric's text
  // cell, with the sub-rubric's when the sub-rubric grid lists it; empty
  // when it is scrolled out of sight or not shown.
  QRect currentSymptomOnScreen() const;
  // Shows or hides the chapter list and both grids (the layout switch).
  void setListsShown(bool shown);
  // Font size of the chapter list, and of both rubric grids; the rows follow
  // the font's height.
  int chapterListFontSize() const;
  int rubricListFontSize() const;
  void setChapterListFontSize(int points);
  void setRubricListFontSize(int points);

  // Repaints the chapter list, the rubric grid and the sub-rubric grid.
  void repaintBrowser();
  // Shows the remedy text window with the remedies of currentSubRubric, or
  // of currentRubric without one.
  void showRemedies();
  // The remedy list of the current symptom (the sub-rubric, else the
  // rubric), or null.
  const RemedyList* currentRemedyList() const;
  // When the remedy text window is shown, refills it as showRemedies does.
  void refreshRemedyWindow();

  // The first row from `start` on whose text matches, or -1.
  int32_t findRubricRow(int32_t start, std::string_view searchText) const;
  int32_t findSubRubricRow(int32_t start, std::string_view searchText) const;

 signals:
  // What the cross arms follow: a chapter chosen or a method switched brings
  // them back to their full lists (listsRestarted), a new current chapter
  // (chapterShown, null for none) and the lists shown from their top
  // (scrolledToTop).
  void listsRestarted();
  void chapterShown(Chapter* chapter);
  void scrolledToTop();

 public:
  // ---- event handlers of the grids (public for the keyboard and for tests) ----
  void chapterListPressed(MouseButton button, ShiftState shift, int x, int y);
  void rubricGridPressed(MouseButton button, ShiftState shift, int x, int y);
  void subRubricGridPressed(MouseButton button, ShiftState shift, int x, int y);
  void rubricCellSelected(int col, int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DrawGrid* chapterList_ = nullptr;
  QSplitter* rubricSplitter_ = nullptr;
  QWidget* rubricPanel_ = nullptr;
  QWidget* subRubricPanel_ = nullptr;
  QWidget* rubricSearchStrip_ = nullptr;
  QWidget* subRubricSearchStrip_ = nullptr;
  void buildWidgets();
  void drawChapterCell(int col, int row, const Rect& rect, CellState state);
  void drawRubricCell(int col, int row, const Rect& rect, CellState state);
  void drawSubRubricCell(int col, int row, const Rect& rect, CellState state);
  void browserGridKeyDown(DrawGrid* grid, int& key, ShiftState shift);
  void pressSelectedCell(DrawGrid* grid, int col, ShiftState shift);
  // Fits the sub-rubric grid to the current rubric; a rubric other than
  // `previous` is shown from its first sub-rubric.
  void loadSubRubricGrid(const Rubric* previous);
  // A row of the rubric grid becomes the current rubric (and sub-rubric in
  // tree mode); returns the rubric that was current before.
  const Rubric* takeRow(const RowEntry& entry);
  // Lists the new current rubric's sub-rubrics and repaints after takeRow.
  void showTakenRow(const Rubric* previous);
  // After the rubric list was replaced (chapter, method): its first row is
  // highlighted and current, its sub-rubrics listed from the top.
  void showFirstRubric();
  // The chapter chosen as a press on the chapter list chooses it.
  void chooseChapter(int32_t p);
  int32_t rowOfEntry(const RowEntry& entry) const;
  void enableBrowserGrids();
  void scrollBrowserToTop();
  int32_t subRubricRows() const;
  void layoutSearchStrip(QWidget* strip, QLineEdit* box, QToolButton* button);

  Repertory& repertory_;
  CaseEvents& events_;
  const ImageList& markImages_;
  RemedyTextWindow* remedyText_;
  Method method_ = Method::Truncated;
  bool remedyCounts_ = false;
  mutable MethodRows source_{nullptr, Method::Truncated};
  mutable RubricRows rows_{source_};
};
