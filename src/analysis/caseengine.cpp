/*
 * Turns the rubrics and sub-rubrics picked for a case into per-remedy grades, totals and a
 * ranking, and serves them as the text of a table. Each mutator except clearLines edits lines_ and
 * ends in recount, which first settles which remedies belong to the case and their name order,
 * then fills the arrays parallel to caseRemedies_, then ranks. positionOf_ ties the passes
 * together by mapping a remedy index to its place in those arrays. The repertory pointer supplies
 * the names and takes back mark bits on deletion, so it has to be set before lines are added.
 * Changing the sort mode alone reorders nothing until sortRemedies runs.
 */
#include "analysis/caseengine.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "model/repertory.h"
#include "text/cp1251.h"

int32_t gradientSum(const GradeCounters& c) {
  const auto g4 = static_cast<uint32_t>(c.grade4);
  const auto g3 = static_cast<uint32_t>(c.grade3);
  const auto g2 = static_cast<uint32_t>(c.grade2);
  const auto g1 = static_cast<uint32_t>(c.grade1);
  // Counters of 1, 2, 3 and 4 for grades 4 to 1 give 1 + 8 + 9 + 4 = 22. The arithmetic is
  // unsigned because a signed overflow would be undefined: 216 to the fourth power is 2176782336,
  // already above the int32_t maximum.
  const uint32_t sum = g4 * g4 * g4 * g4 + g3 * g3 * g3 + g2 * g2 + g1;
  return static_cast<int32_t>(sum);  // two's complement since C++20
}

// ---- CaseLine ----

void CaseLine::reset() {
  grades.clear();
  lineRubric = nullptr;
  lineSubRubric = nullptr;
  title.clear();
  mark = 0;
  switchedOff = false;
  weight = 1;
  eliminative = false;
  remedyList = nullptr;
}

void CaseLine::assign(Rubric* rubric, SubRubric* subRubric, int32_t markBit) {
  reset();
  // With neither pointer the line stays blank with mark 0. It still occupies a column and adds its
  // weight to countedWeight_, and deleteLinesMarked can't match it.
  if (!rubric && !subRubric) return;
  // A sub-rubric line never refers to its rubric directly, so that it is
  // found by the same triple whichever window made it.
  lineRubric = subRubric ? nullptr : rubric;
  lineSubRubric = subRubric;
  mark = markBit;
  switchedOff = false;

  // A sub-rubric given without its rubric takes the rubric text and chapter name from its owner,
  // so the title is the same either way.
  const Rubric* titleRubric = rubric ? rubric : subRubric->owner;
  if (titleRubric && titleRubric->owner) title = titleRubric->owner->name;
  if (titleRubric) {
    title += ' ';
    title += titleRubric->text;
  }
  if (subRubric) {
    title += ' ';
    title += subRubric->text;
  }
  // The pointer is fetched once, here, and read again by every recount, so the rubric or
  // sub-rubric must outlive the line.
  remedyList = subRubric ? subRubric->remedies.get() : rubric->remedies.get();
}

// ---- CaseEngine ----

CaseEngine::CaseEngine() = default;

CaseEngine::~CaseEngine() { clearLines(); }

const CaseLine* CaseEngine::line(int32_t index) const {
  if (index < 0 || index >= lineCount()) return nullptr;
  // Lines are held by unique_ptr, so this pointer survives growth of lines_ but not the deletion
  // of its line.
  return lines_[static_cast<std::size_t>(index)].get();
}

void CaseEngine::addLine(Rubric* rubric, SubRubric* subRubric, int32_t mark) {
  auto l = std::make_unique<CaseLine>();
  l->assign(rubric, subRubric, mark);
  lines_.push_back(std::move(l));
  recount();
}

void CaseEngine::addLines(const std::vector<LineSpec>& specs) {
  if (specs.empty()) return;
  lines_.reserve(lines_.size() + specs.size());
  for (const LineSpec& spec : specs) {
    auto l = std::make_unique<CaseLine>();
    l->assign(spec.rubric, spec.subRubric, spec.mark);
    // The weight and states are set after assign, which resets them. A weight out of range leaves
    // the 1 set by that reset.
    if (spec.weight >= kMinWeight && spec.weight <= kMaxWeight) l->weight = spec.weight;
    l->eliminative = spec.eliminative;
    l->switchedOff = spec.switchedOff;
    lines_.push_back(std::move(l));
  }
  recount();
}

void CaseEngine::setWeight(int32_t index, int32_t weight) {
  if (index < 0 || index >= lineCount() || weight < kMinWeight || weight > kMaxWeight) return;
  lines_[static_cast<std::size_t>(index)]->weight = weight;
  recount();
}

