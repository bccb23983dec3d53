/*
 * Turns the present state of a case engine into plain result records and builds the CP1251
 * captions for them. analyseCase copies the case lines, then the ranked remedies with their grade
 * on each line, then the cross result, and leaves the engine unchanged. addRenderings is a
 * separate pass that has to come after it, since it reads the readable titles filled in there;
 * lineCaption likewise works on a finished line.
 */
#include "analysis/caseanalysis.h"

#include <algorithm>

#include "analysis/fullnames.h"
#include "analysis/glossary.h"
#include "model/repertory.h"
#include "model/rubrictext.h"
#include "text/cp1251.h"

// The letters are single CP1251 bytes. Mark 1 falls to the default and gets an empty string, for
// which lineCaption leaves out the brackets.
std::string windowLetter(int32_t mark) {
  switch (mark) {
    case 2: return "\xCE";   // О
    case 4: return "\xD1";   // С
    case 8: return "\xCB";   // Л
    case 16: return "\xCC";  // М
    default: return {};
  }
}

std::string withoutTags(const std::string& text) {
  // Token by token as the grids draw it, so a tag glued to a word (the
  // "<I>" after a rubric's ")" where it took over its only sub-rubric) goes
  // as well.
  std::string out;
  out.reserve(text.size());
  std::string_view rest = text;
  // The loop ends only because nextTextToken shortens rest as it takes each token.
  while (!rest.empty()) {
    TextToken token = nextTextToken(rest);
    if (!token.text.empty() && token.text.front() == ' ') token.text.pop_back();  // a run of n blanks is n
    out += token.text;
  }
  return out;
}

std::string lineCaption(const AnalysedLine& l) {
  std::string t;
  if (!l.windowLetter.empty()) t += "[" + l.windowLetter + "] ";
  t += l.readableTitle;
  if (l.weight > 1) t += cp1251::fromUtf8(" (вес ") + std::to_string(l.weight) + ")";
  if (l.eliminative) t += cp1251::fromUtf8(" (исключающий)");
  if (l.switchedOff) t += cp1251::fromUtf8(" (выключен)");
  return t;
}

void addRenderings(CaseAnalysis& analysis, const Glossary& glossary) {
  for (AnalysedLine& l : analysis.lines) {
    l.rendering = glossary.render(l.readableTitle);
    // An empty rendering thus means that the glossary changed nothing in the title.
    if (l.rendering == l.readableTitle) l.rendering.clear();
  }
}

std::string remedyCaption(const std::string& name, const std::string& fullName) {
  return fullName.empty() ? name : name + " (" + fullName + ")";
}

std::string sortModeTitle(int32_t mode) {
  switch (mode) {
    case kSortByMatches: return cp1251::fromUtf8("Количество совпадений");
    case kSortByGradeSum: return cp1251::fromUtf8("Сумма");
    case kSortByGradientSum: return cp1251::fromUtf8("Градиентная сумма");
    default: return {};
  }
}

// top limits the remedies and the cross result separately, and zero or less keeps everything;
// fullNames may be null, and the full names are then not looked up.
CaseAnalysis analyseCase(const CaseEngine& engine, const Repertory& root, int32_t top,
                         const RemedyFullNames* fullNames) {
  CaseAnalysis a;
  a.sortMode = engine.sortMode();
  a.caseRemedyCount = engine.caseRemedyCount();

  const int32_t lineCount = engine.lineCount();
  a.lines.reserve(static_cast<std::size_t>(lineCount));
  for (int32_t k = 0; k < lineCount; ++k) {
    const CaseLine& l = *engine.line(k);
    a.lines.push_back({l.title, withoutTags(l.title), windowLetter(l.mark), l.mark, l.switchedOff, l.weight,
                       l.eliminative, {}});
  }

  const std::vector<int32_t>& ranking = engine.ranking();
  const auto keep = top > 0 ? std::min<std::size_t>(ranking.size(), static_cast<std::size_t>(top)) : ranking.size();
  a.remedies.reserve(keep);
  for (std::size_t r = 0; r < keep; ++r) {
    // The ranking holds positions in the engine's parallel per-remedy arrays, not remedy numbers;
    // caseRemedies turns p into the index for remedyNames.
    const auto p = static_cast<std::size_t>(ranking[r]);
    AnalysedRemedy rem;
    rem.name = root.remedyNames ? root.remedyNames->at(engine.caseRemedies()[p]) : std::string();
    if (fullNames) rem.fullName = fullNames->of(rem.name);
    rem.matches = engine.matchCounts()[p];
    rem.gradeSum = engine.gradeSums()[p];
    rem.counters = engine.gradeCounters()[p];
    rem.gradientSum = engine.gradientSum(static_cast<int32_t>(p));
    switch (a.sortMode) {
      case kSortByMatches:
        rem.rankValue = rem.counters.grade4 + rem.counters.grade3 + rem.counters.grade2 + rem.counters.grade1;
        break;
      case kSortByGradeSum: rem.rankValue = rem.gradeSum; break;
      case kSortByGradientSum: rem.rankValue = rem.gradientSum; break;
      default: rem.rankValue = rem.matches; break;
    }
    // Highest grade first, so slot g belongs to grade 4 - g.
    const int64_t counts[4] = {rem.counters.grade4, rem.counters.grade3, rem.counters.grade2, rem.counters.grade1};
    for (int g = 0; g < 4; ++g) {
      const int grade = 4 - g;
      int64_t share = counts[g];
      if (a.sortMode == kSortByGradeSum) share = counts[g] * grade;
      if (a.sortMode == kSortByGradientSum) {
        // Raises the count to the power of its grade: 3 entries of grade 2 give 9, 3 of grade 4
        // give 81.
        share = 1;
        for (int i = 0; i < grade; ++i) share *= counts[g];
      }
      if (a.sortMode < kSortByMatches || a.sortMode > kSortByGradientSum) share = counts[g];
      rem.shares[g] = std::max<int64_t>(share, 0);
    }
    rem.grades.reserve(static_cast<std::size_t>(lineCount));
    for (int32_t k = 0; k < lineCount; ++k) {
      const CaseLine& l = *engine.line(k);
      // Grades are pushed in line order, so slot k matches a.lines[k]; a line whose grade list
      // does not reach p counts as 0.
      rem.grades.push_back(p < l.grades.size() ? l.grades[p] : int8_t{0});
    }
    a.remedies.push_back(std::move(rem));
  }

  CrossResult cross;
  if (cross.compute(engine, root)) {
    // The full count is kept apart from the cut list: 12 results with top = 5 store 5 entries but
    // still report 12.
    a.crossCount = cross.count();
    const int32_t crossKeep = top > 0 ? std::min(cross.count(), top) : cross.count();
    for (int32_t i = 0; i < crossKeep; ++i) {
      a.cross.push_back(cross.resultAt(i));
      if (fullNames) a.cross.back().fullName = fullNames->of(a.cross.back().name);
    }
  }
  return a;
}

// One line with a mark other than 1 is enough, switched off or not; a case without lines gives
// false.
bool CaseAnalysis::hasCrossLines() const {
  return std::any_of(lines.begin(), lines.end(), [](const AnalysedLine& l) { return l.mark != 1; });
}
