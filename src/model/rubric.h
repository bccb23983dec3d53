// A rubric: a symptom of a chapter, with its remedy list, its sub-rubrics
// and the filtered views over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "model/nodelist.h"
#include "model/nodetext.h"
#include "model/remedylist.h"
#include "model/selectors.h"
#include "model/subrubric.h"

class Chapter;
class RecordStream;
namespace records {
struct RecordCursor;
class EntryScan;
}  // namespace records

class Rubric {
 public:
  explicit Rubric(Chapter* owner = nullptr);
  // With its remedy list made by the caller (not null).
  Rubric(Chapter* owner, std::unique_ptr<RemedyList> remedies) : owner(owner), remedies(std::move(remedies)) {}
  ~Rubric();
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p) noexcept;

  Chapter* owner = nullptr;
  NodeText text;
  uint8_t reference = 0;
  std::unique_ptr<RemedyList> remedies;  // never null
  uint8_t flags = 0;
  int32_t marks = 0;

  int32_t subRubricCount() const { return static_cast<int32_t>(subRubrics_.size()); }
  SubRubric* subRubric(int32_t position) const;
  int32_t indexOfSubRubric(const SubRubric* sub) const;
  SubRubric* newSubRubric();
  SubRubric* addSubRubric(SubRubric* sub);  // takes ownership; null: as newSubRubric
  void removeSubRubric(int32_t position);
  void clearRubric();
  void absorbSingleSubRubric();

  // Views over the sub-rubrics by selector; built on first use after the
  // sub-rubric list changed. A value that is no selector gives an empty view.
  int32_t viewCount(ViewSelector selector);
  SubRubric* viewEntry(int32_t position, ViewSelector selector);
  void buildViews();
  int32_t markedSubRubricCount(int32_t bits) const;
  SubRubric* markedSubRubric(int32_t n, int32_t bits) const;
  // Whether its marks, or those of one of its sub-rubrics, share a bit with
  // `bits`.
  bool isMarkedIn(int32_t bits) const { return (marks & bits) != 0 || markedSubRubricCount(bits) != 0; }

  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;

 private:
  static constexpr int kStoredViews = 6;  // selectors 2, 8, 16, 32, 64, 128
  friend class Chapter;
  // Reads the record into a rubric that is still empty.
  void readRecord(records::RecordCursor& in, records::EntryScan& scan);
  void invalidateViews();
  // Position array of one stored view and its length; a null array for a
  // view of every sub-rubric (selectors 1 and 4 are answered from the list
  // and from selector 2).
  std::pair<const int32_t*, int32_t> storedView(ViewSelector selector);
  NodeList<SubRubric> subRubrics_;
  // All stored views in one block.
  // Null until built, or when there are no sub-rubrics; from the arena when
  // built during a load or an import.
  int32_t* views_ = nullptr;
  bool viewsBuilt_ = false;
  bool viewsInArena_ = false;
};
