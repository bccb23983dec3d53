// The result of a repertorization as one value: the ranked remedies of the
// case with their numbers and grades, the case lines, and the cross result.
// The analysis window, the case reports and tarvo-cli all take it from
// analyseCase, so what they show is the case table's own ranking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/crossresult.h"
#include "analysis/caseengine.h"

class Repertory;
class RemedyFullNames;

// The number of remedies an analysis keeps unless told otherwise.
inline constexpr int32_t kDefaultAnalysisTop = 20;

struct AnalysedRemedy {
  std::string name;  // cp1251
  std::string fullName;  // cp1251, from the names file; empty when unknown
  int32_t matches = 0;
  int32_t gradeSum = 0;
  int32_t gradientSum = 0;
  GradeCounters counters;
  // The value the remedy is ranked by in the analysis's sort mode: the
  // grade counters' total in mode 0, the grade sum in 1, the gradient sum
  // in 2 (the matches in any other mode, which ranks by name).
  int32_t rankValue = 0;
  // What the lines of grade 4, 3, 2 and 1 add to rankValue, in this order:
  // their count (mode 0), count × grade (mode 1), count to the power of the
  // grade (mode 2). They add up to rankValue, so a chart can split a bar by
  // grade; never negative.
  int64_t shares[4] = {0, 0, 0, 0};
  std::vector<int8_t> grades;  // one per case line, in line order
  bool operator==(const AnalysedRemedy&) const = default;
};

struct AnalysedLine {
  std::string title;         // as stored, markup included (cp1251)
  std::string readableTitle; // the title without its bold and italic tags
  std::string windowLetter;  // "" for the main window, else the arm's letter
  int32_t mark = 0;
  bool switchedOff = false;
  int32_t weight = 1;
  bool eliminative = false;
  bool operator==(const AnalysedLine&) const = default;
};

struct CaseAnalysis {
  int32_t sortMode = 0;
  int32_t caseRemedyCount = 0;  // before the top-N cut
  std::vector<AnalysedLine> lines;
  std::vector<AnalysedRemedy> remedies;  // ranking order, at most top
  // The remedies present in every line, heaviest first (the cross result),
  // cut to top as well; empty for a case without lines.
  std::vector<CrossEntry> cross;
  int32_t crossCount = 0;  // before the cut
  // Whether a line of the case comes from an arm of the cross.
  bool hasCrossLines() const;
};

// The analysis of the case in its current sort mode, keeping the first `top`
// remedies of the ranking (all of them when top is 0 or less).
// With `fullNames` the remedies, those of the cross too, carry their full
// names.
CaseAnalysis analyseCase(const CaseEngine& engine, const Repertory& root, int32_t top = kDefaultAnalysisTop,
                         const RemedyFullNames* fullNames = nullptr);

// The letter of the window a line was marked in, cp1251: "" for the main
// window (bit 1), "О", "С", "Л", "М" for the arms of bits 2, 4, 8, 16.
std::string windowLetter(int32_t mark);

// A rubric text without its inline tags, as the rubric grids draw it: a
// word beginning with "<" loses its first three characters, and a bold or
// italic tag glued to a word is left out.
std::string withoutTags(const std::string& text);

// A line as every report and the analysis window title it (cp1251): its
// window's letter in brackets, its title without tags, "(вес W)" for a
// weight W above 1, "(исключающий)" for an eliminative line, "(выключен)" when
// switched off. What a report says of a line belongs here.
std::string lineCaption(const AnalysedLine& line);

// A remedy as the reports' tables name it (cp1251): "nux-v (Nux vomica)",
// or the abbreviation alone when its full name is unknown.
std::string remedyCaption(const std::string& name, const std::string& fullName);

// The caption of a sort mode as the case table shows it (cp1251).
std::string sortModeTitle(int32_t mode);
