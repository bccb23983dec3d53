// The rows of a rubric list as the browser and the arm windows show them:
// the rubrics of a list, and in tree mode each rubric followed by its own
// sub-rubrics. Where the rubrics and sub-rubrics come from is a RowSource:
// a repertorization method's view of a chapter (MethodRows below), or an
// arm's lists. Nothing is cached: every call asks the source again, so the
// rows always follow the marks and the current chapter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/selectors.h"

class Chapter;
class RemedyList;
class Rubric;
class SubRubric;

// One row: a rubric, a sub-rubric (tree mode), or nothing when both are null.
struct RowEntry {
  Rubric* rubric = nullptr;
  SubRubric* subRubric = nullptr;
  bool empty() const { return rubric == nullptr && subRubric == nullptr; }
  // The entry's text, reference flag, marks and remedy list (empty values
  // for an empty entry).
  std::string_view text() const;
  bool reference() const;
  int32_t marks() const;
  RemedyList* remedies() const;
  bool operator==(const RowEntry&) const = default;
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int32_t rubricCount() const = 0;
  virtual Rubric* rubricAt(int32_t position) const = 0;
  // The sub-rubrics a rubric lists under itself in tree mode.
  virtual int32_t subRubricCount(Rubric* rubric) const = 0;
  virtual SubRubric* subRubricAt(Rubric* rubric, int32_t position) const = 0;
};

class RubricRows {
 public:
  explicit RubricRows(const RowSource& source, bool tree = false) : source_(source), tree_(tree) {}

  bool tree() const { return tree_; }
  void setTree(bool on) { tree_ = on; }

  int32_t count() const;
  // An empty entry outside the rows.
  RowEntry at(int32_t row) const;
  // The first row from `start` on whose text matches the search text, or -1.
  int32_t find(int32_t start, std::string_view searchText) const;

  // Calls visit(row, entry) for the rows from `start` on until it returns
  // true; returns that row, or -1.
  template <class Visit>
  int32_t walk(int32_t start, Visit visit) const {
    if (start < 0) return -1;
    const int32_t rubrics = source_.rubricCount();
    int32_t row = 0;
    for (int32_t i = 0; i < rubrics; ++i) {
      Rubric* rubric = source_.rubricAt(i);
      if (row >= start && visit(row, RowEntry{rubric, nullptr})) return row;
      ++row;
      if (!tree_) continue;
      const int32_t subs = source_.subRubricCount(rubric);
      if (row + subs <= start) {
        row += subs;
        continue;
      }
      for (int32_t k = 0; k < subs; ++k, ++row)
        if (row >= start && visit(row, RowEntry{nullptr, source_.subRubricAt(rubric, k)})) return row;
    }
    return -1;
  }

 private:
  const RowSource& source_;
  bool tree_;
};

// A chapter's rubrics under a repertorization method: double
// repertorization the whole lists, the others the method's views.
class MethodRows : public RowSource {
 public:
  MethodRows(const Chapter* chapter, Method method) : chapter_(chapter), method_(method) {}
  void set(const Chapter* chapter, Method method) {
    chapter_ = chapter;
    method_ = method;
  }
  int32_t rubricCount() const override;
  Rubric* rubricAt(int32_t position) const override;
  int32_t subRubricCount(Rubric* rubric) const override;
  SubRubric* subRubricAt(Rubric* rubric, int32_t position) const override;

 private:
  const Chapter* chapter_;
  Method method_;
};
