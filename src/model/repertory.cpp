#include "model/repertory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "model/arena.h"
#include "model/records.h"
#include "model/recordstream.h"
#include "text/cp1251.h"
#include "text/textfile.h"

using namespace records;

Repertory::Repertory() : arena_(std::make_unique<ModelArena>()) {
  chapters = std::make_unique<ChapterList>(this);
  remedyNames = std::make_unique<RemedyNames>();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(leak_sanitizer)
// The test has its own nested condition because a preprocessor without __has_feature could not
// parse it, even behind a defined() check.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Shared by the whole process, so it affects every root destroyed after it is set.
bool skipTeardown = false;

}  // namespace

void Repertory::skipTeardownFromNowOn() { skipTeardown = !kSanitized; }

Repertory::~Repertory() {
  if (skipTeardown) {
    (void)chapters.release();
    (void)arena_.release();
  }
  chapters.reset();
  if (skipTeardown) (void)remedyNames.release();
  remedyNames.reset();
  arena_.reset();
}

bool Repertory::exportRemedyList() const {
  if (!textfile::exists("MakeLek")) return false;
  std::string bytes;
  for (const std::string& name : remedyNames->sortedNames()) {
    bytes += name;
    bytes += "\r\n";
  }
  textfile::writeAtomically("LekList.txt", bytes);
  return true;
}

// The chapters go first because their destructors still touch memory in the arena. The three
// holder objects survive, so the root can be filled again.
void Repertory::clearModel() {
  chapters->clearChapters();
  remedyNames->clear();
  arena_->release();
}

// A given sub-rubric takes precedence and the rubric is then left alone. Clearing bits 2 from
// marks 7 leaves 5.
void Repertory::clearMark(Rubric* rubric, SubRubric* sub, int32_t bits) {
  if (sub)
    sub->marks &= ~bits;
  else if (rubric)
    rubric->marks &= ~bits;
}

// ---- the database file ----

namespace {

// The largest remedy index of every list, as an unsigned number (a negative
// index is larger than any table).
uint32_t largestRemedyIndex(const ChapterList& chapters) {
  uint32_t largest = 0;
  auto take = [&](const RemedyList& list) {
    for (int32_t i = 0; i < list.entryCount(); ++i) largest = std::max(largest, static_cast<uint32_t>(list.entry(i).remedy));
  };
  for (int32_t c = 0; c < chapters.chapterCount(); ++c) {
    const Chapter* chapter = chapters.chapter(c);
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      take(*rubric->remedies);
      for (int32_t k = 0; k < rubric->subRubricCount(); ++k) take(*rubric->subRubric(k)->remedies);
    }
  }
  return largest;
}

}  // namespace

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
    stream->anyWideRemedyIndex = false;
    chapters->loadFromStream(stream);
    int32_t names = readCount(stream, kMinNameBytes);
    remedyNames->reserve(static_cast<std::size_t>(names));
    for (int32_t i = 0; i < names; ++i) remedyNames->add(stream->readString());
    if (stream->anyRemedyIndex) {
      uint32_t largest = stream->remedyIndexMax;
      // An index past 32767 lies outside any smaller table; in a larger one
      // the lists tell the largest.
      if (stream->anyWideRemedyIndex) largest = names > 32768 ? largestRemedyIndex(*chapters) : UINT32_MAX;
      if (largest >= static_cast<uint32_t>(names)) throw StreamError("record stream: remedy index outside the name table");
    }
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
