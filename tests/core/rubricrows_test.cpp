/*
 * Checks how a chapter's rubrics are laid out as numbered rows and how text is searched in them.
 * One small chapter feeds both layouts: flat rows hold rubrics only, tree rows put each rubric's
 * sub-rubrics right after it. The same search rules are then tested without any rows, on plain
 * strings and on a lookup function that may have no text for a position.
 */
#include "model/rubricrows.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "text/searchmatch.h"

namespace {

struct Rows {
  // Stays the first member: the initialisers below build the tree through it in order of
  // declaration.
  fixture::Model m;
  Chapter* c = m.chapter("Ch");
  Rubric* a = m.rubric(c, "Alpha", {{"A", 1}});
  Rubric* b = m.rubric(c, "<b>Beta", {{"A", 1}});
  SubRubric* b1 = m.sub(b, "beta one", {{"A", 1}});
  SubRubric* b2 = m.sub(b, "gamma", {{"A", 1}});
  Rubric* g = m.rubric(c, "Gamma", {{"A", 1}});
  MethodRows source{c, Method::DoubleRepertorization};
};

}  // namespace

TEST(RubricRows, FlatAndTreeRowsWithEmptyEntriesOutside) {
  Rows r;
  RubricRows flat(r.source);
  EXPECT_EQ(flat.count(), 3);
  EXPECT_EQ(flat.at(1), (RowEntry{r.b, nullptr}));
  RubricRows tree(r.source, true);
  ASSERT_EQ(tree.count(), 5);
  // An entry holds either a rubric or a sub-rubric; a sub-rubric's row leaves the rubric null.
  const RowEntry expected[] = {{r.a, nullptr}, {r.b, nullptr}, {nullptr, r.b1}, {nullptr, r.b2}, {r.g, nullptr}};
  for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(tree.at(row), expected[row]) << row;
  for (int32_t row : {-1, 5, 100}) EXPECT_TRUE(tree.at(row).empty()) << row;
  EXPECT_EQ(tree.at(-1).text(), "");
  MethodRows none{nullptr, Method::DoubleRepertorization};
  EXPECT_EQ(RubricRows(none, true).count(), 0);
  EXPECT_TRUE(RubricRows(none, true).at(0).empty());
}

TEST(RubricRows, SearchFindsRubricAndSubRubricRowsFromAStart) {
  Rows r;
  RubricRows tree(r.source, true);
  struct Case {
    int32_t start;
    const char* text;
    int32_t row;
  };
  const Case cases[] = {
      {0, "BET", 1},     // the tag of "<b>Beta" is left out, case is ignored
      {2, "bet", 2},     // the sub-rubric "beta one"
      {0, "gam", 3},     // the sub-rubric comes before the rubric "Gamma"
      {4, "gam", 4},
      {5, "gam", -1},    // past the last row
      {-1, "alpha", -1},
      {0, "", -1},       // an empty search matches nothing
      {0, "alphabet", -1},
  };
  // The start row itself is searched, and the search does not wrap round: "gam" from 4 finds row
  // 4, from 5 nothing.
  for (const Case& c : cases) EXPECT_EQ(tree.find(c.start, c.text), c.row) << c.start << " " << c.text;
  EXPECT_EQ(RubricRows(r.source).find(0, "gam"), 2) << "flat rows hold no sub-rubrics";
}

TEST(SearchMatch, TagsAreLeftOutAndCaseIsIgnored) {
  EXPECT_EQ(search::normalize("<b>ol<i>\xc0"), "ol\xe0");
  EXPECT_TRUE(search::matches("\xc3\xce\xcb\xce\xc2\xc0", "\xe3\xee\xeb"));  // cp1251 upper vs lower
  EXPECT_FALSE(search::matches("ab", "abc"));
  EXPECT_FALSE(search::matches("ab", ""));
  EXPECT_TRUE(search::matches("a<", "a")) << "a tag cut short at the end is no read past the text";
}

TEST(SearchMatch, FindFromAStartBelowACount) {
  const std::string texts[] = {"Alpha", "<b>beta", "Beta two"};
  // A null text is skipped, so "BET" from 0 passes position 1 and is found at 2; with a count of 2
  // nothing is left to find.
  auto at = [&](int32_t i) { return i == 1 ? nullptr : &texts[i]; };  // position 1 has no text
  struct Case {
    int32_t start;
    int32_t count;
    const char* query;
    int32_t found;
  };
  const Case cases[] = {
      {0, 3, "BET", 2}, {0, 3, "al", 0}, {1, 3, "al", -1}, {0, 2, "beta", -1},
      {-1, 3, "al", -1}, {3, 3, "al", -1}, {0, 3, "", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search::findFrom(c.start, c.count, c.query, at), c.found) << c.start << " " << c.query;
}
