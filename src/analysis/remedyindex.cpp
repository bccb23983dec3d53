/*
 * Tallies, in one walk over chapters, rubrics and sub-rubrics, how often each remedy is listed at
 * each grade, then returns the tallies in name order. Counts are kept by position in the name
 * table, which is also the remedy number in the list entries. Without a name table the result is
 * empty; without chapters every count is zero.
 */
#include "analysis/remedyindex.h"

#include <algorithm>
#include <numeric>

#include "model/repertory.h"
#include "text/cp1251.h"

std::vector<RemedyGrades> remedyGradeIndex(const Repertory& root) {
  const RemedyNames* names = root.remedyNames.get();
  if (!names) return {};
  const int32_t count = names->count();
  std::vector<std::array<int32_t, 4>> counts(static_cast<std::size_t>(count));
  // Position of the list that last counted a remedy, so a remedy named twice
  // in one list is counted once, with its first grade.
  std::vector<int64_t> lastList(static_cast<std::size_t>(count), -1);
  int64_t listNumber = 0;
  auto countList = [&](const RemedyList* list) {
    if (!list) return;
    // Numbers start at 0, so the initial -1 in lastList matches no list.
    const int64_t number = listNumber++;
    for (int32_t i = 0; i < list->entryCount(); ++i) {
      const RemedyEntry e = list->entry(i);
      if (e.remedy < 0 || e.remedy >= count) continue;
      const auto r = static_cast<std::size_t>(e.remedy);
      if (lastList[r] == number) continue;
      // Set before the grade is checked: a first entry of grade 0 adds nothing, and a later grade
      // 3 for that remedy in the same list is skipped too.
      lastList[r] = number;
      if (e.grade >= 1 && e.grade <= 4) ++counts[r][e.grade - 1];
    }
  };
  if (const ChapterList* chapters = root.chapters.get()) {
    for (int32_t c = 0; c < chapters->chapterCount(); ++c) {
      const Chapter* chapter = chapters->chapter(c);
      for (int32_t p = 0; p < chapter->rubricCount(); ++p) {
        const Rubric* rubric = chapter->rubric(p);
        countList(rubric->remedies.get());
        for (int32_t s = 0; s < rubric->subRubricCount(); ++s) countList(rubric->subRubric(s)->remedies.get());
      }
    }
  }

  std::vector<int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // Sorts positions, not names, so each still finds its counts; names equal but for case keep
  // their table order.
  std::stable_sort(order.begin(), order.end(), [names](int32_t a, int32_t b) {
    return cp1251::compareIgnoreCase(names->at(a), names->at(b)) < 0;
  });
  std::vector<RemedyGrades> index;
  index.reserve(order.size());
  for (int32_t position : order)
    index.push_back(RemedyGrades{names->at(position), counts[static_cast<std::size_t>(position)]});
  return index;
}
