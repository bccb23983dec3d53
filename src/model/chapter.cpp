#include "model/chapter.h"

#include <array>
#include <memory>

#include "model/arena.h"
#include "model/chapterlist.h"
#include "model/records.h"
#include "model/recordstream.h"
#include "model/repertory.h"

using namespace records;

static_assert(alignof(Chapter) <= alignof(void*), "arena nodes are placed at pointer alignment");

namespace {

// Selectors of the stored chapter views, in the order of Chapter::views_
// (selector 4 has the members of 2).
constexpr std::array<ViewSelector, 6> kChapterSelectors = {kViewAll,           kViewMainSymptom, kViewModality, kViewTruncated,
                                                           kViewHeringsTripod, kViewKeynote};

int chapterViewSlot(ViewSelector selector) {
  if (selector == kViewConcomitant) selector = kViewMainSymptom;
  for (std::size_t i = 0; i < kChapterSelectors.size(); ++i)
    if (kChapterSelectors[i] == selector) return static_cast<int>(i);
  return -1;
}

}  // namespace

Chapter::Chapter(ChapterList* ownerList) : owner(ownerList) {}

Chapter::~Chapter() { freeViews(); }

void* Chapter::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void Chapter::operator delete(void* p) noexcept { modelarena::freeNode(p); }

Rubric* Chapter::rubric(int32_t position) const {
  if (position < 0 || position >= rubricCount()) return nullptr;
  return rubrics_[static_cast<std::size_t>(position)].get();
}

int32_t Chapter::indexOfRubric(const Rubric* r) const {
  if (!r) return -1;
  for (std::size_t i = 0; i < rubrics_.size(); ++i)
    if (rubrics_[i].get() == r) return static_cast<int32_t>(i);
  return -1;
}

Rubric* Chapter::newRubric() {
  rubrics_.push_back(std::make_unique<Rubric>(this));
  return rubrics_.back().get();
}

Rubric* Chapter::addRubric(Rubric* r) {
  if (!r) return newRubric();
  r->owner = this;
  rubrics_.emplace_back(r);
  return r;
}

void Chapter::clearRubrics() {
  // A continuation chapter only drops its share; the head's array lives on
  // for as long as another chapter of the group still refers to it.
  freeViews();
  std::string().swap(name);
  continuation = 0;
  std::vector<std::unique_ptr<Rubric>>().swap(rubrics_);
}

// ---- views and the chapter group ----

void Chapter::freeViews() {
  if (!viewsInArena_) delete[] reinterpret_cast<char*>(views_);
  views_ = nullptr;
  viewsInArena_ = false;
  freeLocationGroup();
}

void Chapter::freeLocationGroup() {
  locationGroup_ = nullptr;
  locationCount_ = 0;
  locationOwner_.reset();
}

void Chapter::buildViews() {
  buildOwnViews();
  buildLocationGroup(false);
}

