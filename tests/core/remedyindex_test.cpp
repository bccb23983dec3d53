/*
 * Checks the index that tells, for each remedy name, how many lists hold it at grades 1 to 4. Each
 * test fills a repertory by hand, with the name table first because list entries refer to names by
 * position, and compares the whole result. Rubric and sub-rubric lists count alike.
 */
#include "analysis/remedyindex.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "model/repertory.h"

TEST(RemedyIndex, EveryNameSortedWithItsListsByGrade) {
  Repertory root;
  // Positions follow the order of adding, which the constants below repeat. The name "unused" is
  // in no list and must still appear, with zeros.
  for (const char* name : {"Zinc", "acon", "Bell", "ars", "unused"}) root.remedyNames->add(name);
  const int32_t zinc = 0, acon = 1, bell = 2, ars = 3;
  Chapter* chapter = root.chapters->newChapter();
  auto list = [](RemedyList* l, std::initializer_list<std::pair<int32_t, uint8_t>> entries) {
    for (auto [remedy, grade] : entries) l->appendEntry(remedy, grade);
  };
  Rubric* first = chapter->newRubric();
  list(first->remedies.get(), {{acon, 1}, {bell, 3}, {acon, 4}});  // acon twice: its first grade counts
  SubRubric* sub = first->newSubRubric();
  list(sub->remedies.get(), {{acon, 2}, {zinc, 4}});
  Rubric* second = chapter->newRubric();
  list(second->remedies.get(), {{bell, 3}, {ars, 2}, {zinc, 4}});

  std::vector<std::pair<std::string, std::array<int32_t, 4>>> got;
  for (const RemedyGrades& r : remedyGradeIndex(root)) got.emplace_back(r.name, r.byGrade);
  // Slot 0 is grade 1. Bell has grade 3 in two lists, hence 2 in slot 2; Zinc has grade 4 in a
  // sub-rubric and a rubric, hence 2 in slot 3.
  const std::vector<std::pair<std::string, std::array<int32_t, 4>>> expected = {
      {"acon", {1, 1, 0, 0}}, {"ars", {0, 1, 0, 0}},   {"Bell", {0, 0, 2, 0}},
      {"unused", {0, 0, 0, 0}}, {"Zinc", {0, 0, 0, 2}},
  };
  EXPECT_EQ(got, expected);
}

// Entries that name no remedy of the table or carry no grade 1-4 count for
// nothing; a repertory without names gives an empty index.
TEST(RemedyIndex, IgnoresEntriesOutsideTheTableAndGrades) {
  Repertory root;
  root.remedyNames->add("acon");
  Chapter* chapter = root.chapters->newChapter();
  RemedyList* first = chapter->newRubric()->remedies.get();
  for (auto [remedy, grade] : std::initializer_list<std::pair<int32_t, uint8_t>>{{-1, 2}, {7, 3}, {0, 0}})
    first->appendEntry(remedy, grade);
  // Grades 0 and 5 lie just outside the four counters on either side.
  chapter->newRubric()->remedies->appendEntry(0, 5);
  const std::vector<RemedyGrades> index = remedyGradeIndex(root);
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].byGrade, (std::array<int32_t, 4>{0, 0, 0, 0}));

  Repertory empty;
  // Drops the table itself, so the index meets a null pointer and not merely an empty table.
  empty.remedyNames.reset();
  EXPECT_TRUE(remedyGradeIndex(empty).empty());
}
