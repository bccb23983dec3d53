// The repertory in the record format: each class reads and writes its own
// records, depth first, and the root loads and saves the database file.
//
// File: int 0 (header word), int C, C chapters, int R, R remedy names.
// Chapter: byte continuation, string name, int N, N rubrics.
// Rubric: byte reference, byte flags, string text, remedy list, int S,
// S sub-rubrics. Sub-rubric: byte reference, byte flags, string text, remedy
// list. Remedy list: int E; when E is not 0, E ints (remedy indices), E bytes
// (grades) and a block (the source text).

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "model/arena.h"
#include "model/repertory.h"
#include "model/recordstream.h"
#include "model/progress.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

// Smallest encodings, so that a count can be checked against the bytes left
// before anything is allocated for it.
constexpr int64_t kMinChapterBytes = 1 + 4 + 4;
constexpr int64_t kMinRubricBytes = 1 + 1 + 4 + 4 + 4;
constexpr int64_t kMinSubRubricBytes = 1 + 1 + 4 + 4;
constexpr int64_t kMinNameBytes = 4;
constexpr int64_t kEntryBytes = 4 + 1;

int32_t readCount(RecordStream* stream, int64_t minRecordBytes) {
  int32_t n = stream->readInt();
  stream->requireBytes(n, minRecordBytes);
  return n;
}

// A yes-or-no byte: every writer stores 0 or 1.
uint8_t checkSwitch(uint8_t value) {
  if (value > 1) throw StreamError("record stream: switch byte other than 0 or 1");
  return value;
}
uint8_t readSwitch(RecordStream* stream) { return checkSwitch(stream->readByte()); }

// The class byte of a rubric or sub-rubric: bits 1 and 2 always, the markup
// bits 4, 8 and 16 as the text says, nothing else.
uint8_t checkFlags(uint8_t flags) {
  constexpr uint8_t kBase = kFlagBase1 | kFlagBase2;
  constexpr uint8_t kAll = kBase | kFlagConcomitant | kFlagLocation | kFlagModality;
  if ((flags & kBase) != kBase || (flags & ~kAll) != 0) throw StreamError("record stream: class byte not made by the import");
  return flags;
}
uint8_t readFlags(RecordStream* stream) { return checkFlags(stream->readByte()); }

// An int record at p (little-endian, four bytes known to be there).
int32_t intAt(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}

// A cross-reference only points elsewhere: it carries no remedies.
void requireNoRemediesOnReference(uint8_t reference, const RemedyList& remedies) {
  if (reference && remedies.entryCount() != 0) throw StreamError("record stream: cross-reference with remedies");
}

// Takes the largest remedy index of n entries (n indices, then n grades)
// into the stream's maximum and refuses a grade outside 1 to 4. It runs over
// every entry of a load, so it looks at eight grades a step.
void checkEntries(const char* entries, int32_t n, RecordStream* stream) {
  const auto count = static_cast<std::size_t>(n);
  const char* grades = entries + 4 * count;
  // A grade g is good when g - 1 is 0 to 3. Subtracting 1 from each byte of
  // a word borrows only past a byte that was 0, which is bad itself, and only
  // upwards, so the lowest bad byte of a word always shows in the top six
  // bits of its byte.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0xFCFCFCFCFCFCFCFCull;
  uint64_t bad = 0;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t w;
    std::memcpy(&w, grades + i, 8);
    bad |= (w - kOnes) & kHigh;
  }
  for (; i < count; ++i) bad |= static_cast<uint8_t>(static_cast<uint8_t>(grades[i]) - 1u) & 0xFCu;
  if (bad) throw StreamError("record stream: grade outside 1 to 4");
  // As unsigned numbers a negative index is larger than any table.
  uint32_t most = stream->remedyIndexMax;
  for (i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, entries + 4 * i, 4);
    most = v > most ? v : most;
  }
  stream->remedyIndexMax = most;
  stream->anyRemedyIndex = true;
}

// In a load, the n children of a chapter or rubric and their remedy lists
// come as two arrays of one piece of the arena, which frees them with its
// blocks; each is made, handed to `into` and read in turn (the chapter views
// walk the rubrics in this order).
template <class Node, class Owner, class Read>
void placeInArena(ModelArena& arena, int32_t n, Owner* owner, const RemedyNames* names,
                  std::vector<std::unique_ptr<Node>>& into, Read read) {
  const auto count = static_cast<std::size_t>(n);
  auto* nodes = static_cast<Node*>(arena.allocate(count * (sizeof(Node) + sizeof(RemedyList)), alignof(void*)));
  auto* lists = reinterpret_cast<RemedyList*>(nodes + count);
  for (std::size_t i = 0; i < count; ++i) {
    RemedyList* list;
    if constexpr (std::is_same_v<Node, Rubric>)
      list = ::new (static_cast<void*>(lists + i)) RemedyList(nodes + i, nullptr, names);
    else
      list = ::new (static_cast<void*>(lists + i)) RemedyList(owner, nodes + i, names);
    into.emplace_back(::new (static_cast<void*>(nodes + i)) Node(owner, std::unique_ptr<RemedyList>(list)));
    read(nodes[i]);
  }
}

}  // namespace