void Chapter::buildOwnViews() {
  constexpr int kViews = kStoredViews;
  static_assert(kChapterSelectors.size() == kOwnLocationSlot && kOwnLocationSlot + 1 == kStoredViews);
  freeViews();
  const int32_t n = rubricCount();
  if (n == 0) return;
  // For every class byte, one bit per view it belongs to.
  static const std::array<uint8_t, 256> masks = [] {
    std::array<uint8_t, 256> m{};
    for (int f = 0; f < 256; ++f) {
      for (int v = 0; v < kOwnLocationSlot; ++v)
        if (inView(kChapterSelectors[v], static_cast<uint8_t>(f))) m[f] |= static_cast<uint8_t>(1u << v);
      if (f & kFlagLocation) m[f] |= static_cast<uint8_t>(1u << kOwnLocationSlot);
    }
    return m;
  }();
  // The rubrics' view bits in one pass over the nodes; the views are then
  // counted and filled from this small array.
  const auto count = static_cast<std::size_t>(n);
  std::array<uint8_t, 512> few;  // most chapters; a larger one takes its array from the heap
  std::unique_ptr<uint8_t[]> many;
  if (count > few.size()) many = std::make_unique_for_overwrite<uint8_t[]>(count);
  uint8_t* const bits = many ? many.get() : few.data();
  for (std::size_t p = 0; p < count; ++p) bits[p] = masks[rubrics_[p]->flags];
  std::array<int32_t, kViews> counts{};
  for (int v = 0; v < kViews; ++v) {
    int32_t c = 0;
    for (std::size_t p = 0; p < count; ++p) c += (bits[p] >> v) & 1;
    counts[v] = c;
  }
  // The block: each view's count, then the offset of its positions from
  // the start of the block. A view of every rubric (selectors 1 and 2
  // always, as the class bits of a loaded repertory are set) stores no
  // positions and has the offset -1.
  int32_t total = 2 * kViews;
  bool anyStored = false;
  for (int v = 0; v < kViews; ++v)
    if (counts[v] != n && counts[v] != 0) {
      total += counts[v];
      anyStored = true;
    }
  // Where positions are stored, one slot more: every position is stored
  // where the view's next one goes, and the next position or view writes
  // over it when it is not a member (the last view's lands in the spare
  // slot).
  bool inArena = false;
  auto* block = reinterpret_cast<int32_t*>(modelarena::allocateBytes(
      static_cast<std::size_t>(total + (anyStored ? 1 : 0)) * sizeof(int32_t), alignof(int32_t), inArena));
  total = 2 * kViews;
  for (int v = 0; v < kViews; ++v) {
    block[v] = counts[v];
    if (counts[v] == n || counts[v] == 0) {
      block[kViews + v] = -1;  // no positions to look up
      continue;
    }
    block[kViews + v] = total;
    int32_t* at = block + total;
    for (std::size_t p = 0; p < count; ++p) {
      *at = static_cast<int32_t>(p);
      at += (bits[p] >> v) & 1;
    }
    total += counts[v];
  }
  views_ = block;
  viewsInArena_ = inArena;
}

Rubric* Chapter::storedViewEntry(int slot, int32_t position) const {
  if (!views_ || position < 0 || position >= views_[slot]) return nullptr;
  const int32_t offset = views_[kStoredViews + slot];
  return rubric(offset < 0 ? position : views_[offset + position]);
}

void Chapter::buildLocationGroup(bool fromOwnViews) {
  // The location list of the chapter group. A head chapter builds it over
  // itself and its continuation chapters; a continuation chapter shares the
  // head's finished list.
  freeLocationGroup();
  const int32_t self = owner ? owner->indexOfChapter(this) : -1;
  const int32_t head = groupHeadIndex();
  if (head >= 0 && head != self) {
    const Chapter* h = owner->chapter(head);
    locationGroup_ = h->locationGroup_;
    locationCount_ = h->locationCount_;
    locationOwner_ = h->locationOwner_;
    return;
  }
  // Only a chapter with the continuation flag clear builds a location list; a
  // continuation chapter that stands first (its own head) has none, nor do
  // the chapters that continue it.
  if (continuation != 0) return;

  // The group's chapters' own location rubrics, in order: from their views
  // where those are known to be current (a load), else from the rubrics.
  const auto forEachLocation = [fromOwnViews](const Chapter* c, auto&& take) {
    if (fromOwnViews) {
      const int32_t count = c->views_ ? c->views_[kOwnLocationSlot] : 0;
      for (int32_t i = 0; i < count; ++i) take(c->storedViewEntry(kOwnLocationSlot, i));
    } else {
      for (const auto& r : c->rubrics_)
        if (r->flags & kFlagLocation) take(r.get());
    }
  };
  std::size_t total = 0;
  int32_t last = self;
  for (const Chapter* c = this;;) {
    if (fromOwnViews)
      total += c->views_ ? static_cast<std::size_t>(c->views_[kOwnLocationSlot]) : 0;
    else
      forEachLocation(c, [&](Rubric*) { ++total; });
    const int32_t next = self >= 0 ? nextContinuation(last) : -1;
    if (next < 0) break;
    last = next;
    c = owner->chapter(next);
  }
  if (total == 0) return;
  Rubric** group = nullptr;
  if (ModelArena* arena = ArenaScope::current()) {
    group = static_cast<Rubric**>(arena->allocate(total * sizeof(Rubric*), alignof(Rubric*)));
  } else {
    locationOwner_ = std::make_shared<Rubric*[]>(total);
    group = locationOwner_.get();
  }
  std::size_t at = 0;
  for (int32_t p = self;;) {
    const Chapter* c = p == self ? this : owner->chapter(p);
    forEachLocation(c, [&](Rubric* r) { group[at++] = r; });
    const int32_t next = self >= 0 ? nextContinuation(p) : -1;
    if (next < 0) break;
    p = next;
  }
  locationGroup_ = group;
  locationCount_ = static_cast<int32_t>(total);
}

