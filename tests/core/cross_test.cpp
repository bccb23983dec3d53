/*
 * Checks CrossResult, the list of remedies found in every line of a case, both as computed from
 * the engine and as filled by hand. Marking rubrics through the fixture gives the engine its
 * lines; compute then reads engine and repertory and replaces the list. The last test skips the
 * engine and looks at the ordering alone.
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
  // With a single line each weight is 1 raised to the grade, so grade 4 gains nothing over grade 1
  // and the names alone decide, capitals before small letters.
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

  m.engine().deleteLine(2);
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  // One line of each rubric is left: 4,4 gives 2^4 = 16, 3,3 gives 2^3 = 8, and 4,3 gives 1 + 1 =
  // 2.
  EXPECT_EQ(entries(r), (Entries{{"FourFour", 16}, {"ThreeThree", 8}, {"FourThree", 2}}));

  // A switched-off line still counts as a line: nothing qualifies.
  m.engine().switchLine(0);
  ASSERT_TRUE(r.compute(m.engine(), m.root));
  EXPECT_EQ(r.count(), 0);

  // No lines: the last result stays.
  r.addResult("kept", 5);
  // The second call uses 0 again because the remaining line has moved up.
  m.engine().deleteLine(0);
  m.engine().deleteLine(0);
  EXPECT_FALSE(r.compute(m.engine(), m.root));
  EXPECT_EQ(entries(r), (Entries{{"kept", 5}}));
}

TEST(CrossResult, InsertionOrdersByWeightThenBytes) {
  CrossResult r;
  const std::string cyr = cp1251::fromUtf8("Аконит");
  // Equal weights fall back to the bytes compared as unsigned, which puts the Cyrillic name after
  // "b". Duplicates are both kept, and INT_MIN must still sort last.
  for (const auto& [name, weight] : Entries{{"b", 2}, {cyr, 2}, {"B", 2}, {"Ba", 2}, {"z", 9}, {"a", -1}, {"B", 2},
                                              {"", 2}, {"m", INT_MIN}})
    r.addResult(name, weight);
  EXPECT_EQ(entries(r), (Entries{{"z", 9}, {"", 2}, {"B", 2}, {"B", 2}, {"Ba", 2}, {"b", 2}, {cyr, 2}, {"a", -1},
                                 {"m", INT_MIN}}));
  // Nine entries make 9 the first index past the end.
  for (int32_t outside : {-1, 9, INT_MAX, INT_MIN}) EXPECT_EQ(r.resultAt(outside), CrossEntry{}) << outside;
  r.clearResults();
  EXPECT_EQ(r.count(), 0);
}

}  // namespace
