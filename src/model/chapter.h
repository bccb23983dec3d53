// A chapter: its rubrics, the filtered views over them and, shared with the
// continuation chapters of its group, the group's location list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/rubric.h"
#include "model/selectors.h"

class ChapterList;
class RecordStream;

class Chapter {
 public:
  explicit Chapter(ChapterList* owner = nullptr);
  ~Chapter();
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p) noexcept;

  ChapterList* owner = nullptr;
  std::string name;
  uint8_t continuation = 0;

  int32_t rubricCount() const { return static_cast<int32_t>(rubrics_.size()); }
  Rubric* rubric(int32_t position) const;
  int32_t indexOfRubric(const Rubric* rubric) const;
  Rubric* newRubric();
  Rubric* addRubric(Rubric* rubric);  // takes ownership; null: as newRubric
  void clearRubrics();

  // Views over the rubrics by selector; selector 8 is the chapter group's
  // location list, shared with the group's continuation chapters.
  int32_t viewCount(ViewSelector selector) const;
  Rubric* viewEntry(int32_t position, ViewSelector selector) const;
  int32_t markedViewCount(ViewSelector selector) const;
  Rubric* markedViewRubric(int32_t n, ViewSelector selector) const;
  // Builds both the chapter's own views and the group's location list
  // (the group's other chapters must have their own views).
  void buildViews();
  int32_t groupHeadIndex() const;
  // position + 1 when the chapter there is a continuation, else -1.
  int32_t nextContinuation(int32_t position) const;
  int32_t locationGroupCount() const { return locationCount_; }

  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;

 private:
  std::vector<std::unique_ptr<Rubric>> rubrics_;
  friend class ChapterList;
  void freeViews();
  void freeLocationGroup();
  void buildOwnViews();
  // fromOwnViews: the group's chapters' own views are current (a load has
  // just built them), so the list is drawn from them.
  void buildLocationGroup(bool fromOwnViews);
  // The views of selectors 1, 2 (and 4, its members), 16, 32, 64, 128 and
  // the chapter's own rubrics marked {L} (from which a load builds the
  // group's location list) in one block: each view's count, then the offset
  // of its positions in the block (-1 when it holds every rubric in order),
  // then the positions. Null when the chapter has no rubrics.
  static constexpr int kOwnLocationSlot = 6;
  static constexpr int kStoredViews = 7;
  Rubric* storedViewEntry(int slot, int32_t position) const;
  int32_t* views_ = nullptr;
  bool viewsInArena_ = false;
  // The group's location list, built by the head chapter and shared by its
  // continuation chapters. A list built during a load or an import lies in
  // the arena; one built outside is held by locationOwner_, so that the
  // continuation chapters keep it after the head lets it go.
  Rubric* const* locationGroup_ = nullptr;
  int32_t locationCount_ = 0;
  std::shared_ptr<Rubric*[]> locationOwner_;
  // Where the list that holds this chapter put it; a hint that indexOfChapter
  // checks before it searches.
  int32_t listPosition_ = -1;
};
