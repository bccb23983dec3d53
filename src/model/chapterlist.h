// The chapter list of the repertory, with the general-modality list drawn
// from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/chapter.h"

class RecordStream;
class Repertory;

class ChapterList {
 public:
  explicit ChapterList(Repertory* owner = nullptr);
  ~ChapterList();

  Repertory* owner = nullptr;
  std::unique_ptr<Rubric*[]> generalModalities;  // rubrics not owned
  int32_t generalModalityCount = 0;

  int32_t chapterCount() const { return static_cast<int32_t>(chapters_.size()); }
  Chapter* chapter(int32_t position) const;
  int32_t indexOfChapter(const Chapter* chapter) const;
  Chapter* newChapter();
  Chapter* addChapter(Chapter* chapter);  // takes ownership; null: as newChapter
  void clearChapters();
  int32_t findChapter(std::string_view name) const;

  void buildGeneralModalities();
  int32_t markedGeneralModalityCount() const;
  Rubric* markedGeneralModality(int32_t n) const;

  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;

 private:
  std::vector<std::unique_ptr<Chapter>> chapters_;
};
