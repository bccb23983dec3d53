/*
 * Checks the scoring, line handling and table texts of CaseEngine, first with small cases whose
 * numbers can be worked out by hand, then with pseudo-random ones compared to a slow reference
 * calculation. A test marks rubrics of a fixture model, which adds lines to the model's engine,
 * changes the lines and reads the results back. Counts, sums, counters and grades are indexed by a
 * remedy's place in name order; only the ranking and the table rows follow the sort mode. A new
 * mode is followed by sortRemedies before ranks are read, while changes to the lines rank again by
 * themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "analysis/caseengine.h"
#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

using fixture::Model;
using Names = std::vector<std::string>;
using Row = std::vector<std::string>;

// Every cell of the case table, rows 0 … caseRemedyCount, columns 0 … 3 + lines.
std::vector<Row> table(const CaseEngine& e) {
  std::vector<Row> rows;
  // Row 0 is the head, so the bound is inclusive and an empty case still gives one row.
  for (int32_t r = 0; r <= e.caseRemedyCount(); ++r) {
    Row row;
    for (int32_t c = 0; c < 4 + e.lineCount(); ++c) row.push_back(e.cellText(r, c));
    rows.push_back(row);
  }
  return rows;
}

// Two lines: A has grades 4 and 1, B has 3 and 3.
struct TwoLineCase : Model {
  Chapter* c = chapter("Ch");
  Rubric* first = rubric(c, "one", {{"A", 4}, {"B", 3}});
  Rubric* second = rubric(c, "two", {{"B", 3}, {"A", 1}});
  TwoLineCase() {
    mark(first, 1);
    mark(second, 1);
  }
};

// Counters are written from grade 4 down to grade 1, so A with grades 4 and 1 is {1, 0, 0, 1}. The
// gradient sum raises each counter to the power of its grade: A gives 1 + 1 = 2, and B with two
// grades of 3 gives 2^3 = 8.
TEST(CaseScoring, TwoLinesInEveryModeSwitchedOnAndOff) {
  struct Expect {
    bool secondOff;
    std::vector<GradeCounters> counters;
    std::vector<int32_t> matches, sums, gradients;
    Names ranked[3];
  };
  // With both lines on, mode 0 ties at two lines each and A's grade 4 decides; mode 1 puts 6
  // before 5, mode 2 puts 8 before 2. With the second line off the gradient sums tie at 1, and
  // name order puts A first.
  const Expect cases[] = {
      {false, {{1, 0, 0, 1}, {0, 2, 0, 0}}, {2, 2}, {5, 6}, {2, 8}, {{"A", "B"}, {"B", "A"}, {"B", "A"}}},
      {true, {{1, 0, 0, 0}, {0, 1, 0, 0}}, {1, 1}, {4, 3}, {1, 1}, {{"A", "B"}, {"A", "B"}, {"A", "B"}}},
  };
  for (const Expect& x : cases) {
    SCOPED_TRACE(x.secondOff ? "second line off" : "both lines on");
    TwoLineCase m;
    if (x.secondOff) m.engine().switchLine(1);
    CaseEngine& e = m.engine();
    // Stops the test if the names differ, because all the expected vectors below have A at index 0
    // and B at index 1.
    ASSERT_EQ(m.caseRemedyNames(), (Names{"A", "B"}));
    EXPECT_EQ(e.gradeCounters(), x.counters);
    EXPECT_EQ(e.matchCounts(), x.matches);
    EXPECT_EQ(e.gradeSums(), x.sums);
    EXPECT_EQ(e.gradientSum(0), x.gradients[0]);
    EXPECT_EQ(e.gradientSum(1), x.gradients[1]);
    // The arrays checked above do not depend on the mode; only the ranking is read again for each
    // one.
    for (int mode = 0; mode < 3; ++mode) {
      e.setSortMode(mode);
      e.sortRemedies();
      EXPECT_EQ(m.rankedNames(), x.ranked[mode]) << "mode " << mode;
    }
    // Grades are kept for the switched-off line too.
    EXPECT_EQ(e.line(1)->grades, (std::vector<int8_t>{1, 3}));
    EXPECT_EQ(e.line(1)->switchedOff, x.secondOff);
  }
}

// A line of weight w counts as w identical lines (the two-line case: A has
// grades 4 and 1, B 3 and 3).
TEST(CaseScoring, WeightsCountAsIdenticalLines) {
  struct Expect {
    int32_t first, second;
    bool secondOff;
    std::vector<GradeCounters> counters;
    std::vector<int32_t> matches, sums, gradients;
    Names ranked[3];
  };
  // With weights 1 and 3, A has grade 4 once and grade 1 three times: 4 matches, sum 4 + 3 = 7,
  // gradient 1 + 3 = 4. B has grade 3 four times: sum 12, gradient 4^3 = 64. With weights 4 and 1
  // the order turns, since 4^4 + 1 = 257 beats 5^3 = 125.
  const Expect cases[] = {
      {1, 1, false, {{1, 0, 0, 1}, {0, 2, 0, 0}}, {2, 2}, {5, 6}, {2, 8}, {{"A", "B"}, {"B", "A"}, {"B", "A"}}},
      {1, 3, false, {{1, 0, 0, 3}, {0, 4, 0, 0}}, {4, 4}, {7, 12}, {4, 64}, {{"A", "B"}, {"B", "A"}, {"B", "A"}}},
      {4, 1, false, {{4, 0, 0, 1}, {0, 5, 0, 0}}, {5, 5}, {17, 15}, {257, 125}, {{"A", "B"}, {"A", "B"}, {"A", "B"}}},
      {2, 2, false, {{2, 0, 0, 2}, {0, 4, 0, 0}}, {4, 4}, {10, 12}, {18, 64}, {{"A", "B"}, {"B", "A"}, {"B", "A"}}},
      {3, 4, true, {{3, 0, 0, 0}, {0, 3, 0, 0}}, {3, 3}, {12, 9}, {81, 27}, {{"A", "B"}, {"A", "B"}, {"A", "B"}}},
  };
  for (const Expect& x : cases) {
    SCOPED_TRACE("weights " + std::to_string(x.first) + " " + std::to_string(x.second) + (x.secondOff ? " off" : ""));
    TwoLineCase m;
    CaseEngine& e = m.engine();
    e.setWeight(0, x.first);
    e.setWeight(1, x.second);
    // In the last case the second line has weight 4 but is off, so none of that weight may reach
    // the numbers.
    if (x.secondOff) e.switchLine(1);
    EXPECT_EQ(e.gradeCounters(), x.counters);
    EXPECT_EQ(e.matchCounts(), x.matches);
    EXPECT_EQ(e.gradeSums(), x.sums);
    EXPECT_EQ((std::vector<int32_t>{e.gradientSum(0), e.gradientSum(1)}), x.gradients);
    // A switched-off line adds nothing to the counted weight, whatever its own weight: 3 and 4
    // with the second off give 3.
    EXPECT_EQ(e.countedWeight(), x.first + (x.secondOff ? 0 : x.second));
    for (int mode = 0; mode < 3; ++mode) {
      e.setSortMode(mode);
      e.sortRemedies();
      EXPECT_EQ(m.rankedNames(), x.ranked[mode]) << "mode " << mode;
    }
    // The grades shown per line stay the repertory's.
    EXPECT_EQ(e.line(0)->grades, (std::vector<int8_t>{4, 3}));
    // Row 1 is the leading remedy and column 4 the first line, where A has 4 and B has 3. The cell
    // shows that grade without multiplying it by the weight.
    EXPECT_EQ(e.cellText(1, 4), x.ranked[2][0] == "A" ? "4" : "3");  // ranked by gradient sum now
  }
  // Weights outside 1 … 4 and lines outside the case are ignored.
  TwoLineCase m;
  for (int32_t w : {0, 5, -1}) m.engine().setWeight(0, w);
  // Indices 2 and -1 lie just outside the two lines, so the match counts checked below stay at 2
  // each.
  m.engine().setWeight(2, 3);
  m.engine().setWeight(-1, 3);
  EXPECT_EQ(m.engine().line(0)->weight, 1);
  EXPECT_EQ(m.engine().matchCounts(), (std::vector<int32_t>{2, 2}));
}

// Lines: one: A4 B3 C1; two: B3 A1; three: C2 D1; zero: E0 A2 (E is listed
// with grade 0, so it does not occur there).
TEST(CaseScoring, EliminativeLinesKeepOnlyTheirCommonRemedies) {
  // The indices in eliminative and off are line numbers in the order one, two, three, zero.
  // eliminating is expected to be true as soon as one eliminative line is switched on, even when
  // no remedy is left.
  struct Expect {
    const char* what;
    std::vector<int32_t> eliminative, off;
    Names remedies;
    bool eliminating;
  };
  // Lines one and two share A and B, so C, D and E go. With three eliminative but off, only D
  // disappears, as no other line lists it. E stays in that case although its grade is 0: being
  // listed in a counted line is enough until an eliminative line demands a real grade.
  const Expect cases[] = {
      {"none", {}, {}, {"A", "B", "C", "D", "E"}, false},
      {"one line", {2}, {}, {"C", "D"}, true},
      {"two lines: their common remedies", {0, 1}, {}, {"A", "B"}, true},
      {"nothing in common", {1, 2}, {}, {}, true},
      {"grade 0 is not an occurrence", {3}, {}, {"A"}, true},
      {"a switched-off eliminative line eliminates nothing", {2}, {2}, {"A", "B", "C", "E"}, false},
      {"one of two switched off", {1, 2}, {1}, {"C", "D"}, true},
      {"a switched-off plain line still gives no remedy", {2}, {0}, {"C", "D"}, true},
      {"every line eliminative", {0, 1, 2, 3}, {}, {}, true},
  };
  for (const Expect& x : cases) {
    SCOPED_TRACE(x.what);
    Model m;
    Chapter* c = m.chapter("Ch");
    m.mark(m.rubric(c, "one", {{"A", 4}, {"B", 3}, {"C", 1}}), 1);
    m.mark(m.rubric(c, "two", {{"B", 3}, {"A", 1}}), 1);
    m.mark(m.rubric(c, "three", {{"C", 2}, {"D", 1}}), 1);
    m.mark(m.rubric(c, "zero", {{"E", 0}, {"A", 2}}), 1);
    CaseEngine& e = m.engine();
    for (int32_t i : x.eliminative) e.setEliminative(i, true);
    for (int32_t i : x.off) e.switchLine(i);
    EXPECT_EQ(m.caseRemedyNames(), x.remedies);
    EXPECT_EQ(e.eliminating(), x.eliminating);
    // The remedies that stay count every counted line as before.
    const int32_t n = e.caseRemedyCount();
    // The loop below indexes matchCounts by remedy, so a wrong size has to stop the test here.
    ASSERT_EQ(static_cast<int32_t>(e.matchCounts().size()), n);
    for (int32_t i = 0; i < e.lineCount(); ++i) EXPECT_EQ(static_cast<int32_t>(e.line(i)->grades.size()), n);
    for (int32_t p = 0; p < n; ++p) {
      int32_t matches = 0;
      // Counting lines by hand is enough because every weight in this test is still 1. It shows
      // that elimination removes remedies but leaves the numbers of the others unchanged.
      for (int32_t i = 0; i < e.lineCount(); ++i) matches += !e.line(i)->switchedOff && e.line(i)->grades[p] > 0;
      EXPECT_EQ(e.matchCounts()[p], matches) << m.caseRemedyNames()[p];
    }
  }
}

// The first four columns are name, matches, grade sum and gradient sum; each line then has a
// column headed by its title. A's row reads 2 matches, 4 + 1 = 5, gradient 2, then the grades 4
// and 1.
TEST(CaseScoring, TableTextsOfTheTwoLines) {
  TwoLineCase m;
  const std::vector<Row> expected = {
      {cp1251::fromUtf8("Препараты"), cp1251::fromUtf8("Количество совпадений"), cp1251::fromUtf8("Значение"),
       cp1251::fromUtf8("Градиентная сумма"), "Ch one", "Ch two"},
      {"A", "2", "5", "2", "4", "1"},
      {"B", "2", "6", "8", "3", "3"},
  };
  EXPECT_EQ(table(m.engine()), expected);
  // Ranking by gradient sum moves B to row 1, and its grade columns must move with it.
  m.engine().setSortMode(2);
  m.engine().sortRemedies();
  EXPECT_EQ(table(m.engine())[1], (Row{"B", "2", "6", "8", "3", "3"}));
}

TEST(CaseScoring, CaseRemediesAreInByteOrderAndFollowSwitching) {
  Model m;
  Chapter* c = m.chapter("Ch");
  // Upper case before lower case, a name before any longer name it begins,
  // and Cyrillic (bytes above 0x7F) after Latin.
  Rubric* r1 = m.rubric(c, "r1", {{"abc", 1}, {cp1251::fromUtf8("Бел"), 2}, {"Ab", 1}, {"ABC", 1}});
  // Abc occurs only in this second line, which makes it the remedy that leaves and returns when
  // the line is switched. Ab is in both lines and must stay.
  Rubric* r2 = m.rubric(c, "r2", {{"Abc", 2}, {"Ab", 3}});
  m.mark(r1, 1);
  m.mark(r2, 8);
  EXPECT_EQ(m.caseRemedyNames(), (Names{"ABC", "Ab", "Abc", "abc", cp1251::fromUtf8("Бел")}));

  // A remedy only in a switched-off line is no case remedy; switched on
  // again it returns at its place.
  m.engine().switchLine(1);
  EXPECT_EQ(m.caseRemedyNames(), (Names{"ABC", "Ab", "abc", cp1251::fromUtf8("Бел")}));
  // Grades of a switched-off line are realigned to the four remedies that are left. Only Ab, at
  // position 1, is in this line, and Abc's grade has no place any more.
  EXPECT_EQ(m.engine().line(1)->grades, (std::vector<int8_t>{0, 3, 0, 0}));
  m.engine().switchLine(1);
  EXPECT_EQ(m.caseRemedyNames(), (Names{"ABC", "Ab", "Abc", "abc", cp1251::fromUtf8("Бел")}));

  // Mode 0: Ab has two lines; of the rest, the grade-2 remedies lead; equal
  // keys keep name order.
  EXPECT_EQ(m.rankedNames(), (Names{"Ab", "Abc", cp1251::fromUtf8("Бел"), "ABC", "abc"}));
}

// A is listed with 2 and later with 4; the 2 counts. Two lines of the same rubric double it: sum 2
// + 2 = 4 and two in the grade 2 counter.
TEST(CaseScoring, FirstEntryOfARemedyCountsAndSameSymptomTwiceCountsTwice) {
  Model m;
  Chapter* c = m.chapter("Ch");
  Rubric* r = m.rubric(c, "r", {{"A", 2}, {"B", 1}, {"A", 4}});
  m.mark(r, 1);
  m.mark(r, 8);  // the same rubric from the location arm
  CaseEngine& e = m.engine();
  ASSERT_EQ(e.lineCount(), 2);
  EXPECT_EQ(m.caseRemedyNames(), (Names{"A", "B"}));
  EXPECT_EQ(e.matchCounts(), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(e.gradeSums(), (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(e.gradeCounters()[0], (GradeCounters{0, 0, 2, 0}));
  // The marks are a bit mask, so marking with 1 and with 8 leaves 1 + 8 = 9.
  EXPECT_EQ(r->marks, 9);
}

// A grade is read as a signed byte, so 200 becomes 200 - 256 = -56. That lowers the sum but is no
// match, since a match needs a grade above 0. Grade 5 is a match and enters the sum, yet no
// counter takes it.
TEST(CaseScoring, GradesOutsideOneToFourAreSignedBytesInNoCounter) {
  Model m;
  Chapter* c = m.chapter("Ch");
  m.mark(m.rubric(c, "r", {{"A", 0}, {"B", 200}, {"C", 5}}), 1);
  CaseEngine& e = m.engine();
  EXPECT_EQ(e.matchCounts(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(e.gradeSums(), (std::vector<int32_t>{0, -56, 5}));
  for (const GradeCounters& g : e.gradeCounters()) EXPECT_EQ(g, GradeCounters{});
  // No counter is set, so all keys are equal: name order.
  EXPECT_EQ((Row{e.cellText(1, 4), e.cellText(2, 4), e.cellText(3, 4)}), (Row{"0", "-56", "5"}));
}

// A case without remedies has empty arrays, not arrays of zeros, whether it has no lines at all or
// only lines that are off.
TEST(CaseScoring, EmptyAndAllSwitchedOffCasesHaveNoArrays) {
  Model m;
  Chapter* c = m.chapter("Ch");
  CaseEngine& e = m.engine();
  EXPECT_EQ(e.caseRemedyCount(), 0);
  EXPECT_TRUE(e.ranking().empty());
  EXPECT_EQ(table(e), (std::vector<Row>{{cp1251::fromUtf8("Препараты"), cp1251::fromUtf8("Количество совпадений"),
                                          cp1251::fromUtf8("Значение"), cp1251::fromUtf8("Градиентная сумма")}}));

  m.mark(m.rubric(c, "r1", {{"A", 1}}), 1);
  m.mark(m.rubric(c, "r2", {{"B", 2}}), 1);
  // The ranking holds positions in name order, not remedy indices: B is at position 1 and comes
  // first.
  ASSERT_EQ(e.ranking(), (std::vector<int32_t>{1, 0}));  // the grade 2 leads
  e.switchLine(0);
  EXPECT_EQ(e.ranking(), (std::vector<int32_t>{0}));  // one remedy: ranking [0]
  // Switching off the last counted line keeps both lines in the case but drops their grades, so
  // hasGrades has to be asked before grades are read.
  e.switchLine(1);
  EXPECT_EQ(e.lineCount(), 2);
  EXPECT_EQ(e.caseRemedyCount(), 0);
  EXPECT_TRUE(e.matchCounts().empty());
  EXPECT_TRUE(e.gradeSums().empty());
  EXPECT_TRUE(e.gradeCounters().empty());
  EXPECT_TRUE(e.ranking().empty());
  EXPECT_FALSE(e.line(0)->hasGrades());
  EXPECT_FALSE(e.line(1)->hasGrades());
  // The head of the table asks for row 1 of an empty case.
  EXPECT_EQ((Row{e.cellText(1, 0), e.cellText(1, 1), e.cellText(1, 2), e.cellText(1, 3), e.cellText(1, 4)}),
            (Row{"", " ", " ", " ", "NULL"}));
}

// In mode 1, B leads with 6 against 5. The lines then change without another call of sortRemedies,
// so each check shows that the engine ranks again in the mode it was given.
TEST(CaseScoring, SortModeSurvivesChangesOfTheLines) {
  TwoLineCase m;
  CaseEngine& e = m.engine();
  e.setSortMode(1);
  e.sortRemedies();
  ASSERT_EQ(m.rankedNames(), (Names{"B", "A"}));
  e.switchLine(1);
  EXPECT_EQ(e.sortMode(), 1);
  EXPECT_EQ(m.rankedNames(), (Names{"A", "B"}));  // 4 against 3
  e.switchLine(1);
  Rubric* third = m.rubric(m.c, "three", {{"A", 4}});
  // The new line has index 2. It lifts A to 4 + 1 + 4 = 9 and leaves B at 6, and deleting it below
  // brings back 5 against 6.
  m.mark(third, 2);
  EXPECT_EQ(e.sortMode(), 1);
  EXPECT_EQ(m.rankedNames(), (Names{"A", "B"}));  // 9 against 6
  e.deleteLine(2);
  EXPECT_EQ(m.rankedNames(), (Names{"B", "A"}));
}

TEST(CaseLines, SubRubricLinesHaveNoRubricAndTitlesJoinTheTexts) {
  Model m;
  Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
  Rubric* r = m.rubric(c, "<i>pain</i>", {{"A", 1}});
  SubRubric* s = m.sub(r, "<I>left", {{"B", 2}});
  CaseEngine& e = m.engine();
  // The line is added straight to the engine with mark 4, so the test sets the matching mark on
  // the sub-rubric by hand before deleting.
  e.addLine(r, s, 4);  // given both: still a sub-rubric line
  m.mark(r, 1);
  ASSERT_EQ(e.lineCount(), 2);
  EXPECT_EQ(e.line(0)->lineRubric, nullptr);
  EXPECT_EQ(e.line(0)->lineSubRubric, s);
  // The line points at the sub-rubric's own remedy list, so that list has to live as long as the
  // line does.
  EXPECT_EQ(e.line(0)->remedyList, s->remedies.get());
  // Chapter, rubric and sub-rubric texts are joined by blanks, and tags stay in the title just as
  // they were written.
  EXPECT_EQ(e.line(0)->title, cp1251::fromUtf8("Голова <i>pain</i> <I>left"));
  EXPECT_EQ(e.line(1)->title, cp1251::fromUtf8("Голова <i>pain</i>"));
  EXPECT_EQ(e.line(1)->remedyList, r->remedies.get());
  EXPECT_EQ(e.cellText(0, 4), e.line(0)->title);
  EXPECT_EQ(e.line(2), nullptr);
  EXPECT_EQ(e.line(-1), nullptr);

  // Found by the triple with an empty rubric only.
  s->marks = 4;
  // A line made from a sub-rubric stores no rubric, so a search that also names r finds nothing
  // and leaves the count at 2.
  e.deleteLineOf(r, s, 4);
  EXPECT_EQ(e.lineCount(), 2);
  e.deleteLineOf(nullptr, s, 4);
  ASSERT_EQ(e.lineCount(), 1);
  EXPECT_EQ(s->marks, 0);
  EXPECT_EQ(e.line(0)->lineRubric, r);
}

// The lines are r with mark 1, r with mark 8 and the other rubric with mark 1. Two lines share a
// symptom and two share a mark, so a deletion that compares only one of them would take the wrong
// line or clear the wrong bit.
TEST(CaseLines, DeletionClearsOnlyItsOwnBitAndIgnoresUnknownLines) {
  Model m;
  Chapter* c = m.chapter("Ch");
  Rubric* r = m.rubric(c, "r", {{"A", 1}});
  Rubric* other = m.rubric(c, "o", {{"B", 1}});
  m.mark(r, 1);
  m.mark(r, 8);
  m.mark(other, 1);
  CaseEngine& e = m.engine();
  ASSERT_EQ(r->marks, 9);

  // With three lines, 3 is the first index past the end. The extreme values show that the range is
  // checked for the whole int32_t range.
  for (int32_t bad : {-1, 3, INT_MIN, INT_MAX}) {
    e.deleteLine(bad);
    e.switchLine(bad);
  }
  e.deleteLineOf(r, nullptr, 2);      // no line with that mark
  e.deleteLineOf(other, nullptr, 8);  // nor with that symptom
  EXPECT_EQ(e.lineCount(), 3);
  EXPECT_EQ(r->marks, 9);
  EXPECT_FALSE(e.line(0)->switchedOff);

  e.deleteLineOf(r, nullptr, 1);
  EXPECT_EQ(r->marks, 8);
  ASSERT_EQ(e.lineCount(), 2);
  EXPECT_EQ(e.line(0)->mark, 8);
  // A is still a case remedy because the line with mark 8 uses the same rubric. It goes only when
  // that line is deleted too.
  EXPECT_EQ(m.caseRemedyNames(), (Names{"A", "B"}));
  e.deleteLine(0);
  EXPECT_EQ(r->marks, 0);
  EXPECT_EQ(m.caseRemedyNames(), (Names{"B"}));

  // clearLines leaves the masks alone.
  e.clearLines();
  EXPECT_EQ(e.lineCount(), 0);
  EXPECT_EQ(e.caseRemedyCount(), 0);
  EXPECT_EQ(other->marks, 1);
}

// Two remedies and two lines give rows 0 to 2 and columns 0 to 5. The cells tried first lie one
// step outside, far outside or at the ends of the integer range, and all of them give an empty
// text.
TEST(CaseTable, CellsOutsideTheTableAreEmptyAndMissingNamesAreReported) {
  TwoLineCase m;
  CaseEngine& e = m.engine();
  struct Cell {
    int32_t row, column;
  };
  for (Cell x : {Cell{0, -1}, Cell{0, 6}, Cell{0, INT_MAX}, Cell{-1, 0}, Cell{INT_MIN, 1}, Cell{3, 0}, Cell{3, 1},
                 Cell{3, 3}, Cell{3, 5}, Cell{INT_MAX, 4}, Cell{1, 6}, Cell{1, -5}, Cell{2, INT_MIN}})
    EXPECT_EQ(e.cellText(x.row, x.column), "") << x.row << "," << x.column;

  // Remedy rows need the repertory for their names and report its absence in any column, even one
  // with a number. The head row takes its titles from the lines and still works.
  e.repertory = nullptr;
  EXPECT_EQ(e.cellText(1, 0), "error no set parent");
  EXPECT_EQ(e.cellText(2, 5), "error no set parent");
  EXPECT_EQ(e.cellText(0, 4), "Ch one");
  e.repertory = &m.root;
  // Taking the name list out of the root gives the second error text. It is moved back before the
  // last check, which needs the names again.
  auto names = std::move(m.root.remedyNames);
  EXPECT_EQ(e.cellText(1, 3), "no defined AllLek in Parent");
  m.root.remedyNames = std::move(names);
  EXPECT_EQ(e.cellText(1, 0), "A");
}

TEST(CaseScoring, GradientSumWrapsIn32Bits) {
  struct Case {
    GradeCounters c;
    int32_t sum;
  };
  // The entry {3, 2, 1, 4} gives 3^4 + 2^3 + 1^2 + 4 = 94. 216^4 is 2176782336, too large for a
  // signed 32-bit number, and becomes negative; 256^4 is exactly 2^32 and wraps to 0.
  const Case cases[] = {
      {{1, 0, 0, 1}, 2},
      {{0, 2, 0, 0}, 8},
      {{2, 0, 0, 0}, 16},
      {{1, 1, 0, 0}, 2},
      {{3, 2, 1, 4}, 81 + 8 + 1 + 4},
      {{216, 0, 0, 0}, static_cast<int32_t>(2176782336u)},  // above INT32_MAX
      {{256, 0, 0, 0}, 0},
      {{0, 0, 0, INT_MAX}, INT_MAX},
  };
  for (const Case& x : cases) EXPECT_EQ(gradientSum(x.c), x.sum) << x.c.grade4 << " " << x.c.grade1;
  EXPECT_LT(gradientSum({216, 0, 0, 0}), 0);
}

// The rebuild as the plain algorithm states it: linear insertion in name
// order, a linear search for each grade, ranking by repeated selection.
struct Reference {
  // remedies holds repertory indices in name order. matches, sums and counters run parallel to it,
  // and ranking holds positions in it.
  std::vector<int32_t> remedies, matches, sums, ranking;
  std::vector<GradeCounters> counters;
  // One vector for each line, switched-off lines included, with a grade for each remedy at the
  // same position.
  std::vector<std::vector<int8_t>> grades;
};

// The grade of a remedy in a line: its first entry's, 0 when absent.
int8_t gradeOf(const CaseLine& l, int32_t k) {
  // The cast matches the engine's signed grades, so 250 comes back as -6 and counts as no
  // occurrence.
  for (int32_t j = 0; l.remedyList && j < l.remedyList->entryCount(); ++j)
    if (l.remedyList->entry(j).remedy == k) return static_cast<int8_t>(l.remedyList->entry(j).grade);
  return 0;
}

// Reads only the lines' lists, weights and flags, never the engine's own results, so that an error
// in the engine cannot slip into the expected values.
Reference reference(const CaseEngine& e, const RemedyNames& names, int mode) {
  Reference ref;
  for (int32_t i = 0; i < e.lineCount(); ++i) {
    const CaseLine& l = *e.line(i);
    // Only counted lines supply remedies. The line is visited again further down, because its
    // grades are still recorded.
    if (l.switchedOff || !l.remedyList) continue;
    for (int32_t j = 0; j < l.remedyList->entryCount(); ++j) {
      const int32_t k = l.remedyList->entry(j).remedy;
      std::size_t at = 0;
      bool present = false;
      for (; at < ref.remedies.size(); ++at) {
        // Remedies are compared by index and only their order by name. An equal name does not stop
        // the scan, so two remedies both called Ab stay separate, and the one met first stands
        // first.
        if (ref.remedies[at] == k) { present = true; break; }
        if (cp1251::compareBytes(names.at(ref.remedies[at]), names.at(k)) > 0) break;
      }
      if (!present) ref.remedies.insert(ref.remedies.begin() + static_cast<std::ptrdiff_t>(at), k);
    }
  }
  // Eliminative counted lines keep the remedies that occur in each of them.
  std::erase_if(ref.remedies, [&](int32_t k) {
    for (int32_t i = 0; i < e.lineCount(); ++i) {
      const CaseLine& l = *e.line(i);
      // Below 1 covers absent, listed with 0 and negative grades alike. One such eliminative line
      // is enough to drop the remedy.
      if (!l.switchedOff && l.eliminative && gradeOf(l, k) < 1) return true;
    }
    return false;
  });
  const std::size_t n = ref.remedies.size();
  ref.matches.assign(n, 0);
  ref.sums.assign(n, 0);
  ref.counters.assign(n, {});
  for (int32_t i = 0; i < e.lineCount(); ++i) {
    const CaseLine& l = *e.line(i);
    std::vector<int8_t> g(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
      // Stops at the first entry of the remedy, so a later duplicate with another grade has no
      // effect.
      for (int32_t j = 0; l.remedyList && j < l.remedyList->entryCount(); ++j)
        if (l.remedyList->entry(j).remedy == ref.remedies[p]) {
          g[p] = static_cast<int8_t>(l.remedyList->entry(j).grade);
          break;
        }
      // Weight w: w identical lines.
      for (int32_t copy = 0; copy < l.weight && !l.switchedOff; ++copy) {
        // Any grade above 0 is a match, including 7, which none of the four counters takes.
        // Negative grades lower the sum.
        ref.matches[p] += g[p] > 0;
        ref.sums[p] += g[p];
        if (g[p] == 4) ++ref.counters[p].grade4;
        if (g[p] == 3) ++ref.counters[p].grade3;
        if (g[p] == 2) ++ref.counters[p].grade2;
        if (g[p] == 1) ++ref.counters[p].grade1;
      }
    }
    ref.grades.push_back(n ? g : std::vector<int8_t>{});
  }
  // Builds a sort key that vectors compare from left to right. In mode 0 the first number is the
  // total of the counters, not the matches, so a grade of 7 does not help a remedy there; then the
  // counts decide from grade 4 down to grade 1.
  auto key = [&](std::size_t p) {
    const GradeCounters& c = ref.counters[p];
    if (mode == 0) return std::vector<int64_t>{c.grade4 + c.grade3 + c.grade2 + c.grade1, c.grade4, c.grade3, c.grade2, c.grade1};
    if (mode == 1) return std::vector<int64_t>{ref.sums[p]};
    return std::vector<int64_t>{gradientSum(c)};
  };
  std::vector<bool> placed(n, false);
  for (std::size_t r = 0; r < n; ++r) {
    std::size_t best = n;
    // Only a strictly greater key replaces the best one so far, so equal keys keep the earlier
    // position, which is name order. best == n means that none is chosen yet.
    for (std::size_t p = 0; p < n; ++p)
      if (!placed[p] && (best == n || key(p) > key(best))) best = p;
    placed[best] = true;
    ref.ranking.push_back(static_cast<int32_t>(best));
  }
  return ref;
}

// The case grows over 40 rounds, with lines added, switched, deleted, weighted and made
// eliminative in between, and is compared with the reference after every round in all three modes.
TEST(CaseScoring, AgreesWithThePlainAlgorithmOnMixedCases) {
  Model m;
  // Names with equal bytes at different positions, case variants, prefixes.
  const Names pool = {"Ab", "ab", "AB", "Abc", "A", "b", "B", cp1251::fromUtf8("Бел"), cp1251::fromUtf8("бел"), "Ab"};
  std::vector<int32_t> indices;
  for (const std::string& name : pool) indices.push_back(m.root.remedyNames->add(name));
  // i % 20 runs past 19, so x0 to x9 are added a second time and are drawn more often.
  for (int i = 0; i < 30; ++i) indices.push_back(m.root.remedyNames->add("x" + std::to_string(i % 20)));
  // A constant start value repeats the same cases in each run of a build, so a failure can be
  // reproduced from its round and mode.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    // The unsigned product wraps by definition. The result comes from the upper half, since the
    // low bits of such a generator repeat after a short cycle.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  // 0, 7 and 250 lie outside the grades 1 to 4; 250 turns into -6 as a signed byte.
  const uint8_t grades[] = {1, 2, 3, 4, 4, 3, 1, 0, 7, 250};
  Chapter* c = m.chapter("Ch");
  for (int round = 0; round < 40; ++round) {
    Rubric* r = c->newRubric();
    r->text = "r" + std::to_string(round);
    // Gives 0 to 29 entries, so empty rubrics occur, and a remedy can be drawn twice for one
    // rubric.
    const uint32_t entries = next(30);
    for (uint32_t j = 0; j < entries; ++j)
      r->remedies->appendEntry(indices[next(static_cast<uint32_t>(indices.size()))], grades[next(10)]);
    m.mark(r, 1 << next(5));
    CaseEngine& e = m.engine();
    // next must not get a bound of 0. The line just marked guarantees at least one here, but the
    // deletion below can remove the last, which is why later steps test lineCount first.
    if (next(3) == 0) e.switchLine(static_cast<int32_t>(next(static_cast<uint32_t>(e.lineCount()))));
    if (next(6) == 0) e.deleteLine(static_cast<int32_t>(next(static_cast<uint32_t>(e.lineCount()))));
    if (e.lineCount() && next(2) == 0)
      e.setWeight(static_cast<int32_t>(next(static_cast<uint32_t>(e.lineCount()))), static_cast<int32_t>(1 + next(4)));
    if (e.lineCount() && next(5) == 0) {
      const auto i = static_cast<int32_t>(next(static_cast<uint32_t>(e.lineCount())));
      e.setEliminative(i, !e.line(i)->eliminative);
    }
    for (int mode = 0; mode < 3; ++mode) {
      e.setSortMode(mode);
      e.sortRemedies();
      const Reference ref = reference(e, *m.root.remedyNames, mode);
      SCOPED_TRACE("round " + std::to_string(round) + " mode " + std::to_string(mode));
      // Compares repertory indices, so mixing up the two remedies named Ab would be noticed even
      // though their names are equal.
      ASSERT_EQ(e.caseRemedies(), ref.remedies);
      ASSERT_EQ(e.matchCounts(), ref.matches);
      ASSERT_EQ(e.gradeSums(), ref.sums);
      ASSERT_EQ(e.gradeCounters(), ref.counters);
      ASSERT_EQ(e.ranking(), ref.ranking);
      for (int32_t i = 0; i < e.lineCount(); ++i) ASSERT_EQ(e.line(i)->grades, ref.grades[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace
