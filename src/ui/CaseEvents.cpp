/*
 * Passes every change of the case on to the session and then announces it by a signal, so that
 * windows can follow the case whoever changed it. The signal comes after the change, so receivers
 * read the new state.
 */
#include "ui/CaseEvents.h"

#include "analysis/caseengine.h"

CaseEvents::CaseEvents(Repertory& repertory, QObject* parent) : QObject(parent), session_(repertory) {}

ToggleResult CaseEvents::toggle(Rubric* rubric, SubRubric* subRubric, int32_t bit) {
  const bool wasSaved = session_.saved();
  const ToggleResult result = session_.toggle(rubric, subRubric, bit);
  // A refused toggle is still announced if it altered the saved flag, hence the reading taken
  // before the call.
  if (result != ToggleResult::Refused || wasSaved != session_.saved()) emit caseChanged();
  return result;
}

void CaseEvents::deleteLine(int32_t index) {
  if (!session_.engine().line(index)) return;
  session_.deleteLine(index);
  emit caseChanged();
}

void CaseEvents::switchLine(int32_t index) {
  if (!session_.engine().line(index)) return;
  session_.switchLine(index);
  emit caseChanged();
}

void CaseEvents::clearLines(int32_t bits) {
  session_.clearLines(bits);
  emit caseChanged();
}

void CaseEvents::setWeight(int32_t index, int32_t weight) {
  const CaseLine* line = session_.engine().line(index);
  if (!line || line->weight == weight) return;
  session_.setWeight(index, weight);
  // The line is looked at again because the session may not take the weight; only a weight really
  // taken is announced.
  if (line->weight == weight) emit caseChanged();
}

void CaseEvents::setEliminative(int32_t index, bool eliminative) {
  const CaseLine* line = session_.engine().line(index);
  if (!line || line->eliminative == eliminative) return;
  session_.setEliminative(index, eliminative);
  emit caseChanged();
}

bool CaseEvents::undo() {
  if (!session_.undo()) return false;
  emit caseChanged();
  return true;
}

bool CaseEvents::redo() {
  if (!session_.redo()) return false;
  emit caseChanged();
  return true;
}

std::string CaseEvents::open(const std::string& path) {
  std::string error = session_.open(path);
  // An empty string means success.
  if (error.empty()) emit caseChanged();
  return error;
}

std::string CaseEvents::save(const std::string& path) {
  std::string error = session_.save(path);
  if (error.empty()) emit caseChanged();
  return error;
}

void CaseEvents::setSaved(bool saved) {
  if (saved == session_.saved()) return;
  session_.setSaved(saved);
  emit caseChanged();
}

void CaseEvents::setSortMode(SortMode mode) {
  session_.engine().setSortMode(mode);
  // The new mode takes effect through this sort, which must precede the signal.
  session_.engine().sortRemedies();
  emit sortModeChanged();
}
