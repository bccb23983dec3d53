// The cross result window: the remedies present in every case line, heaviest
// first, as a table of name and weight. Modal; it keeps its last result
// until the next result command refills it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "analysis/crossresult.h"
#include "platform/drawgrid.h"

class CaseEngine;
class Repertory;
class QPushButton;

class CrossResultWindow : public QDialog {
  Q_OBJECT

 public:
  explicit CrossResultWindow(QWidget* parent = nullptr);
  ~CrossResultWindow() override;

  // The titles of the two columns: the remedy and its weight, the gradient
  // sum (cp1251).
  static std::string columnTitle(int col);

  // ---- controls, by what they are ----
  QWidget* buttonStrip() const { return buttonStrip_; }
  QPushButton* closeButton() const { return closeButton_; }  // "Закрыть"
  DrawGrid* resultGrid() const { return resultGrid_; }

  // The entries shown, best first.
  CrossResult results;

  // Empties the result (header and one blank row).
  void clearResults();
  // Inserts an entry in weight order, equal weights by name.
  void addResult(const std::string& name, int32_t weight);
  // The entry at an index; an empty name and weight 0 outside.
  CrossEntry resultAt(int32_t index) const { return results.resultAt(index); }
  int32_t resultCount() const { return results.count(); }
  // Refills the table from the case; false for a case without lines, whose
  // table is empty and says so.
  bool fill(const CaseEngine& engine, const Repertory& root);
  // What the empty table says in its one row: why there is no remedy (cp1251;
  // empty while there are entries).
  std::string emptyNote() const;

  void layoutControls();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buttonStrip_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  DrawGrid* resultGrid_ = nullptr;
  void syncRows();
  bool caseHasLines_ = true;
  void drawResultCell(int col, int row, const Rect& rect, CellState state);
};