// ---- remedy list ----

void RemedyList::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  if (entries_ || source_) clearEntries();
  // The records are walked with a pointer of our own (the lists are the
  // bulk of a load); the stream learns the new position at the end.
  const char* p = stream->cursor();
  const char* const end = stream->limit();
  if (end - p < 4) RecordStream::pastEnd();
  const int32_t n = intAt(p);
  p += 4;
  if (n == 0) {
    stream->moveTo(p);
    return;
  }
  if (n < 0 || int64_t{n} * kEntryBytes > end - p) RecordStream::refuseCount(n);
  // The records stay in the file image, which the root keeps (its arena)
  // for as long as the model; on a machine of the other byte order they
  // are converted into a block of their own.
  const char* records = p;
  p += int64_t{n} * kEntryBytes;
  if constexpr (std::endian::native == std::endian::little) {
    entries_ = const_cast<char*>(records);
    entriesInArena_ = true;
    count_ = capacity_ = n;
  } else {
    resizeEntries(n);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t v = intAt(records + 4 * i);
      std::memcpy(entries_ + 4 * i, &v, 4);
    }
    std::memcpy(entries_ + 4 * static_cast<std::size_t>(n), records + 4 * static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    count_ = n;
  }
  // The indices are taken as stored: the name table follows the chapters,
  // and the root checks the range against it once it has been read.
  checkEntries(entries_, n, stream);
  if (end - p < 4) RecordStream::pastEnd();
  const int32_t length = intAt(p);
  p += 4;
  if (length >= 1) {
    if (end - p < length) RecordStream::pastEnd();
    source_ = p;
    sourceLength_ = length;
    p += length;
  }
  sourceInArena_ = true;
  stream->moveTo(p);
}

void RemedyList::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeInt(count_);
  if (count_ == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    stream->writeBytes(reinterpret_cast<const uint8_t*>(entries_), count_ * 4);
  } else {
    for (int32_t i = 0; i < count_; ++i) stream->writeInt(indexAt(i));
  }
  stream->writeBytes(reinterpret_cast<const uint8_t*>(entries_) + 4 * static_cast<std::size_t>(capacity_), count_);
  stream->writeBlock(source_, sourceLength_);
}

// ---- sub-rubric ----

void SubRubric::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  // Read with a pointer of our own, as the remedy list is.
  const char* p = stream->cursor();
  const char* const end = stream->limit();
  if (p == end) RecordStream::pastEnd();
  reference = checkSwitch(static_cast<uint8_t>(*p++));
  if (p == end) RecordStream::pastEnd();
  flags = checkFlags(static_cast<uint8_t>(*p++));
  if (end - p < 4) RecordStream::pastEnd();
  const int32_t length = intAt(p);
  p += 4;
  if (length > 0) {
    if (end - p < length) RecordStream::pastEnd();
    text.refer({p, static_cast<std::size_t>(length)});
    p += length;
  } else {
    text.refer({});
  }
  stream->moveTo(p);
  remedies->loadFromStream(stream);
  requireNoRemediesOnReference(reference, *remedies);
}

void SubRubric::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeByte(reference ? 1 : 0);
  stream->writeByte(flags);
  stream->writeString(text);
  remedies->saveToStream(stream);
}

// ---- rubric ----

void Rubric::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearRubric();
  readRecord(stream);
}

void Rubric::readRecord(RecordStream* stream) {
  reference = readSwitch(stream);
  flags = readFlags(stream);
  text.refer(stream->readStringView());
  remedies->loadFromStream(stream);
  requireNoRemediesOnReference(reference, *remedies);
  int32_t n = readCount(stream, kMinSubRubricBytes);
  if (reference && n != 0) throw StreamError("record stream: cross-reference with sub-rubrics");
  subRubrics_.reserve(static_cast<std::size_t>(n));
  // The list was cleared above, and its views are built once it is full.
  if (ModelArena* arena = ArenaScope::current(); arena && n > 0) {
    placeInArena(*arena, n, this, remedies->remedyNames, subRubrics_, [&](SubRubric& sub) { sub.loadFromStream(stream); });
  } else {
    for (int32_t i = 0; i < n; ++i) subRubrics_.emplace_back(new SubRubric(this))->loadFromStream(stream);
  }
  // The views over the sub-rubrics are built when the rubric is first
  // shown: most rubrics of a session never are.
}

