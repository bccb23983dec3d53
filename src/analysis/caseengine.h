// The case engine: the ordered case lines (one per selection of a rubric or
// sub-rubric under a window's mark bit) and everything derived from them —
// the case remedies in name order, each remedy's grade per line, its matches,
// grade sum, grade counters and gradient sum, and the ranking by sort mode.
//
// Nothing is updated incrementally: every change of the lines rebuilds the
// derived data from scratch, so after every operation it is complete and
// consistent. Derived arrays are empty while the case has no remedies.
//
// A counted line (one not switched off) of weight w counts as w identical
// lines: w matches where the remedy occurs, w times its grade in the sum, w
// in the counter of that grade. While some counted line is eliminative, the
// case remedies are only those with a grade of 1 or more in every counted
// eliminative line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Repertory;
class Rubric;
class SubRubric;
class RemedyList;

// Number of counted lines in which a remedy has grade 4, 3, 2 and 1; other
// grade values are counted in none.
struct GradeCounters {
  int32_t grade4 = 0;
  int32_t grade3 = 0;
  int32_t grade2 = 0;
  int32_t grade1 = 0;
  bool operator==(const GradeCounters&) const = default;
};

// grade4^4 + grade3^3 + grade2^2 + grade1 in 32-bit two's-complement
// arithmetic (it wraps rather than overflows).
int32_t gradientSum(const GradeCounters& counters);

// One case line. A sub-rubric line has an empty `lineRubric`, however it was
// made; a line is identified by (lineRubric, lineSubRubric, mark).
class CaseLine {
 public:
  CaseLine() = default;
  CaseLine(const CaseLine&) = delete;
  CaseLine& operator=(const CaseLine&) = delete;

  Rubric* lineRubric = nullptr;
  SubRubric* lineSubRubric = nullptr;
  std::string title;  // chapter name, rubric text, sub-rubric text, blank-separated
  int32_t mark = 0;
  bool switchedOff = false;
  int32_t weight = 1;        // 1 … 4
  bool eliminative = false;
  // Grade of each case remedy (order of caseRemedies) in this line, 0 where
  // absent; kept for switched-off lines too; empty while there are no case
  // remedies.
  std::vector<int8_t> grades;
  RemedyList* remedyList = nullptr;  // not owned

  bool hasGrades() const { return !grades.empty(); }
  void reset();
  void assign(Rubric* rubric, SubRubric* subRubric, int32_t markBit);
};

// What one new line is made of: the rubric, or the sub-rubric when one is
// given, the mark bit, and the line's weight and states (a weight outside
// 1 … 4 is taken as 1).
struct LineSpec {
  Rubric* rubric = nullptr;
  SubRubric* subRubric = nullptr;
  int32_t mark = 0;
  int32_t weight = 1;
  bool eliminative = false;
  bool switchedOff = false;
  bool operator==(const LineSpec&) const = default;
};

// The rankings of the case remedies, by the values the case table's
// buttons and tarvo-cli's --sort give them.
enum SortMode : int32_t {
  kSortByMatches = 0,      // grade counters: their total, then grade 4 … grade 1
  kSortByGradeSum = 1,     // grade sum
  kSortByGradientSum = 2,  // gradient sum
};

class CaseEngine {
 public:
  CaseEngine();
  ~CaseEngine();
  CaseEngine(const CaseEngine&) = delete;
  CaseEngine& operator=(const CaseEngine&) = delete;

  Repertory* repertory = nullptr;

  // Lines.
  int32_t lineCount() const { return static_cast<int32_t>(lines_.size()); }
  const CaseLine* line(int32_t index) const;  // null outside the lines

