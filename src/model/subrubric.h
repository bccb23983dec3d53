// A sub-rubric: a line under a rubric, with its own remedy list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/nodetext.h"
#include "model/remedylist.h"

class RecordStream;
class Rubric;

class SubRubric {
 public:
  explicit SubRubric(Rubric* owner = nullptr);
  // With its remedy list made by the caller (not null).
  SubRubric(Rubric* owner, std::unique_ptr<RemedyList> remedies) : owner(owner), remedies(std::move(remedies)) {}
  // A loaded sub-rubric, its text referring to bytes of the file image.
  SubRubric(Rubric* owner, std::unique_ptr<RemedyList> remedies, std::string_view text, uint8_t reference, uint8_t flags)
      : owner(owner), remedies(std::move(remedies)), reference(reference), flags(flags) {
    this->text.refer(text);
  }
  ~SubRubric();
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p) noexcept;

  // The small fields go last: there are tens of thousands of sub-rubrics.
  Rubric* owner = nullptr;
  NodeText text;
  std::unique_ptr<RemedyList> remedies;  // never null
  int32_t marks = 0;
  uint8_t reference = 0;
  uint8_t flags = 0;

  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;
};
