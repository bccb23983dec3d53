// The word-search window "Поиск по словам": a query box, a count line and a
// grid of the symptoms found across the whole repertory, updated as the user
// types. From the grid the user shows a symptom in the browser (Enter, a
// double-click) or marks and unmarks it under the main window's bit (Space,
// a press on the mark column), with the browser's refusal rules.
//
// The window borrows the repertory, the word index and the case, and shows
// symptoms in the browser through ShowSymptom. Its results are positions in
// the repertory, looked up again at every paint; the grid keeps no copy of
// any text. It repaints itself on every change of the case.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/wordsearch.h"
#include "platform/canvas.h"
#include "platform/drawgrid.h"

class Chapter;
class Rubric;
class SubRubric;
class CaseEvents;
class Repertory;
class QLabel;
class QLineEdit;
class QTimer;

class SearchWindow : public QWidget {
  Q_OBJECT

 public:
  // `markImages`: image 1 is the tick of the mark column. The index is built
  // on the first search when it is not built yet.
  // Shows a symptom (positions in the repertory: chapter, rubric, sub-rubric
  // or -1) in the browser; false when the browser cannot show it.
  using ShowSymptom = std::function<bool(int chapter, int rubric, int sub)>;
  SearchWindow(Repertory& repertory, WordIndex& index, CaseEvents& events, ShowSymptom showSymptom,
               const ImageList& markImages, QWidget* parent = nullptr);
  ~SearchWindow() override;

  // Font size of the result grid (points); the row height follows.
  void setFontSize(int points);

  // Runs the query in the box now instead of after the typing pause.
  void runQuery();
  // The query box takes the keyboard with its text selected, so that typing
  // starts a new query.
  void focusQuery();
  // The results of the last query run.
  const WordSearchResult& result() const { return result_; }
  // The symptom of the grid's current row, or null when there is none.
  const WordHit* currentHit() const;

  QLineEdit* queryEdit() const { return queryEdit_; }
  QLabel* countLabel() const { return countLabel_; }
  DrawGrid* resultGrid() const { return resultGrid_; }

  // Columns of the result grid.
  enum Column { kMarkCol, kChapterCol, kRubricCol, kSubCol, kRemediesCol, kColumnCount };

  // The query runs once the events waiting after a keystroke are handled:
  // each keystroke typed shows its results at once, and keystrokes that come
  // in together (a paste, a fast burst) run one query.
  static constexpr int kTypingPauseMs = 0;

  // The column widths kept in the settings ("search"), and put back.
  void noteColumns() const;
  void restoreColumns();

 signals:
  // Enter or a double click showed a symptom in the browser.
  void symptomShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* queryEdit_ = nullptr;
  QLabel* countLabel_ = nullptr;
  DrawGrid* resultGrid_ = nullptr;
  void drawResultCell(int col, int row, const Rect& rect, CellState state);
  void resultGridPressed(MouseButton button, ShiftState shift, int x, int y);
  void resultGridDoubleClicked(MouseButton button, ShiftState shift, int x, int y);
  void resultGridKeyDown(int& key, ShiftState shift);
  // A character typed while the grid has the focus goes to the query box.
  void resultGridKeyPress(char key);
  void showHit(int row);
  void toggleHit(int row);
  void showCount();
  // The symptom a hit names, looked up in the repertory; all null when the
  // repertory does not hold it.
  struct Symptom {
    Chapter* chapter = nullptr;
    Rubric* rubric = nullptr;
    SubRubric* sub = nullptr;
  };
  Symptom symptomOf(const WordHit* hit) const;
  QString cellHint(int col, int row) const;
  // The remedies column's tooltip: the symptom's remedies by grade, highest
  // first, each with its full name when known.
  QString remediesHint(const Symptom& symptom) const;
  // The hit of a grid row (row 0 is the header), or null.
  const WordHit* hitAt(int row) const;

  Repertory& repertory_;
  WordIndex& index_;
  CaseEvents& events_;
  ShowSymptom showSymptom_;
  const ImageList& markImages_;
  QTimer* typingTimer_ = nullptr;
  WordSearchResult result_;
  std::string query_;  // cp1251; the query result_ answers
  // A short note for the count line after a refused mark or a symptom the
  // browser cannot show; cleared by the next query.
  QString note_;
  bool spaceMarked_ = false;  // the Space just handled marked or unmarked
};