  // Appends a line for the rubric, or for the sub-rubric when one is given,
  // under the mark bit, then recounts. The caller sets the bit in the
  // symptom's mask first.
  void addLine(Rubric* rubric, SubRubric* subRubric, int32_t mark);
  // Appends the lines in their order as addLine would, with one recount for
  // all of them: the result is that of adding them one by one.
  void addLines(const std::vector<LineSpec>& specs);
  // Inverts the line's switched-off state and recounts; ignored outside.
  void switchLine(int32_t index);
  // switchLine of each index in turn (an index given twice switches back),
  // with one recount.
  void switchLines(const std::vector<int32_t>& indices);
  static constexpr int32_t kMinWeight = 1;
  static constexpr int32_t kMaxWeight = 4;
  // Sets the line's weight and recounts; ignored outside the lines or for a
  // weight outside kMinWeight … kMaxWeight.
  void setWeight(int32_t index, int32_t weight);
  // Makes the line eliminative or not and recounts; ignored outside.
  void setEliminative(int32_t index, bool eliminative);
  // Clears the line's mark bit in its symptom, deletes it and recounts;
  // ignored outside the lines.
  void deleteLine(int32_t index);
  // deleteLine of every line whose mark shares a bit with `bits`, with one
  // recount; the others keep their order.
  void deleteLinesMarked(int32_t bits);
  // deleteLine of the first line with exactly these three values; none:
  // nothing changes, not even a mask.
  void deleteLineOf(Rubric* rubric, SubRubric* subRubric, int32_t mark);
  // Deletes every line and every derived array; mark masks stay as they are.
  void clearLines();

  // Derived data, one entry per case remedy (all empty when there are none).
  int32_t caseRemedyCount() const { return static_cast<int32_t>(caseRemedies_.size()); }
  const std::vector<int32_t>& caseRemedies() const { return caseRemedies_; }  // ascending by name
  const std::vector<int32_t>& matchCounts() const { return matchCounts_; }
  const std::vector<int32_t>& gradeSums() const { return gradeSums_; }
  const std::vector<GradeCounters>& gradeCounters() const { return gradeCounters_; }
  // ranking()[r]: position in caseRemedies of the remedy in rank r.
  const std::vector<int32_t>& ranking() const { return ranking_; }
  // Gradient sum of the case remedy at a position; 0 outside.
  int32_t gradientSum(int32_t position) const;
  // The sum of the weights of the counted lines: the matches of a remedy
  // that occurs in every counted line.
  int32_t countedWeight() const { return countedWeight_; }
  // Whether some counted line is eliminative, so that the case remedies are
  // narrowed to those of the eliminative lines.
  bool eliminating() const { return eliminating_; }

  // SortMode (below); greatest first, ties in name order. Any other value
  // ranks in name order. The mode survives every change of the lines.
  int32_t sortMode() const { return sortMode_; }
  void setSortMode(int32_t mode) { sortMode_ = mode; }
  // Rebuilds the ranking for the current sort mode.
  void sortRemedies();

  // One cell of the case table. Row 0 is the title row; row r >= 1 is the
  // remedy of rank r - 1. Columns: 0 name, 1 matches, 2 sum, 3 gradient
  // sum, 4 + k grade in line k. Outside its rows and columns: "".
  std::string cellText(int32_t row, int32_t column) const;

 private:
  void recount();
  void collectCaseRemedies();
  void keepEliminativeRemedies();

  std::vector<std::unique_ptr<CaseLine>> lines_;
  std::vector<int32_t> caseRemedies_;
  std::vector<int32_t> matchCounts_;
  std::vector<int32_t> gradeSums_;
  std::vector<GradeCounters> gradeCounters_;
  std::vector<int32_t> ranking_;
  int32_t sortMode_ = 0;
  int32_t countedWeight_ = 0;
  bool eliminating_ = false;

  // Scratch space reused by every recount: remedy index -> case position
  // (-1: not a case remedy), and per case position the line that last set
  // its grade.
  std::vector<int32_t> positionOf_;
  std::vector<uint32_t> gradeSetBy_;
  uint32_t lineStamp_ = 0;
  // Per remedy index: the eliminative line that last met it, and in how many
  // eliminative lines it has a grade of 1 or more.
  std::vector<uint32_t> metBy_;
  std::vector<int32_t> eliminativeHits_;
  uint32_t eliminativeStamp_ = 0;
};
