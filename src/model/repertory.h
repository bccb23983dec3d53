// The repertory in memory: data root, chapters, rubrics, sub-rubrics and
// remedy lists, with the filtered views and chapter groups derived from them.
//
// Texts are cp1251 byte strings. Positions and counts are zero-based int32;
// an accessor given a position outside its list returns null (a remedy-list
// entry: the pair -1, 0) and never fails; a search returns -1.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/nodetext.h"

class RecordStream;
class ModelArena;
class Repertory;
class ChapterList;
class Chapter;
class Rubric;
class SubRubric;
class ProgressBar;

// Markup flags of rubrics and sub-rubrics.
enum : uint8_t {
  kFlagBase1 = 1,
  kFlagBase2 = 2,
  kFlagConcomitant = 4,  // {S}
  kFlagLocation = 8,     // {L}
  kFlagModality = 16,    // {M}
};

// The remedy-name table (`remedyNames`): an unsorted list of names. Adding appends
// and returns the new position; lookup is case-insensitive over the cp1251
// alphabet and returns the first match.
class RemedyNames {
 public:
  int32_t count() const { return static_cast<int32_t>(names_.size()); }
  // The name at a position; an empty text outside the list.
  const std::string& at(int32_t position) const;
  int32_t add(std::string name);
  int32_t indexOf(std::string_view name) const;
  void clear();
  // Case-insensitive order of the export "LekList.txt".
  std::vector<std::string> sortedNames() const;

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, int32_t> firstByLower_;  // lower-cased name -> first position
};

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

 private:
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

// A view: positions into the list it filters.
struct RubricView {
  std::unique_ptr<int32_t[]> positions;
  int32_t count = 0;
};

class SubRubric {
 public:
  explicit SubRubric(Rubric* owner = nullptr);
  // With its remedy list made by the caller (not null).
  SubRubric(Rubric* owner, std::unique_ptr<RemedyList> remedies) : owner(owner), remedies(std::move(remedies)) {}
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

  // Views over the sub-rubrics by selector (1, 2, 4, 8, 16, 32, 64, 128);
  // built on first use after the sub-rubric list changed.
  int32_t viewCount(int selector);
  SubRubric* viewEntry(int32_t position, int selector);
  void buildViews();
  int32_t markedSubRubricCount(int32_t bits) const;
  SubRubric* markedSubRubric(int32_t n, int32_t bits) const;

  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;

 private:
  static constexpr int kStoredViews = 6;  // selectors 2, 8, 16, 32, 64, 128
  friend class Chapter;
  // Reads the record into a rubric that is still empty.
  void readRecord(RecordStream* stream);
  void invalidateViews();
  // Position array of one stored view and its length; a null array for a
  // view of every sub-rubric (selectors 1 and 4 are answered from the list
  // and from selector 2).
  std::pair<const int32_t*, int32_t> storedView(int selector);
  std::vector<std::unique_ptr<SubRubric>> subRubrics_;
  // All stored views in one block (views.cpp).
  // Null until built, or when there are no sub-rubrics; from the arena when
  // built during a load or an import.
  int32_t* views_ = nullptr;
  bool viewsBuilt_ = false;
  bool viewsInArena_ = false;
};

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
  int32_t viewCount(int selector) const;
  Rubric* viewEntry(int32_t position, int selector) const;
  int32_t markedViewCount(int selector) const;
  Rubric* markedViewRubric(int32_t n, int selector) const;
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
  // The views of selectors 1, 2, 4, 16, 32, 64, 128 in one block: 8 offsets
  // (each view's start, then the end), then the positions of each view in
  // turn. Null when the chapter has no rubrics.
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

class Repertory {
 public:
  Repertory();
  ~Repertory();
  Repertory(const Repertory&) = delete;
  Repertory& operator=(const Repertory&) = delete;

  ProgressBar* progressBar = nullptr;
  std::unique_ptr<RemedyNames> remedyNames;
  std::unique_ptr<ChapterList> chapters;

  void clearModel();
  void clearMark(Rubric* rubric, SubRubric* sub, int32_t bits);

  // Database file. A damaged file throws DatabaseError (see nativefile.h)
  // and leaves the model empty; a file that cannot be read throws FileError.
  void loadDatabase(const std::string& path);
  void saveDatabase(const std::string& path);
  void loadFromStream(RecordStream* stream);
  void saveToStream(RecordStream* stream) const;

  // The blocks the loaded or imported repertory is allocated from; released
  // with the model.
  ModelArena* arena() const { return arena_.get(); }

  // The remedy list for the maintainer, a step of the program's end: when
  // an entry named "MakeLek" (file or directory) exists in the current
  // directory, writes the remedy names, sorted ignoring case, to
  // "LekList.txt" there, one a line, each ended by CR LF. Returns whether
  // it wrote; throws textfile::FileError when the file cannot be written
  // (a file that was there stays as it was).
  bool exportRemedyList() const;

  // For a process about to end: a root destroyed from now on leaves its
  // memory to the operating system, which takes it back at once, instead of freeing
  // the model piece by piece. Sanitizer builds ignore this, so that the leak
  // check still sees the whole model freed.
  static void skipTeardownFromNowOn();

 private:
  std::unique_ptr<ModelArena> arena_;
};
