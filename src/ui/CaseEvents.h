// The case session seen by the windows: every change of the case's lines,
// marks or saved flag goes through here and is announced by caseChanged(),
// a new order of the case's remedies by sortModeChanged(). The windows that
// show the case connect once and repaint themselves; none repaints another.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "analysis/caseengine.h"
#include "analysis/casesession.h"

class Repertory;

class CaseEvents : public QObject {
  Q_OBJECT

 public:
  explicit CaseEvents(Repertory& repertory, QObject* parent = nullptr);

  CaseSession& session() { return session_; }
  const CaseSession& session() const { return session_; }
  const CaseEngine& engine() const { return session_.engine(); }
  bool saved() const { return session_.saved(); }

  // The session's operations, each followed by caseChanged() (open: only when
  // it read the file; a failed open leaves the case as it was).
  ToggleResult toggle(Rubric* rubric, SubRubric* subRubric, int32_t bit);
  void deleteLine(int32_t index);
  void switchLine(int32_t index);
  void clearLines(int32_t bits);
  // A line's weight (1 … 4) and whether it is eliminative.
  void setWeight(int32_t index, int32_t weight);
  void setEliminative(int32_t index, bool eliminative);
  // Правка → «Отменить» / «Повторить»: one step of the case's history;
  // false when there is none.
  bool undo();
  bool redo();
  bool canUndo() const { return session_.canUndo(); }
  bool canRedo() const { return session_.canRedo(); }
  std::string open(const std::string& path);
  std::string save(const std::string& path);
  void setFileName(std::string name) { session_.setFileName(std::move(name)); }
  void setSaved(bool saved);
  // The case table's sort mode: the remedies are ranked anew, then
  // sortModeChanged().
  void setSortMode(SortMode mode);

 signals:
  void caseChanged();
  void sortModeChanged();

 private:
  CaseSession session_;
};