void CaseEngine::setEliminative(int32_t index, bool eliminative) {
  if (index < 0 || index >= lineCount()) return;
  lines_[static_cast<std::size_t>(index)]->eliminative = eliminative;
  recount();
}

void CaseEngine::switchLines(const std::vector<int32_t>& indices) {
  bool changed = false;
  for (int32_t index : indices) {
    if (index < 0 || index >= lineCount()) continue;
    CaseLine& l = *lines_[static_cast<std::size_t>(index)];
    l.switchedOff = !l.switchedOff;
    changed = true;
  }
  if (changed) recount();
}

void CaseEngine::deleteLinesMarked(int32_t bits) {
  const auto before = lines_.size();
  // The predicate clears the mark while the line still exists, as erasing destroys it. With bits
  // 6, lines marked 2 or 4 go and a line marked 1 stays.
  std::erase_if(lines_, [&](const std::unique_ptr<CaseLine>& l) {
    if (!(l->mark & bits)) return false;
    if (repertory) repertory->clearMark(l->lineRubric, l->lineSubRubric, l->mark);
    return true;
  });
  if (lines_.size() != before) recount();
}

void CaseEngine::switchLine(int32_t index) {
  if (index < 0 || index >= lineCount()) return;
  CaseLine& l = *lines_[static_cast<std::size_t>(index)];
  l.switchedOff = !l.switchedOff;
  recount();
}

void CaseEngine::deleteLine(int32_t index) {
  if (index < 0 || index >= lineCount()) return;
  const CaseLine& l = *lines_[static_cast<std::size_t>(index)];
  // This has to precede the erase, because l refers to the line that the erase destroys.
  if (repertory) repertory->clearMark(l.lineRubric, l.lineSubRubric, l.mark);
  lines_.erase(lines_.begin() + index);
  recount();
}

void CaseEngine::deleteLineOf(Rubric* rubric, SubRubric* subRubric, int32_t mark) {
  for (int32_t i = 0; i < lineCount(); ++i) {
    const CaseLine& l = *lines_[static_cast<std::size_t>(i)];
    // A sub-rubric line is stored with a null lineRubric, so it is found only when the caller
    // passes null for rubric.
    if (l.lineRubric == rubric && l.lineSubRubric == subRubric && l.mark == mark) {
      deleteLine(i);
      return;
    }
  }
}

void CaseEngine::clearLines() {
  // The sort mode and the scratch arrays stay. The next recount resets positionOf_ itself, and the
  // stamps go on counting.
  lines_.clear();
  caseRemedies_.clear();
  matchCounts_.clear();
  gradeSums_.clear();
  gradeCounters_.clear();
  ranking_.clear();
  countedWeight_ = 0;
  eliminating_ = false;
}

int32_t CaseEngine::gradientSum(int32_t position) const {
  if (position < 0 || position >= static_cast<int32_t>(gradeCounters_.size())) return 0;
  // The qualifier is needed because the member function of the same name hides the free one.
  return ::gradientSum(gradeCounters_[static_cast<std::size_t>(position)]);
}

// The remedies of the counted lines, each once, ascending by name in byte
// order. Remedies whose names are equal keep the order in which they were
// first met, which is what inserting each one after every name not greater
// than its own gives. Without a name table only the first remedy met can be
// placed.
void CaseEngine::collectCaseRemedies() {
  caseRemedies_.clear();
  // Positions left from the previous recount would make remedies look already seen and drop them
  // from the case.
  std::fill(positionOf_.begin(), positionOf_.end(), -1);
  for (const auto& l : lines_) {
    if (l->switchedOff || !l->remedyList) continue;
    const RemedyList& list = *l->remedyList;
    for (int32_t e = 0, n = list.entryCount(); e < n; ++e) {
      const int32_t k = list.entry(e).remedy;
      if (k < 0) continue;
      const auto ku = static_cast<std::size_t>(k);
      if (ku >= positionOf_.size()) positionOf_.resize(ku + 1, -1);
      if (positionOf_[ku] >= 0) continue;
      // A provisional value that only has to be non-negative; the loop at the end of this method
      // writes the real position.
      positionOf_[ku] = 0;  // seen
      caseRemedies_.push_back(k);
    }
  }
  // Narrowing comes before naming and sorting, so without a name table the one remedy kept is the
  // first that survived the eliminative lines.
  keepEliminativeRemedies();
  const RemedyNames* names = repertory ? repertory->remedyNames.get() : nullptr;
  if (!names) {
    // The positions are cleared before the resize discards the indices; otherwise recount would
    // still credit grades to the dropped remedies.
    for (std::size_t i = 1; i < caseRemedies_.size(); ++i)
      positionOf_[static_cast<std::size_t>(caseRemedies_[i])] = -1;
    if (caseRemedies_.size() > 1) caseRemedies_.resize(1);
  } else if (caseRemedies_.size() > 1) {
    std::vector<std::pair<std::string_view, int32_t>> keyed;
    keyed.reserve(caseRemedies_.size());
    for (int32_t k : caseRemedies_) keyed.emplace_back(names->at(k), k);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return cp1251::compareBytes(a.first, b.first) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) caseRemedies_[i] = keyed[i].second;
  }
  for (std::size_t i = 0; i < caseRemedies_.size(); ++i)
    positionOf_[static_cast<std::size_t>(caseRemedies_[i])] = static_cast<int32_t>(i);
}

