// A remedy list: the remedies of a rubric or sub-rubric, each a position in
// the root's remedy-name table with a grade from 1 to 4, and the raw remedy
// text of its source line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class RecordStream;
class RemedyNames;
class Rubric;
class SubRubric;

// One entry of a remedy list: remedy index and grade; (-1, 0) when absent.
struct RemedyEntry {
  int32_t remedy = -1;
  uint8_t grade = 0;
  bool operator==(const RemedyEntry&) const = default;
};

class RemedyList {
 public:
  RemedyList(Rubric* ownerRubric, SubRubric* ownerSubRubric);
  // With the name table already known (a load builds many at once).
  RemedyList(Rubric* ownerRubric, SubRubric* ownerSubRubric, const RemedyNames* names)
      : ownerRubric(ownerRubric), ownerSubRubric(ownerSubRubric), remedyNames(names) {}
  // A loaded list, referring to its records in the file image (as
  // referRecords).
  RemedyList(Rubric* ownerRubric, SubRubric* ownerSubRubric, const RemedyNames* names, const char* records, int32_t n,
             std::string_view source)
      : RemedyList(ownerRubric, ownerSubRubric, names) {
    referRecords(records, n, source);
  }
  ~RemedyList();
  RemedyList(const RemedyList&) = delete;
  RemedyList& operator=(const RemedyList&) = delete;
  // Lists of a loaded or imported repertory live in its arena (arena.h).
  static void* operator new(std::size_t bytes);
  static void operator delete(void* p) noexcept;

  Rubric* ownerRubric = nullptr;
  SubRubric* ownerSubRubric = nullptr;
  const RemedyNames* remedyNames = nullptr;  // resolved through the owner chain, may be null

  int32_t entryCount() const { return count_; }
  RemedyEntry entry(int32_t position) const;
  // Grade of the first entry with that remedy, 0 when there is none.
  uint8_t gradeOf(int32_t remedy) const;
  void appendEntry(int32_t remedy, uint8_t grade);
  // The text import fills a new list in place. Room for at most `most`
  // entries, and for a copy of `copied` bytes of source text, is taken at
  // once (from the arena in scope, else the heap); the entries are put in
  // as they come, their remedies positions of the name table, and the list
  // takes them over with its source text (referred to where `sourceKept`:
  // bytes the arena keeps for as long as the model).
  struct NewEntries {
    char* block = nullptr;
    std::size_t room = 0;
    std::size_t count = 0;
    std::size_t copied = 0;
    bool inArena = false;
    void put(int32_t index, uint8_t grade) {
      std::memcpy(block + 4 * count, &index, 4);
      block[4 * room + count] = static_cast<char>(grade);
      ++count;
    }
  };
  static NewEntries roomForEntries(std::size_t most, std::size_t copied);
  void takeEntries(NewEntries& entries, std::string_view source, bool sourceKept);
  // Reserves room for a known number of entries (loading).
  void reserve(int32_t entries);
  // Gives back the room reserved beyond the entries (after an import).
  void shrinkToFit();
  void clearEntries();
  std::string ownerTitle() const;

  // The raw remedy text of the source line; empty when absent.
  std::string_view sourceText() const { return {source_, static_cast<std::size_t>(sourceLength_)}; }
  int32_t sourceLength() const { return sourceLength_; }
  void setSourceText(std::string_view text);
  // Takes a zero-terminated array of length + 1 bytes (null for none).
  void adoptSourceText(std::unique_ptr<char[]> text, int32_t length);

  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;
  // Fills a list that is still empty (no entries, no source text) from a
  // database record that was read and checked in place: its n entries (n
  // little-endian indices, then n grades) and its source text stay in the
  // buffer, which must outlive the list (the file image the root keeps).
  // On a machine of the other byte order the indices are converted into a
  // block of the list's own.
  void referRecords(const char* records, int32_t n, std::string_view source) {
    if (n > 0) {
      if constexpr (std::endian::native == std::endian::little) {
        entries_ = const_cast<char*>(records);
        entriesInArena_ = true;
        count_ = capacity_ = n;
      } else {
        copySwapped(records, n);
      }
      source_ = source.data();
      sourceLength_ = static_cast<int32_t>(source.size());
    }
    sourceInArena_ = true;
  }

 private:
  void copySwapped(const char* records, int32_t n);
  void freeSource();
  void freeEntries();
  // Moves the entries into storage for `capacity` entries.
  void resizeEntries(int32_t capacity);

  int32_t indexAt(int32_t i) const {
    int32_t v;
    std::memcpy(&v, entries_ + 4 * static_cast<std::size_t>(i), 4);
    return v;
  }
  uint8_t gradeAt(int32_t i) const {
    return static_cast<uint8_t>(entries_[4 * static_cast<std::size_t>(capacity_) + static_cast<std::size_t>(i)]);
  }

  // Source text and the entries (one block: capacity_ indices of 4 bytes in
  // the machine's order, not necessarily aligned, then capacity_ grades),
  // each either from the heap or from the repertory's arena. A loaded list
  // refers to the file image the arena keeps: its entries are the records
  // themselves (capacity_ == count_, so they are never written), its source
  // text the block's bytes (not zero-terminated).
  const char* source_ = nullptr;
  char* entries_ = nullptr;
  int32_t sourceLength_ = 0;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool sourceInArena_ = false;
  bool entriesInArena_ = false;
};
