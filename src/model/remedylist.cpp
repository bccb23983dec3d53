/*
 * Keeps a list's remedy indices and grades in one block, with the raw source text beside it, and
 * moves both to and from record streams. The grades start after capacity_ indices, so a change of
 * capacity has to rebuild the block. Entries and text each carry a flag saying whether an arena
 * owns the memory, and only heap memory is deleted here. Lists are filled by appendEntry, by the
 * import's roomForEntries, put and takeEntries in that order, or from a database record.
 */
#include "model/remedylist.h"

#include <bit>
#include <cstring>

#include "model/arena.h"
#include "model/chapter.h"
#include "model/chapterlist.h"
#include "model/records.h"
#include "model/recordstream.h"
#include "model/repertory.h"
#include "model/rubric.h"
#include "model/subrubric.h"

using namespace records;

RemedyList::RemedyList(Rubric* rubric, SubRubric* subRubric)
    : ownerRubric(rubric), ownerSubRubric(subRubric) {
  // The sub-rubric's own rubric takes precedence over the one passed in. If a link further up is
  // null, remedyNames stays null and appendEntry has no upper limit to check.
  if (ownerSubRubric) ownerRubric = ownerSubRubric->owner;
  if (ownerRubric && ownerRubric->owner && ownerRubric->owner->owner && ownerRubric->owner->owner->owner)
    remedyNames = ownerRubric->owner->owner->owner->remedyNames.get();
}

RemedyList::~RemedyList() {
  freeSource();
  freeEntries();
}

void* RemedyList::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void RemedyList::operator delete(void* p) noexcept { modelarena::freeNode(p); }

void RemedyList::freeSource() {
  if (!sourceInArena_) delete[] source_;
  source_ = nullptr;
  sourceLength_ = 0;
  sourceInArena_ = false;
}

void RemedyList::freeEntries() {
  if (!entriesInArena_) delete[] entries_;
  entries_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  entriesInArena_ = false;
}

RemedyEntry RemedyList::entry(int32_t position) const {
  if (position < 0 || position >= count_) return {};
  return {indexAt(position), gradeAt(position)};
}

uint8_t RemedyList::gradeOf(int32_t remedy) const {
  for (int32_t i = 0; i < count_; ++i)
    if (indexAt(i) == remedy) return gradeAt(i);
  return 0;
}

void RemedyList::resizeEntries(int32_t capacity) {
  // Saved because freeEntries below sets count_ to 0. The new capacity must not be smaller than
  // this count.
  const int32_t count = count_;
  if (capacity == 0) {
    freeEntries();
    return;
  }
  bool inArena = false;
  char* block = modelarena::allocateBytes(static_cast<std::size_t>(capacity) * 5, alignof(int32_t), inArena);
  if (count > 0) {
    std::memcpy(block, entries_, static_cast<std::size_t>(count) * 4);
    // The grades shift with the capacity: going from 4 to 6 entries moves them from offset 16 to
    // offset 24.
    std::memcpy(block + static_cast<std::size_t>(capacity) * 4, entries_ + static_cast<std::size_t>(capacity_) * 4,
                static_cast<std::size_t>(count));
  }
  freeEntries();
  entries_ = block;
  entriesInArena_ = inArena;
  count_ = count;
  capacity_ = capacity;
}

void RemedyList::appendEntry(int32_t remedy, uint8_t grade) {
  if (remedy < 0) return;
  if (remedyNames && remedy >= remedyNames->count()) return;
  // Capacity runs 4, 6, 9, 13. A list that refers to the file image is always full, so its first
  // append lands here and copies the entries out before anything is written.
  if (count_ == capacity_) resizeEntries(capacity_ < 4 ? 4 : capacity_ + capacity_ / 2);
  // Read once: the stores through char* below could alias the members.
  const auto count = static_cast<std::size_t>(count_);
  char* const entries = entries_;
  const auto capacity = static_cast<std::size_t>(capacity_);
  std::memcpy(entries + 4 * count, &remedy, 4);
  entries[4 * capacity + count] = static_cast<char>(grade);
  count_ = static_cast<int32_t>(count + 1);
}

RemedyList::NewEntries RemedyList::roomForEntries(std::size_t most, std::size_t copied) {
  NewEntries entries;
  entries.room = most;
  if (ModelArena* arena = ArenaScope::current()) {
    // One piece: the indices, the grades, the source text.
    entries.block = static_cast<char*>(arena->allocate(5 * most + copied, alignof(int32_t)));
    entries.copied = copied;
    entries.inArena = true;
  } else {
    // Only the entries get room here; copied stays 0, which sends takeEntries to setSourceText
    // unless the source is kept.
    entries.block = new char[5 * most];
  }
  return entries;
}