// While counted lines are eliminative, only the remedies with a grade of 1
// or more (the grade of their first entry) in every one of them stay.
void CaseEngine::keepEliminativeRemedies() {
  int32_t eliminativeLines = 0;
  for (const auto& l : lines_) {
    if (l->switchedOff || !l->eliminative) continue;
    ++eliminativeLines;
    // The line has already been counted, so an eliminative line without a remedy list leaves no
    // remedy able to reach the full number of hits, and the case ends up empty.
    if (!l->remedyList) continue;
    // A new stamp per line makes all older metBy_ values stale without clearing the array. Zero is
    // skipped on wrap-around because new elements start at 0 and would look already met.
    if (++eliminativeStamp_ == 0) {
      std::fill(metBy_.begin(), metBy_.end(), 0);
      eliminativeStamp_ = 1;
    }
    const RemedyList& list = *l->remedyList;
    for (int32_t e = 0, n = list.entryCount(); e < n; ++e) {
      const RemedyEntry entry = list.entry(e);
      if (entry.remedy < 0) continue;
      const auto k = static_cast<std::size_t>(entry.remedy);
      if (k >= metBy_.size()) {
        metBy_.resize(k + 1, 0);
        eliminativeHits_.resize(k + 1, 0);
      }
      // The first entry decides even when its grade is below 1: entries of grade 0 and then 3 for
      // one remedy in one line give no hit.
      if (metBy_[k] == eliminativeStamp_) continue;
      metBy_[k] = eliminativeStamp_;
      if (static_cast<int8_t>(entry.grade) >= 1) ++eliminativeHits_[k];
    }
  }
  eliminating_ = eliminativeLines > 0;
  if (!eliminating_) return;
  std::erase_if(caseRemedies_, [&](int32_t k) {
    const auto ku = static_cast<std::size_t>(k);
    const bool keep = ku < eliminativeHits_.size() && eliminativeHits_[ku] == eliminativeLines;
    // Without this the dropped remedy would keep its provisional position 0, and recount would
    // write its grades onto the first case remedy.
    if (!keep) positionOf_[ku] = -1;
    return !keep;
  });
  // Hits add up across lines, so they must be back at zero before the next recount. When no line
  // is eliminative none were added, and the early return can skip this.
  std::fill(eliminativeHits_.begin(), eliminativeHits_.end(), 0);
}

void CaseEngine::recount() {
  collectCaseRemedies();
  const std::size_t n = caseRemedies_.size();
  matchCounts_.assign(n, 0);
  gradeSums_.assign(n, 0);
  gradeCounters_.assign(n, GradeCounters{});
  if (gradeSetBy_.size() < n) gradeSetBy_.resize(n, 0);
  countedWeight_ = 0;
  for (const auto& lp : lines_)
    if (!lp->switchedOff) countedWeight_ += lp->weight;

  for (const auto& lp : lines_) {
    CaseLine& l = *lp;
    // Done for switched-off lines too, so that each line's grades have exactly one element per
    // case remedy and can be indexed by position.
    l.grades.assign(n, 0);
    if (n == 0) continue;
    if (l.remedyList) {
      // The first entry of a remedy in the list gives its grade.
      if (++lineStamp_ == 0) {
        std::fill(gradeSetBy_.begin(), gradeSetBy_.end(), 0);
        lineStamp_ = 1;
      }
      const RemedyList& list = *l.remedyList;
      for (int32_t e = 0, count = list.entryCount(); e < count; ++e) {
        const RemedyEntry entry = list.entry(e);
        // positionOf_ was sized from counted lines only, so a switched-off line can name a remedy
        // beyond its end.
        if (entry.remedy < 0 || static_cast<std::size_t>(entry.remedy) >= positionOf_.size()) continue;
        const int32_t p = positionOf_[static_cast<std::size_t>(entry.remedy)];
        if (p < 0 || gradeSetBy_[static_cast<std::size_t>(p)] == lineStamp_) continue;
        gradeSetBy_[static_cast<std::size_t>(p)] = lineStamp_;
        l.grades[static_cast<std::size_t>(p)] = static_cast<int8_t>(entry.grade);
      }
    }
    if (l.switchedOff) continue;
    // A line of weight w counts as w identical lines.
    const int32_t w = l.weight;
    // A line of weight 3 with grade 2 adds 3 matches, 6 to the grade sum and 3 to grade2. A grade
    // above 4 adds to the matches and the sum but to no counter.
    for (std::size_t p = 0; p < n; ++p) {
      const int8_t g = l.grades[p];
      if (g > 0) matchCounts_[p] += w;
      gradeSums_[p] += w * g;
      GradeCounters& c = gradeCounters_[p];
      switch (g) {
        case 4: c.grade4 += w; break;
        case 3: c.grade3 += w; break;
        case 2: c.grade2 += w; break;
        case 1: c.grade1 += w; break;
        default: break;
      }
    }
  }
  sortRemedies();
}