int32_t Chapter::viewCount(ViewSelector selector) const {
  if (selector == kViewLocation) return locationGroupCount();
  const int slot = chapterViewSlot(selector);
  if (slot < 0 || !views_) return 0;
  return views_[slot];
}

Rubric* Chapter::viewEntry(int32_t position, ViewSelector selector) const {
  if (position < 0) return nullptr;
  if (selector == kViewLocation) {
    if (position >= locationCount_) return nullptr;
    return locationGroup_[position];
  }
  const int slot = chapterViewSlot(selector);
  if (slot < 0) return nullptr;
  return storedViewEntry(slot, position);
}

int32_t Chapter::markedViewCount(ViewSelector selector) const {
  int32_t n = 0;
  const int32_t size = viewCount(selector);
  for (int32_t i = 0; i < size; ++i)
    if (viewEntry(i, selector)->isMarkedIn(selector)) ++n;
  return n;
}

Rubric* Chapter::markedViewRubric(int32_t n, ViewSelector selector) const {
  if (n < 0) return nullptr;
  const int32_t size = viewCount(selector);
  for (int32_t i = 0; i < size; ++i) {
    Rubric* r = viewEntry(i, selector);
    if (r->isMarkedIn(selector) && n-- == 0) return r;
  }
  return nullptr;
}

int32_t Chapter::groupHeadIndex() const {
  if (!owner) return -1;
  int32_t p = owner->indexOfChapter(this);
  if (p <= 0 || continuation == 0) return p;
  do --p;
  while (p > 0 && owner->chapter(p)->continuation != 0);
  return p;
}

int32_t Chapter::nextContinuation(int32_t position) const {
  if (!owner || position < 0) return -1;
  const Chapter* next = owner->chapter(position + 1);
  return next && next->continuation != 0 ? position + 1 : -1;
}

// ---- records ----

void Chapter::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearRubrics();
  RecordCursor in(*stream);
  EntryScan scan;
  continuation = checkSwitch(in.byte());
  name = in.text();
  const int32_t n = in.count(kMinRubricBytes);
  rubrics_.reserve(static_cast<std::size_t>(n));
  if (ModelArena* arena = ArenaScope::current(); arena && n > 0) {
    const RemedyNames* names = owner && owner->owner ? owner->owner->remedyNames.get() : nullptr;
    placeInArena(*arena, n, this, names, rubrics_, [&](Rubric& rubric) { rubric.readRecord(in, scan); });
  } else {
    for (int32_t i = 0; i < n; ++i) newRubric()->readRecord(in, scan);
  }
  scan.handBack(*stream);
  in.handBack(*stream);
  // The chapter's own views now, while its rubrics are still in the cache;
  // the group's location list once every chapter is read (ChapterList).
  buildOwnViews();
}

void Chapter::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeByte(continuation ? 1 : 0);
  stream->writeString(name);
  stream->writeInt(rubricCount());
  for (const auto& rubric : rubrics_) rubric->saveToStream(stream);
}
