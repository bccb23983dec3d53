/*
 * Checks how analysis lines are crossed into one weighted remedy list. A fixture model builds
 * rubrics and marks them as lines of its case engine; compute() then reads the engine and the
 * tree, and entries() flattens the result for comparison. A remedy qualifies when it stands in
 * each line that is switched on. Its weight is the sum over the grades g of n^g, where n is the
 * weighted number of lines giving it grade g.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "analysis/crossresult.h"
#include "analysis/caseengine.h"
#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

using Entries = std::vector<std::pair<std::string, int32_t>>;

Entries entries(const CrossResult& r) {
  Entries out;
  for (int32_t i = 0; i < r.count(); ++i) out.emplace_back(r.resultAt(i).name, r.resultAt(i).weight);
  return out;
}

TEST(CrossResult, OneLineWeighsEveryRemedyOneInNameOrder) {
  fixture::Model m;
  Chapter* c = m.chapter("Ch");
  // In a single line n is 1, and 1^g is 1 for each grade, so the weights tie and byte order
  // decides: capitals come before small letters.
  m.mark(m.rubric(c, "r", {{"c", 4}, {"B", 1}, {"a", 3}, {"A", 2}}), 4);
  CrossResult r;
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  EXPECT_EQ(entries(r), (Entries{{"A", 1}, {"B", 1}, {"a", 1}, {"c", 1}}));
}

TEST(CrossResult, OnlyRemediesOfEveryLineByGradientSum) {
  fixture::Model m;
  Chapter* c = m.chapter("Ch");
  Rubric* first = m.rubric(c, "1", {{"FourFour", 4}, {"FourThree", 4}, {"ThreeThree", 3}, {"Missing", 4}});
  Rubric* second = m.rubric(c, "2", {{"ThreeThree", 3}, {"FourThree", 3}, {"FourFour", 4}});
  m.mark(first, 1);  // the main window's line counts with the arms'
  m.mark(second, 8);
  m.mark(first, 2);
  CrossResult r;
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  // Three lines: 4,4,4 → 3^4 = 81; 4,3,4 → 2^4 + 1 = 17; 3,3,3 → 27.
  EXPECT_EQ(entries(r), (Entries{{"FourFour", 81}, {"ThreeThree", 27}, {"FourThree", 17}}));

  // Removes the second line made from `first`, leaving one line of each rubric: 4,4 gives 2^4 =
  // 16, 3,3 gives 2^3 = 8 and 4,3 gives 1 + 1 = 2.
  m.engine().deleteLine(2);
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  EXPECT_EQ(entries(r), (Entries{{"FourFour", 16}, {"ThreeThree", 8}, {"FourThree", 2}}));

  // A switched-off line takes no part: the remedies of the other line,
  // each weighing 1; with every line off nothing qualifies.
  m.engine().switchLine(0);
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  EXPECT_EQ(entries(r), (Entries{{"FourFour", 1}, {"FourThree", 1}, {"ThreeThree", 1}}));
  m.engine().switchLine(1);
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  EXPECT_EQ(r.count(), 0);
  m.engine().switchLine(1);

  // No lines: the last result stays.
  r.addResult("kept", 5);
  m.engine().deleteLine(0);
  m.engine().deleteLine(0);
  // Having no lines gives false, unlike lines that are all switched off, which give true and an
  // empty result.
  EXPECT_FALSE(r.compute(m.engine(), m.root));
  EXPECT_EQ(entries(r), (Entries{{"kept", 5}}));
}

TEST(CrossResult, LineWeightsAndEliminativeLines) {
  struct Case {
    const char* what;
    int32_t firstWeight, secondWeight;
    bool firstEliminative, secondOff;
    Entries expected;
  };
  // First line: P 4, Q 3, R 4, S 1; second: P 4, Q 3, R 3; third: P 2, R 1, S 2.
  const Case cases[] = {
      {"plain", 1, 1, false, false, {{"P", 17}, {"R", 3}}},             // P (2,0,1,0); R (1,1,0,1)
      {"first weighs 3", 3, 1, false, false, {{"P", 257}, {"R", 83}}},  // P (4,0,1,0); R (3,1,0,1)
      {"second weighs 2 but is off", 1, 2, false, true, {{"P", 2}, {"R", 2}, {"S", 2}}},
      {"an eliminative line keeps the cross", 1, 1, true, false, {{"P", 17}, {"R", 3}}},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    fixture::Model m;
    Chapter* c = m.chapter("Ch");
    m.mark(m.rubric(c, "1", {{"P", 4}, {"Q", 3}, {"R", 4}, {"S", 1}}), 2);
    m.mark(m.rubric(c, "2", {{"P", 4}, {"Q", 3}, {"R", 3}}), 4);
    m.mark(m.rubric(c, "3", {{"P", 2}, {"R", 1}, {"S", 2}}), 8);
    m.engine().setWeight(0, x.firstWeight);
    m.engine().setWeight(1, x.secondWeight);
    m.engine().setEliminative(0, x.firstEliminative);
    // A line that is off loses its weight as well: P is left with 4 and 2, giving 1^4 + 1^2 = 2,
    // and S, which the second line lacks, now qualifies.
    if (x.secondOff) m.engine().switchLine(1);
    CrossResult r;
    ASSERT_TRUE(r.compute(m.engine(), m.root));
    EXPECT_EQ(entries(r), x.expected);
  }
}

TEST(CrossResult, InsertionOrdersByWeightThenBytes) {
  CrossResult r;
  // In CP1251 these letters are bytes above 127, so the name sorts after "b" only if bytes compare
  // as unsigned.
  const std::string cyr = cp1251::fromUtf8("Аконит");
  for (const auto& [name, weight] : Entries{{"b", 2}, {cyr, 2}, {"B", 2}, {"Ba", 2}, {"z", 9}, {"a", -1}, {"B", 2},
                                              {"", 2}, {"m", INT_MIN}})
    r.addResult(name, weight);
  EXPECT_EQ(entries(r), (Entries{{"z", 9}, {"", 2}, {"B", 2}, {"B", 2}, {"Ba", 2}, {"b", 2}, {cyr, 2}, {"a", -1},
                                 {"m", INT_MIN}}));
  // With nine entries, 9 is the first index past the end; an index outside gives a default entry.
  for (int32_t outside : {-1, 9, INT_MAX, INT_MIN}) EXPECT_EQ(r.resultAt(outside), CrossEntry{}) << outside;
  r.clearResults();
  EXPECT_EQ(r.count(), 0);
}

}  // namespace
