#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/crossresult.h"
#include "analysis/caseengine.h"
#include "fixture.h"
#include "text/cp1251.h"

namespace {

// A case with ties, a switched-off line, an arm line and a sub-rubric line:
// Голова r0 (A4 B3 C1), sub-rubric s0 (B3 A1 D2), r1 (C2 A2 b1), r2 (A3 B2).
struct Case {
  fixture::Model m;
  Rubric* r0;
  SubRubric* s0;
  Rubric* r1;
  Rubric* r2;
  Case() {
    Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
    r0 = m.rubric(c, "<B>r0 head", {{"A", 4}, {"B", 3}, {"C", 1}});
    s0 = m.sub(r0, "s0", {{"B", 3}, {"A", 1}, {"D", 2}});
    r1 = m.rubric(c, "r1", {{"C", 2}, {"A", 2}, {"b", 1}});
    r2 = m.rubric(c, "r2", {{"A", 3}, {"B", 2}});
    m.mark(r0, 1);
    m.mark(s0, 8);
    m.mark(r1, 2);
    m.mark(r2, 1);
  }
};

// Every number of the analysis is the case table's cell of that rank.
void expectAgreesWithTable(const CaseEngine& e, const CaseAnalysis& a, std::size_t expectedRemedies) {
  ASSERT_EQ(a.remedies.size(), expectedRemedies);
  EXPECT_EQ(a.caseRemedyCount, e.caseRemedyCount());
  EXPECT_EQ(a.sortMode, e.sortMode());
  ASSERT_EQ(a.lines.size(), static_cast<std::size_t>(e.lineCount()));
  for (std::size_t r = 0; r < a.remedies.size(); ++r) {
    const AnalysedRemedy& rem = a.remedies[r];
    const auto row = static_cast<int32_t>(r + 1);
    EXPECT_EQ(rem.name, e.cellText(row, 0)) << r;
    EXPECT_EQ(std::to_string(rem.matches), e.cellText(row, 1)) << r;
    EXPECT_EQ(std::to_string(rem.gradeSum), e.cellText(row, 2)) << r;
    EXPECT_EQ(std::to_string(rem.gradientSum), e.cellText(row, 3)) << r;
    ASSERT_EQ(rem.grades.size(), a.lines.size());
    for (std::size_t k = 0; k < rem.grades.size(); ++k)
      EXPECT_EQ(std::to_string(rem.grades[k]), e.cellText(row, static_cast<int32_t>(4 + k))) << r << ' ' << k;
    int64_t shares = 0;
    for (int64_t s : rem.shares) shares += s;
    EXPECT_EQ(shares, rem.rankValue) << r;
  }
}

TEST(CaseAnalysis, AgreesWithTheCaseTableInEveryModeWithLinesOnAndOff) {
  Case c;
  CaseEngine& e = c.m.engine();
  struct Step {
    int32_t mode;
    int32_t switchLine;  // -1: none
    std::vector<std::string> ranked;
    std::vector<int32_t> values;
  };
  // All on: A 4,1,2,3 (c 1,1,1,1); B 3,3,0,2 (c 0,2,1,0); C 1,0,2,0; D 0,2,0,0; b 0,0,1,0.
  const Step steps[] = {
      {0, -1, {"A", "B", "C", "D", "b"}, {4, 3, 2, 1, 1}},
      {1, -1, {"A", "B", "C", "D", "b"}, {10, 8, 3, 2, 1}},
      {2, -1, {"B", "A", "C", "D", "b"}, {9, 4, 2, 1, 1}},
      {2, 3, {"B", "A", "C", "D", "b"}, {8, 3, 2, 1, 1}},  // r2 off: A (1,0,1,1), B (0,2,0,0)
      {1, -1, {"A", "B", "C", "D", "b"}, {7, 6, 3, 2, 1}},
  };
  for (const Step& s : steps) {
    if (s.switchLine >= 0) e.switchLine(s.switchLine);
    e.setSortMode(s.mode);
    e.sortRemedies();
    const CaseAnalysis a = analyseCase(e, c.m.root, 0);
    expectAgreesWithTable(e, a, s.ranked.size());
    std::vector<std::string> names;
    std::vector<int32_t> values;
    for (const AnalysedRemedy& r : a.remedies) {
      names.push_back(r.name);
      values.push_back(r.rankValue);
    }
    EXPECT_EQ(names, s.ranked) << "mode " << s.mode;
    EXPECT_EQ(values, s.values) << "mode " << s.mode;
  }
}

TEST(CaseAnalysis, LinesTopCutAndCross) {
  Case c;
  CaseEngine& e = c.m.engine();
  const CaseAnalysis a = analyseCase(e, c.m.root);  // default top 20 keeps all five
  ASSERT_EQ(a.lines.size(), 4u);
  EXPECT_EQ(a.lines[0].title, cp1251::fromUtf8("Голова") + " <B>r0 head");
  EXPECT_EQ(a.lines[0].readableTitle, cp1251::fromUtf8("Голова") + " r0 head");
  EXPECT_EQ(a.lines[1].windowLetter, cp1251::fromUtf8("Л"));
  EXPECT_EQ(a.lines[2].windowLetter, cp1251::fromUtf8("О"));
  EXPECT_EQ(a.lines[3].windowLetter, "");
  EXPECT_TRUE(a.hasCrossLines());
  EXPECT_EQ(a.remedies.size(), 5u);

  // The cross: only A is in all four lines, weight 1+1+1+1 → counters (1,1,1,1).
  CrossResult cross;
  ASSERT_TRUE(cross.compute(e, c.m.root));
  ASSERT_EQ(a.crossCount, cross.count());
  ASSERT_EQ(a.cross.size(), 1u);
  EXPECT_EQ(a.cross[0], cross.resultAt(0));

  e.switchLine(1);
  const CaseAnalysis cut = analyseCase(e, c.m.root, 2);
  EXPECT_EQ(cut.caseRemedyCount, 4);  // D left with its switched-off line
  expectAgreesWithTable(e, cut, 2);
  EXPECT_TRUE(cut.lines[1].switchedOff);
  // The switched-off line takes no part in the cross: A is still in every
  // counted line, and D (only in the line that is off) is not.
  ASSERT_EQ(cut.crossCount, 1);
  EXPECT_EQ(cut.cross[0].name, "A");

  // An empty case: no remedies, no lines, no cross.
  fixture::Model empty;
  const CaseAnalysis none = analyseCase(empty.engine(), empty.root);
  EXPECT_TRUE(none.remedies.empty());
  EXPECT_TRUE(none.lines.empty());
  EXPECT_TRUE(none.cross.empty());
  EXPECT_FALSE(none.hasCrossLines());
}

TEST(CaseAnalysis, TagsLeaveReadableTitles) {
  const std::pair<std::string, std::string> cases[] = {
      {"<B>Head pain", "Head pain"},
      {"pain, <I>left side", "pain, left side"},
      {"a <B>b <I>c;<B>d", "a b c;d"},
      {"x<B>y", "xy"},     // a tag glued to a word
      {"ACTIVITY, desires (See Industrious)<I>fruitless", "ACTIVITY, desires (See Industrious)fruitless"},
      {"a  <I>b", "a  b"},  // blank runs stay
      {"x<Q>y", "x<Q>y"},  // not a tag
      {"<B", ""},          // a tag cut short by the end
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(withoutTags(in), out) << in;
}

// Adding, switching and deleting many lines at once gives what the same
// changes one at a time give.
TEST(CaseBulkChanges, AgreeWithOneAtATime) {
  auto table = [](const CaseEngine& e) {
    std::vector<std::string> cells;
    for (int32_t r = 0; r <= e.caseRemedyCount(); ++r)
      for (int32_t col = 0; col < 4 + e.lineCount(); ++col) cells.push_back(e.cellText(r, col));
    return cells;
  };
  Case one;  // built line by line
  fixture::Model& m = one.m;
  Case bulk;
  // Rebuild `bulk` with addLines: same lines in the same order.
  bulk.m.engine().clearLines();
  bulk.m.engine().addLines({{bulk.r0, nullptr, 1}, {nullptr, bulk.s0, 8}, {bulk.r1, nullptr, 2}, {bulk.r2, nullptr, 1}});
  EXPECT_EQ(table(bulk.m.engine()), table(m.engine()));
  bulk.m.engine().addLines({});
  EXPECT_EQ(table(bulk.m.engine()), table(m.engine()));

  // Switch 1 and 3, and 2 twice; 9 and -1 are outside.
  m.engine().switchLine(1);
  m.engine().switchLine(3);
  bulk.m.engine().switchLines({1, 2, 9, 3, -1, 2});
  EXPECT_EQ(table(bulk.m.engine()), table(m.engine()));

  // Delete the main window's lines: their bits go, other bits stay.
  one.r0->marks |= 2;
  bulk.r0->marks |= 2;
  for (int32_t i = 0; i < m.engine().lineCount();)
    if (m.engine().line(i)->mark & 1)
      m.engine().deleteLine(i);
    else
      ++i;
  bulk.m.engine().deleteLinesMarked(1);
  EXPECT_EQ(table(bulk.m.engine()), table(m.engine()));
  EXPECT_EQ(bulk.m.engine().lineCount(), 2);
  EXPECT_EQ(bulk.r0->marks, 2);
  EXPECT_EQ(bulk.r2->marks, 0);
  EXPECT_EQ(bulk.s0->marks, 8);
  bulk.m.engine().deleteLinesMarked(16);  // none: nothing changes
  EXPECT_EQ(table(bulk.m.engine()), table(m.engine()));
}

}  // namespace