void Rubric::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeByte(reference ? 1 : 0);
  stream->writeByte(flags);
  stream->writeString(text);
  remedies->saveToStream(stream);
  stream->writeInt(subRubricCount());
  for (const auto& sub : subRubrics_) sub->saveToStream(stream);
}

// ---- chapter ----

void Chapter::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearRubrics();
  continuation = readSwitch(stream);
  name = stream->readString();
  int32_t n = readCount(stream, kMinRubricBytes);
  rubrics_.reserve(static_cast<std::size_t>(n));
  if (ModelArena* arena = ArenaScope::current(); arena && n > 0) {
    const RemedyNames* names = owner && owner->owner ? owner->owner->remedyNames.get() : nullptr;
    placeInArena(*arena, n, this, names, rubrics_, [&](Rubric& rubric) { rubric.readRecord(stream); });
  } else {
    for (int32_t i = 0; i < n; ++i) newRubric()->loadFromStream(stream);
  }
}

void Chapter::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeByte(continuation ? 1 : 0);
  stream->writeString(name);
  stream->writeInt(rubricCount());
  for (const auto& rubric : rubrics_) rubric->saveToStream(stream);
}

// ---- chapter list ----

void ChapterList::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearChapters();
  int32_t n = readCount(stream, kMinChapterBytes);
  if (n <= 0) return;
  chapters_.reserve(static_cast<std::size_t>(n));
  if (stream->progressBar) stream->progressBar->setMaximum(n);
  for (int32_t i = 0; i < n; ++i) {
    auto chapter = std::make_unique<Chapter>(this);
    chapter->loadFromStream(stream);
    if (stream->progressBar) stream->progressBar->setPosition(i);
    addChapter(chapter.release());
  }
  // A head chapter's location list covers its continuation chapters, so the
  // views are built once every chapter is present, heads first.
  for (const auto& chapter : chapters_) chapter->buildViews();
  buildGeneralModalities();
}

void ChapterList::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeInt(chapterCount());
  for (const auto& chapter : chapters_) chapter->saveToStream(stream);
}

// ---- data root ----

void Repertory::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearModel();
  try {
    // The nodes and views go into the arena (the texts and the entries stay
    // in the file image); they take somewhat less than the file, so a first
    // block of seven eighths of its size holds them all.
    arena_->expect(static_cast<std::size_t>(stream->size() - stream->size() / 8));
    ArenaScope scope(arena_.get());
    stream->anyRemedyIndex = false;
    stream->remedyIndexMax = 0;
    chapters->loadFromStream(stream);
    int32_t names = readCount(stream, kMinNameBytes);
    for (int32_t i = 0; i < names; ++i) remedyNames->add(stream->readString());
    if (stream->anyRemedyIndex && stream->remedyIndexMax >= static_cast<uint32_t>(names))
      throw StreamError("record stream: remedy index outside the name table");
    chapters->buildGeneralModalities();
    // The texts, source texts and remedy entries refer to the file image.
    auto [image, bytes] = stream->releaseBuffer();
    arena_->trimTail();
    arena_->adopt(std::move(image), bytes);
  } catch (const StreamError&) {
    clearModel();
    throw;
  }
}

void Repertory::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeInt(0);
  chapters->saveToStream(stream);
  int32_t names = remedyNames->count();
  stream->writeInt(names);
  for (int32_t i = 0; i < names; ++i) stream->writeString(remedyNames->at(i));
}

void Repertory::loadDatabase(const std::string& path) {
  headerWordExpected = true;
  if (path.empty()) return;
  clearModel();
  static const std::string damaged = cp1251::fromUtf8("Файл базы данных повреждён: ");
  RecordStream stream;
  stream.fileName = path;
  try {
    if (!stream.loadFile()) {
      int error = errno;
      std::string msg = cp1251::fromUtf8("Невозможно открыть файл \"");
      msg += textfile::displayPath(path);
      msg += "\": ";
      msg += textfile::reasonText(error);
      throw textfile::FileError(msg);
    }
    stream.progressBar = progressBar;
    loadFromStream(&stream);
  } catch (const StreamError&) {
    clearModel();
    throw DatabaseError(damaged + textfile::displayPath(path));
  }
}

void Repertory::saveDatabase(const std::string& path) {
  headerWordExpected = true;
  RecordStream stream;
  stream.fileName = path;
  // The database is compiled from the text sources and written only where
  // none exists, so it is stored atomically but without waiting for the
  // disk; case files and reports, which hold the user's work, do wait.
  stream.flushToDisk = false;
  // Written piece by piece: the file needs no buffer of its whole size,
  // nor a counting pass (the walk below writes exactly what it would count).
  stream.streamToFile = true;
  stream.countedSize = 0;
  stream.counting = 1;
  stream.commit();
  stream.counting = 0;
  saveToStream(&stream);
  stream.commit();
}