void CaseEngine::sortRemedies() {
  const std::size_t n = caseRemedies_.size();
  ranking_.resize(n);
  // Starts from name order, which is the order that ties fall back to.
  std::iota(ranking_.begin(), ranking_.end(), 0);
  if (n < 2) return;
  // Greatest key first; a stable sort keeps equal keys in name order.
  auto greater = [this](int32_t a, int32_t b) {
    switch (sortMode_) {
      case kSortByMatches: {
        const GradeCounters& x = gradeCounters_[static_cast<std::size_t>(a)];
        const GradeCounters& y = gradeCounters_[static_cast<std::size_t>(b)];
        // Widened to 64 bits so that adding four int32_t counters can't overflow.
        const int64_t tx = int64_t{x.grade4} + x.grade3 + x.grade2 + x.grade1;
        const int64_t ty = int64_t{y.grade4} + y.grade3 + y.grade2 + y.grade1;
        if (tx != ty) return tx > ty;
        // With equal totals the higher grades decide: one grade 4 and two grade 1 rank above three
        // grade 3, although their grade sum is 6 against 9.
        if (x.grade4 != y.grade4) return x.grade4 > y.grade4;
        if (x.grade3 != y.grade3) return x.grade3 > y.grade3;
        if (x.grade2 != y.grade2) return x.grade2 > y.grade2;
        return x.grade1 > y.grade1;
      }
      case kSortByGradeSum:
        return gradeSums_[static_cast<std::size_t>(a)] > gradeSums_[static_cast<std::size_t>(b)];
      case kSortByGradientSum:
        return gradientSum(a) > gradientSum(b);
      default:
        // Calling no remedy greater makes all of them equal, so the stable sort leaves name order.
        return false;
    }
  };
  std::stable_sort(ranking_.begin(), ranking_.end(), greater);
}

namespace {

const std::string& headerText(int column) {
  static const std::string texts[4] = {
      cp1251::fromUtf8("Препараты"),
      cp1251::fromUtf8("Количество совпадений"),
      cp1251::fromUtf8("Значение"),
      cp1251::fromUtf8("Градиентная сумма"),
  };
  return texts[column];
}

}  // namespace

std::string CaseEngine::cellText(int32_t row, int32_t column) const {
  // Columns run from 0 to lineCount() + 3, so a case of two lines ends at column 5.
  if (row < 0 || column < 0 || int64_t{column} > int64_t{lineCount()} + 3) return "";
  if (row == 0) {
    if (column < 4) return headerText(column);
    return lines_[static_cast<std::size_t>(column - 4)]->title;
  }
  if (!repertory) return "error no set parent";
  if (!repertory->remedyNames) return "no defined AllLek in Parent";

  // Position in caseRemedies of the remedy in this row; -1 below the last.
  const int32_t rank = row - 1;
  const int32_t p = rank < static_cast<int32_t>(ranking_.size()) ? ranking_[static_cast<std::size_t>(rank)] : -1;
  // For p = -1 this becomes a huge index, so each use below comes after a test of p.
  const auto pu = static_cast<std::size_t>(p);
  switch (column) {
    case 0:
      return p < 0 ? std::string() : repertory->remedyNames->at(caseRemedies_[pu]);
    case 1:
      // The array is empty when the case has no remedies, and the cell is then a single blank; a
      // row below the last remedy gives an empty string instead.
      if (matchCounts_.empty()) return " ";
      return p < 0 ? std::string() : std::to_string(matchCounts_[pu]);
    case 2:
      if (gradeSums_.empty()) return " ";
      return p < 0 ? std::string() : std::to_string(gradeSums_[pu]);
    case 3:
      if (gradeCounters_.empty()) return " ";
      return p < 0 ? std::string() : std::to_string(gradientSum(p));
    default: {
      const CaseLine& l = *lines_[static_cast<std::size_t>(column - 4)];
      if (!l.hasGrades()) return "NULL";
      return p < 0 ? std::string() : std::to_string(l.grades[pu]);
    }
  }
}
