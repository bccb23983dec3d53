#include "ui/CaseEvents.h"

#include "analysis/caseengine.h"

CaseEvents::CaseEvents(Repertory& repertory, QObject* parent) : QObject(parent), session_(repertory) {}

ToggleResult CaseEvents::toggle(Rubric* rubric, SubRubric* subRubric, int32_t bit) {
  const bool wasSaved = session_.saved();
  const ToggleResult result = session_.toggle(rubric, subRubric, bit);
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

std::string CaseEvents::open(const std::string& path) {
  std::string error = session_.open(path);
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
  session_.engine().sortRemedies();
  emit sortModeChanged();
}
