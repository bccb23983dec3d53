// One arm of the St Andrew's Cross: a child window of the cross workspace
// that lists the current chapter's rubrics of its class and marks rubrics
// and sub-rubrics into the case with its own bit.
//
// The bit (Tag) is at once the selector of the views the arm lists, the bit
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
#include <string_view>

#include "platform/drawgrid.h"
#include "platform/keys.h"
#include "ui/SearchText.h"
#include "ui/Start.h"

class QLineEdit;
class QToolButton;
class EqS;
class TKrestForm;

class TSubForm : public QMdiSubWindow {
  Q_OBJECT

 public:
  // The mark bits of the four arms.
  static constexpr int32_t kMainSymptom = 2;
  static constexpr int32_t kConcomitant = 4;
  static constexpr int32_t kLocation = 8;
  static constexpr int32_t kModality = 16;

  TSubForm(TKrestForm* workspace, const QString& caption, int32_t bit);
  ~TSubForm() override;

  int32_t Tag = 0;  // the arm bit
  JChapt* currentChapter = nullptr;
  JProperty* currentRubric = nullptr;  // whose sub-rubrics DrawGrid2 lists
  JSubProperty* currentSubRubric = nullptr;
  bool generalModality = false;  // modality arm only
  int32_t rubricSearchRow = -1;
  int32_t subRubricSearchRow = -1;
  bool singleList = false;  // one combined list in DrawGrid1, DrawGrid2 hidden

  // ---- controls, by their designer names ----
  QWidget* Panel1 = nullptr;
  QLineEdit* L1Text = nullptr;
  QToolButton* L1Next = nullptr;
  QLineEdit* L2Text = nullptr;
  QToolButton* L2Next = nullptr;
  DrawGrid* DrawGrid1 = nullptr;  // rubrics (or the combined list)
  DrawGrid* DrawGrid2 = nullptr;  // sub-rubrics of currentRubric

  TKrestForm* workspace() const { return workspace_; }

  // Shows a chapter (null: none): selection, search boxes and search rows
  // start afresh, the first listed rubric becomes current.
  void loadChapter(JChapt* chapter);
  // Font size of both grids; the rows follow the font's height.
  void setFontSize(int points);
  // Deletes every case line carrying the arm's bit.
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
  JProperty* rubricListAt(int32_t position) const;
  int32_t subListCount(JProperty* rubric) const;
  JSubProperty* subListAt(JProperty* rubric, int32_t position) const;
  // Rows of DrawGrid1: R, or in single-list mode each rubric of R followed
  // by its S(r). An empty item outside the rows.
  int32_t rubricRowCount() const;
  RowItem rubricRowAt(int32_t row) const;
  // Rows of DrawGrid2: S(currentRubric); none without a current rubric.
  int32_t subRubricRowCount() const;
  JSubProperty* subRubricRowAt(int32_t row) const;

  // ---- search ----
  int32_t findRubricRow(int32_t start, std::string_view searchText) const;
  int32_t findSubRubricRow(int32_t start, std::string_view searchText) const;
  void L1NextClick();
  void L2NextClick();
  void L1TextChange();
  void L2TextChange();

  // ---- presses (the grids' handlers; public for the workspace and tests) ----
  void DrawGrid1MouseDown(MouseButton button, ShiftState shift, int x, int y);
  void DrawGrid2MouseDown(MouseButton button, ShiftState shift, int x, int y);
  // A left press inset pixels inside the top-left corner of a column of the
  // grid's current row; the row is scrolled into view first.
  void pressCurrentRow(DrawGrid* grid, int col, ShiftState shift, int inset);

  // Lays out the search strip and the grids for the window's size and mode.
  void FormResize();
  // Tooltips of the arm's controls on or off.
  void setShowHint(bool on);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Client;

  void buildWindow();
  template <class Visit>
  int32_t walkRows(int32_t start, Visit visit) const;
  void pressRubricCell(int col, int row);
  void pressSubRubricCell(int col, int row);
  // The mark toggle of the arm for a rubric or (rubric null) a sub-rubric.
  void toggleMark(JProperty* rubric, JSubProperty* subRubric);
  EqS* caseEngine() const;
  bool gridShowsFocus(const DrawGrid* grid) const;
  std::string rowText(const RowItem& item) const;
  void DrawGrid1DrawCell(int col, int row, const Rect& rect, CellState state);
  void DrawGrid2DrawCell(int col, int row, const Rect& rect, CellState state);
  void gridKeyDown(DrawGrid* grid, int& key, ShiftState shift);
  SearchRowFinder rubricFinder() const;
  SearchRowFinder subRubricFinder() const;
  void setMarkButton(bool down);

  TKrestForm* workspace_;
  Client* client_ = nullptr;
  bool showHint_ = true;
};
