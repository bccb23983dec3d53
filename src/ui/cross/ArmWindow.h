// One arm of the St Andrew's Cross: a child window of the cross workspace
// that lists the current chapter's rubrics of its class and marks rubrics
// and sub-rubrics into the case with its own bit.
//
// The bit (armBit) is at once the selector of the views the arm lists, the bit
// it sets in the symptoms' mark masks and the mark of the case lines it
// adds. The arm shows and toggles only its own bit.
//
// Rubric list R: the chapter's view for the bit (the modality arm in
// general-modality mode: the repertory's general modalities); while the
// workspace shows only marked entries, those of them marked with the bit or
// holding a sub-rubric marked with it. Sub-rubric list S(r): all sub-rubrics
// of r (the modality arm: r's modality view); narrowed the same way to the
// marked ones. The grids keep no copy: every paint asks the lists again.
#pragma once

#include <QMdiSubWindow>
#include <cstdint>
#include <functional>
#include <string_view>

#include "model/repertory.h"
#include "model/rubricrows.h"
#include "model/selectors.h"
#include "platform/drawgrid.h"
#include "platform/keys.h"
#include "ui/RubricGrids.h"

class QLineEdit;
class QToolButton;
class CaseEvents;
class ImageList;

// The arm is the row source of its own rubric grid: its lists R and S(r).
class ArmWindow : public QMdiSubWindow, public RowSource, public RubricGrids {
  Q_OBJECT

 public:
  // The mark bits of the four arms.
  static constexpr ViewSelector kMainSymptom = kViewMainSymptom;
  static constexpr ViewSelector kConcomitant = kViewConcomitant;
  static constexpr ViewSelector kLocation = kViewLocation;
  static constexpr ViewSelector kModality = kViewModality;

  // What the arm reads of the workspace it stands in, at every paint and
  // press; the arm tells the workspace what happened through its signals.
  struct Frame {
    // true: the arm lists the whole view of its bit; false: only what it marked.
    std::function<bool()> listsEverything;
    // The case the arm marks into, and the mark images (image 1: the tick);
    // null until the main window hands them over.
    std::function<CaseEvents*()> markingCase;
    std::function<const ImageList*()> tickImages;
  };
  ArmWindow(Frame frame, const QString& caption, ViewSelector bit);
  ~ArmWindow() override;

  ViewSelector armBit;  // the arm bit
  Chapter* currentChapter = nullptr;
  Rubric* currentRubric = nullptr;  // whose sub-rubrics subRubricGrid lists
  SubRubric* currentSubRubric = nullptr;
  bool generalModality = false;  // modality arm only
  bool singleList = false;  // one combined list in rubricGrid, subRubricGrid hidden

  // ---- controls, by what they are ----
  QWidget* searchStrip() const { return searchStrip_; }
  // (rubricGrid lists the rubrics or the combined list, subRubricGrid the
  // sub-rubrics of currentRubric)

  // Shows a chapter (null: none): selection, search boxes and search rows
  // start afresh, the first listed rubric becomes current.
  void loadChapter(Chapter* chapter);
  // Font size of both grids; the rows follow the font's height.
  void setFontSize(int points);
  // Deletes every case line carrying the arm's bit (the grids repaint on the
  // change of the case).
  void clearArm();
  // Both grids scrolled to their first row.
  void resetScroll();
  // After a change of what the rubric list holds (the general modalities on
  // or off): its search box and button are usable exactly while it has rows.
  void rubricListChanged();
  // After the lists changed under the grids (only marked / everything): the
  // current symptom keeps the highlight where the rubric list still holds
  // it, else the first row becomes current.
  void listChanged();
  void repaintGrids();

  // The lists, computed afresh on every call (nothing cached, no state
  // changed).
  int32_t rubricListCount() const;
  Rubric* rubricListAt(int32_t position) const;
  int32_t subListCount(Rubric* rubric) const;
  SubRubric* subListAt(Rubric* rubric, int32_t position) const;
  // The lists as the rows' source.
  int32_t rubricCount() const override { return rubricListCount(); }
  Rubric* rubricAt(int32_t position) const override { return rubricListAt(position); }
  int32_t subRubricCount(Rubric* rubric) const override { return subListCount(rubric); }
  SubRubric* subRubricAt(Rubric* rubric, int32_t position) const override { return subListAt(rubric, position); }
  // Rows of rubricGrid: R, or in single-list mode each rubric of R followed
  // by its S(r). An empty entry outside the rows.
  RubricRows rubricRows() const { return RubricRows(*this, singleList); }
  // Rows of subRubricGrid: S(currentRubric); none without a current rubric.
  int32_t subRubricRowCount() const;
  SubRubric* subRubricRowAt(int32_t row) const;

  // The first row from `start` on whose text matches, or -1.
  int32_t findRubricRow(int32_t start, std::string_view searchText) const;
  int32_t findSubRubricRow(int32_t start, std::string_view searchText) const;

  // ---- presses (the grids' handlers; public for the workspace and tests) ----
  void rubricGridPressed(MouseButton button, ShiftState shift, int x, int y);
  void subRubricGridPressed(MouseButton button, ShiftState shift, int x, int y);
  // A left press inset pixels inside the top-left corner of a column of the
  // grid's current row; the row is scrolled into view first.
  void pressCurrentRow(DrawGrid* grid, int col, ShiftState shift, int inset);

  // Lays out the search strip and the grids for the window's size and mode.
  void layoutControls();
  // Tooltips of the arm's controls on or off.
  void setShowHint(bool on);

 signals:
  // A symptom of the arm was pressed (the remedy window follows the arm
  // pressed last): armPressed first, symptomChanged once the arm shows it.
  void armPressed(int32_t bit);
  void symptomChanged();
  // The mark toggle of the workspace follows the current symptom's mark.
  void markShown(bool down);
  // The right arrow: the keyboard goes on in the next arm.
  void nextArmRequested();

 public:
 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* searchStrip_ = nullptr;
  class Client;

  void buildWindow();
  void pressRubricCell(int col, int row);
  void pressSubRubricCell(int col, int row);
  // The mark toggle of the arm for a rubric or (rubric null) a sub-rubric.
  void toggleMark(Rubric* rubric, SubRubric* subRubric);
  CaseEvents* caseEvents() const;
  bool gridShowsFocus(const DrawGrid* grid) const;
  std::string rowText(const RowEntry& entry) const;
  void drawRubricCell(int col, int row, const Rect& rect, CellState state);
  void drawSubRubricCell(int col, int row, const Rect& rect, CellState state);
  void gridKeyDown(DrawGrid* grid, int& key, ShiftState shift);
  void setMarkButton(bool down);

  Frame frame_;
  Client* client_ = nullptr;
  bool showHint_ = true;
};