void RemedyList::takeEntries(NewEntries& entries, std::string_view source, bool sourceKept) {
  freeSource();
  freeEntries();
  // A list without entries keeps no source text either. An unused arena block is simply left to
  // the arena.
  if (entries.count == 0) {
    if (!entries.inArena) delete[] entries.block;
  } else {
    entries_ = entries.block;
    entriesInArena_ = entries.inArena;
    count_ = static_cast<int32_t>(entries.count);
    capacity_ = static_cast<int32_t>(entries.room);
    if (sourceKept) {
      source_ = source.data();
      sourceLength_ = static_cast<int32_t>(source.size());
      sourceInArena_ = true;
    } else if (entries.copied > source.size()) {
      char* const text = entries.block + 5 * entries.room;
      // Done only when copied exceeds the text length, since the terminator needs a byte too: 12
      // bytes of text require copied to be at least 13. With room for 10 entries the text starts
      // at offset 50.
      std::memcpy(text, source.data(), source.size());
      text[source.size()] = '\0';
      source_ = text;
      sourceLength_ = static_cast<int32_t>(source.size());
      sourceInArena_ = true;
    } else {
      setSourceText(source);
    }
  }
  // Resetting the caller's copy keeps the block from being taken or freed a second time.
  entries = NewEntries();
}

void RemedyList::reserve(int32_t entries) {
  if (entries <= capacity_) return;
  resizeEntries(entries);
}

void RemedyList::shrinkToFit() {
  // Room in the arena is not given back one list at a time.
  if (capacity_ == count_ || entriesInArena_) return;
  resizeEntries(count_);
}

void RemedyList::clearEntries() {
  freeSource();
  freeEntries();
}

std::string RemedyList::ownerTitle() const {
  // The constructors that are given the name table do not derive ownerRubric from the sub-rubric,
  // so that step is repeated here.
  const Rubric* rubric = ownerRubric ? ownerRubric : (ownerSubRubric ? ownerSubRubric->owner : nullptr);
  const Chapter* chapter = rubric ? rubric->owner : nullptr;
  std::string title = chapter ? chapter->name : std::string();
  if (rubric) {
    title += ' ';
    title += rubric->text;
  }
  if (ownerSubRubric) {
    title += ' ';
    title += ownerSubRubric->text;
  }
  return title;
}

void RemedyList::setSourceText(std::string_view text) {
  // The old text is freed before the new one is copied, so the argument must not be a view of this
  // list's own source text.
  freeSource();
  if (text.empty()) return;
  bool inArena = false;
  char* bytes = modelarena::allocateBytes(text.size() + 1, 1, inArena);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  source_ = bytes;
  sourceLength_ = static_cast<int32_t>(text.size());
  sourceInArena_ = inArena;
}

void RemedyList::adoptSourceText(std::unique_ptr<char[]> text, int32_t length) {
  freeSource();
  if (!text || length <= 0) return;
  // freeSource has already cleared sourceInArena_, so this heap array will be deleted with the
  // list.
  source_ = text.release();
  sourceLength_ = length;
}

// ---- records ----

void RemedyList::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  // The old contents go first, so none of them can mix with the record. Scan and cursor report
  // back to the stream only after the record has been read.
  clearEntries();
  RecordCursor in(*stream);
  EntryScan scan;
  readRemedies(*this, in, scan);
  scan.handBack(*stream);
  in.handBack(*stream);
}

void RemedyList::copySwapped(const char* records, int32_t n) {
  // A capacity of exactly n gives the block the record's own layout, so the grades can be copied
  // as they are: for n = 3 they sit at bytes 12 to 14 in both.
  resizeEntries(n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = intAt(records + 4 * i);
    std::memcpy(entries_ + 4 * i, &v, 4);
  }
  std::memcpy(entries_ + 4 * static_cast<std::size_t>(n), records + 4 * static_cast<std::size_t>(n), static_cast<std::size_t>(n));
  count_ = n;
}

void RemedyList::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeInt(count_);
  // An empty list is its count alone, with no source block after it.
  if (count_ == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    stream->writeBytes(reinterpret_cast<const uint8_t*>(entries_), count_ * 4);
  } else {
    for (int32_t i = 0; i < count_; ++i) stream->writeInt(indexAt(i));
  }
  // Starting at capacity_ rather than count_ skips unused index room: with 3 entries in room for
  // 4, the grades are read from offset 16. Those 3 entries with 10 bytes of source text take 4 +
  // 12 + 3 + 4 + 10 = 33 bytes.
  stream->writeBytes(reinterpret_cast<const uint8_t*>(entries_) + 4 * static_cast<std::size_t>(capacity_), count_);
  stream->writeBlock(source_, sourceLength_);
}
