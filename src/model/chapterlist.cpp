/*
 * Keeps the repertory's chapters in file order and draws the general-modality list from them. A
 * load reads the chapters first, then builds the location lists and last the general modalities,
 * because both depend on neighbouring chapters. The general-modality list holds plain pointers to
 * rubrics that the chapters own, so it has to be rebuilt when chapters or their rubrics change.
 */
#include "model/chapterlist.h"

#include <array>
#include <string>

#include "model/progress.h"
#include "model/records.h"
#include "model/recordstream.h"
#include "text/cp1251.h"

using namespace records;

ChapterList::ChapterList(Repertory* ownerRoot) : owner(ownerRoot) {}

ChapterList::~ChapterList() = default;

Chapter* ChapterList::chapter(int32_t position) const {
  if (position < 0 || position >= chapterCount()) return nullptr;
  return chapters_[static_cast<std::size_t>(position)].get();
}

int32_t ChapterList::indexOfChapter(const Chapter* c) const {
  if (!c) return -1;
  const int32_t hint = c->listPosition_;
  // The hint counts only if that slot really holds this chapter, so a stale one costs a linear
  // search but cannot give a wrong position.
  if (hint >= 0 && hint < chapterCount() && chapters_[static_cast<std::size_t>(hint)].get() == c) return hint;
  for (std::size_t i = 0; i < chapters_.size(); ++i)
    if (chapters_[i].get() == c) return static_cast<int32_t>(i);
  return -1;
}

Chapter* ChapterList::newChapter() {
  chapters_.push_back(std::make_unique<Chapter>(this));
  chapters_.back()->listPosition_ = chapterCount() - 1;
  return chapters_.back().get();
}

Chapter* ChapterList::addChapter(Chapter* c) {
  if (!c) return newChapter();
  // The chapter finds its place and its group through owner, so it must point to this list.
  c->owner = this;
  chapters_.emplace_back(c);
  c->listPosition_ = chapterCount() - 1;
  return c;
}

void ChapterList::clearChapters() {
  std::vector<std::unique_ptr<Chapter>>().swap(chapters_);
  // Its pointers lead to rubrics that were just destroyed with their chapters.
  generalModalities.reset();
  generalModalityCount = 0;
}

// Compares the stored bytes exactly; of several chapters with the same name the first wins, and -1
// means none.
int32_t ChapterList::findChapter(std::string_view chapterName) const {
  for (std::size_t i = 0; i < chapters_.size(); ++i)
    if (chapters_[i]->name == chapterName) return static_cast<int32_t>(i);
  return -1;
}

// ---- the general modalities ----

void ChapterList::buildGeneralModalities() {
  generalModalities.reset();
  generalModalityCount = 0;

  // Converted once, since chapter names are stored in Windows-1251. The order here is also the
  // order of the resulting list, wherever the chapters stand.
  static const std::array<std::string, 2> kChapterNames = {cp1251::fromUtf8("УЛУЧШЕНИЯ И УХУДШЕНИЯ В ОБЩЕМ"),
                                                            cp1251::fromUtf8("МОДАЛЬНОСТИ В ОБЩЕМ")};
  std::vector<const Chapter*> sources;
  for (const std::string& name : kChapterNames) {
    const int32_t first = findChapter(name);
    if (first < 0) continue;
    sources.push_back(chapter(first));
    // Takes the continuation chapters that follow directly: if 5 is found, 6 and 7 continue it and
    // 8 does not, the sources are 5, 6 and 7.
    for (int32_t p = first + 1; p < chapterCount() && chapter(p)->continuation != 0; ++p) sources.push_back(chapter(p));
  }
  int32_t total = 0;
  for (const Chapter* c : sources) total += c->rubricCount();
  generalModalities = std::make_unique<Rubric*[]>(static_cast<std::size_t>(total));
  // The count serves as the write index and ends equal to total.
  for (const Chapter* c : sources)
    for (int32_t i = 0; i < c->rubricCount(); ++i) generalModalities[generalModalityCount++] = c->rubric(i);
}

int32_t ChapterList::markedGeneralModalityCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < generalModalityCount; ++i)
    if (generalModalities[i]->isMarkedIn(kViewModality)) ++n;
  return n;
}

Rubric* ChapterList::markedGeneralModality(int32_t n) const {
  if (n < 0 || n >= generalModalityCount) return nullptr;
  for (int32_t i = 0; i < generalModalityCount; ++i) {
    Rubric* r = generalModalities[i];
    // n drops only at marked rubrics: for n = 1 the first marked one lowers it to 0 and the second
    // is returned.
    if (r->isMarkedIn(kViewModality) && n-- == 0) return r;
  }
  return nullptr;
}

// ---- records ----

void ChapterList::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearChapters();
  int32_t n = readCount(stream, kMinChapterBytes);
  if (n <= 0) return;
  chapters_.reserve(static_cast<std::size_t>(n));
  if (stream->progressBar) stream->progressBar->setMaximum(n);
  for (int32_t i = 0; i < n; ++i) {
    // Made with its owner already set, because its load reaches the remedy names through it; the
    // unique_ptr frees it if the read throws.
    auto chapter = std::make_unique<Chapter>(this);
    chapter->loadFromStream(stream);
    if (stream->progressBar) stream->progressBar->setPosition(i);
    // Room was reserved above, so the list need not grow between the release and the new
    // ownership.
    addChapter(chapter.release());
  }
  // A head chapter's location list covers its continuation chapters, so the
  // lists are built once every chapter is present, from the views each
  // chapter built of its own rubrics as it was read.
  for (const auto& chapter : chapters_) chapter->buildLocationGroup(true);
  buildGeneralModalities();
}

void ChapterList::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeInt(chapterCount());
  // List order must be kept, as a continuation flag refers to the chapter before it.
  for (const auto& chapter : chapters_) chapter->saveToStream(stream);
}
