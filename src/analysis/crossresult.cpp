#include "analysis/crossresult.h"

#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "text/cp1251.h"

void CrossResult::addResult(std::string name, int32_t weight) {
  auto it = results_.begin();
  // Equal weights run in ascending name order: adding b with 3 to a=5, c=3 passes a and stops at
  // c, giving a, b, c.
  for (; it != results_.end(); ++it)
    if (weight > it->weight || (weight == it->weight && cp1251::compareBytes(name, it->name) <= 0)) break;
  results_.insert(it, CrossEntry{std::move(name), weight});
}

CrossEntry CrossResult::resultAt(int32_t index) const {
  if (index < 0 || index >= count()) return {};
  return results_[static_cast<std::size_t>(index)];
}

bool CrossResult::compute(const CaseEngine& engine, const Repertory& root) {
  if (engine.lineCount() == 0) return false;
  clearResults();
  // A line of weight w gives w matches, so a remedy that occurs in every
  // counted line has as many matches as the counted lines weigh together.
  const int32_t everyLine = engine.countedWeight();
  const std::vector<int32_t>& remedies = engine.caseRemedies();
  const std::vector<int32_t>& matches = engine.matchCounts();
  for (std::size_t i = 0; i < remedies.size() && i < matches.size(); ++i) {
    if (everyLine == 0 || matches[i] != everyLine) continue;
    const std::string name = root.remedyNames ? root.remedyNames->at(remedies[i]) : std::string();
    addResult(name, engine.gradientSum(static_cast<int32_t>(i)));
  }
  return true;
}
