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
uint8_t readSwitch(RecordStream* stream) {
  const uint8_t value = stream->readByte();
  if (value > 1) throw StreamError("record stream: switch byte other than 0 or 1");
  return value;
}

// The class byte of a rubric or sub-rubric: bits 1 and 2 always, the markup
// bits 4, 8 and 16 as the text says, nothing else.
uint8_t readFlags(RecordStream* stream) {
  const uint8_t flags = stream->readByte();
  constexpr uint8_t kBase = kFlagBase1 | kFlagBase2;
  constexpr uint8_t kAll = kBase | kFlagConcomitant | kFlagLocation | kFlagModality;
  if ((flags & kBase) != kBase || (flags & ~kAll) != 0) throw StreamError("record stream: class byte not made by the import");
  return flags;
}

// A cross-reference only points elsewhere: it carries no remedies.
void requireNoRemediesOnReference(uint8_t reference, const RemedyList& remedies) {
  if (reference && remedies.entryCount() != 0) throw StreamError("record stream: cross-reference with remedies");
}

}  // namespace

// ---- remedy list ----

void RemedyList::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearEntries();
  int32_t n = stream->readInt();
  if (n == 0) return;
  stream->requireBytes(n, kEntryBytes);
  // The records stay in the file image, which the root keeps (its arena)
  // for as long as the model; on a machine of the other byte order they
  // are converted into a block of their own.
  const char* records = stream->viewBytes(int64_t{n} * kEntryBytes);
  if constexpr (std::endian::native == std::endian::little) {
    entries_ = const_cast<char*>(records);
    entriesInArena_ = true;
    count_ = capacity_ = n;
  } else {
    resizeEntries(n);
    for (int32_t i = 0; i < n; ++i) {
      const auto* b = reinterpret_cast<const unsigned char*>(records + 4 * i);
      const int32_t v = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
      std::memcpy(entries_ + 4 * i, &v, 4);
    }
    std::memcpy(entries_ + 4 * static_cast<std::size_t>(n), records + 4 * static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    count_ = n;
  }
  // The indices are taken as stored: the name table follows the chapters,
  // and the root checks the range against it once it has been read.
  int32_t low = stream->remedyIndexLow, high = stream->remedyIndexHigh;
  unsigned badGrade = 0;
  const char* grades = entries_ + 4 * static_cast<std::size_t>(capacity_);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t index = indexAt(i);
    low = std::min(low, index);
    high = std::max(high, index);
    badGrade |= static_cast<unsigned>(static_cast<uint8_t>(grades[i]) - 1u) > 3u;
  }
  if (badGrade) throw StreamError("record stream: grade outside 1 to 4");
  stream->remedyIndexLow = low;
  stream->remedyIndexHigh = high;
  const std::string_view source = stream->readBlockView();
  source_ = source.empty() ? nullptr : source.data();
  sourceLength_ = static_cast<int32_t>(source.size());
  sourceInArena_ = true;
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
  reference = readSwitch(stream);
  flags = readFlags(stream);
  text.refer(stream->readStringView());
  remedies->clearEntries();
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
  reference = readSwitch(stream);
  flags = readFlags(stream);
  text.refer(stream->readStringView());
  remedies->loadFromStream(stream);
  requireNoRemediesOnReference(reference, *remedies);
  int32_t n = readCount(stream, kMinSubRubricBytes);
  if (reference && n != 0) throw StreamError("record stream: cross-reference with sub-rubrics");
  subRubrics_.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) newSubRubric()->loadFromStream(stream);
  buildViews();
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
  for (int32_t i = 0; i < n; ++i) newRubric()->loadFromStream(stream);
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
    stream->remedyIndexLow = INT32_MAX;
    stream->remedyIndexHigh = INT32_MIN;
    chapters->loadFromStream(stream);
    int32_t names = readCount(stream, kMinNameBytes);
    for (int32_t i = 0; i < names; ++i) remedyNames->add(stream->readString());
    const bool anyIndex = stream->remedyIndexLow <= stream->remedyIndexHigh;
    if (anyIndex && (stream->remedyIndexLow < 0 || stream->remedyIndexHigh >= names))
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
  stream.countedSize = 0;
  stream.counting = 1;
  saveToStream(&stream);
  stream.commit();
  stream.counting = 0;
  saveToStream(&stream);
  stream.commit();
}
