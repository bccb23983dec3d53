/*
 * Row numbers are worked out afresh from a RowSource. A flat list passes the row straight on as a
 * rubric position, while tree mode and text search go through walk, which counts rows from the
 * first rubric. MethodRows supplies the rubrics from a chapter, either whole or through the view
 * its method selects.
 */
#include "model/rubricrows.h"

#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/searchmatch.h"

std::string_view RowEntry::text() const {
  if (rubric) return rubric->text;
  if (subRubric) return subRubric->text;
  return {};
}

bool RowEntry::reference() const {
  if (rubric) return rubric->reference != 0;
  if (subRubric) return subRubric->reference != 0;
  return false;
}

int32_t RowEntry::marks() const {
  if (rubric) return rubric->marks;
  if (subRubric) return subRubric->marks;
  return 0;
}

RemedyList* RowEntry::remedies() const {
  if (rubric) return rubric->remedies.get();
  if (subRubric) return subRubric->remedies.get();
  return nullptr;
}

int32_t RubricRows::count() const {
  const int32_t rubrics = source_.rubricCount();
  if (!tree_) return rubrics;
  int32_t rows = rubrics;
  // Rubrics with 2 and 0 sub-rubrics make 4 rows: row 0 and row 3 are the rubrics, rows 1 and 2
  // the sub-rubrics.
  for (int32_t i = 0; i < rubrics; ++i) rows += source_.subRubricCount(source_.rubricAt(i));
  return rows;
}

RowEntry RubricRows::at(int32_t row) const {
  if (row < 0) return {};
  if (!tree_) return RowEntry{source_.rubricAt(row), nullptr};
  RowEntry found;
  // The visitor accepts the first row offered, which is the wanted one; past the last row it is
  // not called and the entry stays empty.
  walk(row, [&](int32_t, const RowEntry& entry) {
    found = entry;
    return true;
  });
  return found;
}

int32_t RubricRows::find(int32_t start, std::string_view searchText) const {
  const std::string lowered = cp1251::toLower(searchText);
  // An empty search text finds nothing, whatever the start.
  if (lowered.empty()) return -1;
  return walk(start, [&](int32_t, const RowEntry& entry) { return search::matchesLowered(entry.text(), lowered); });
}

namespace {
constexpr bool unfiltered(Method m) { return m == Method::DoubleRepertorization; }
// The cast needs each filtering method to have the same number as its view selector.
constexpr ViewSelector viewOf(Method m) { return static_cast<ViewSelector>(m); }
}  // namespace

int32_t MethodRows::rubricCount() const {
  if (!chapter_) return 0;
  return unfiltered(method_) ? chapter_->rubricCount() : chapter_->viewCount(viewOf(method_));
}

Rubric* MethodRows::rubricAt(int32_t position) const {
  if (!chapter_) return nullptr;
  return unfiltered(method_) ? chapter_->rubric(position) : chapter_->viewEntry(position, viewOf(method_));
}

int32_t MethodRows::subRubricCount(Rubric* rubric) const {
  if (!rubric) return 0;
  // Although this is const, viewCount may build the rubric's views on first use.
  return unfiltered(method_) ? rubric->subRubricCount() : rubric->viewCount(viewOf(method_));
}

SubRubric* MethodRows::subRubricAt(Rubric* rubric, int32_t position) const {
  if (!rubric) return nullptr;
  return unfiltered(method_) ? rubric->subRubric(position) : rubric->viewEntry(position, viewOf(method_));
}
