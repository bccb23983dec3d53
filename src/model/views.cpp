// Filtered views over rubrics and sub-rubrics, chapter groups with their
// location lists, the general-modality list and the queries over marks.
#include <array>
#include <cstring>

#include "model/arena.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

// Whether an entry with these flags belongs to the view of a selector. The
// chapter's selector 8 is its group's location list, built separately.
bool inView(int selector, uint8_t flags) {
  switch (selector) {
    case 1:
      return true;
    case 2:
    case 4:
      return (flags & kFlagBase2) != 0;
    case 8:
      return (flags & kFlagLocation) != 0;
    case 16:
      return (flags & kFlagModality) != 0;
    case 32:
      return (flags & kFlagConcomitant) == 0;
    case 64:
      return (flags & (kFlagConcomitant | kFlagModality)) == 0;
    case 128:
      return (flags & (kFlagConcomitant | kFlagLocation | kFlagModality)) == 0;
    default:
      return false;
  }
}

// Selectors of the chapter views, in the order of Chapter::views_.
constexpr std::array<int, 7> kChapterSelectors = {1, 2, 4, 16, 32, 64, 128};

int chapterViewSlot(int selector) {
  for (std::size_t i = 0; i < kChapterSelectors.size(); ++i)
    if (kChapterSelectors[i] == selector) return static_cast<int>(i);
  return -1;
}

// Selectors of the stored rubric views, in block order.
constexpr std::array<int, 6> kRubricSelectors = {2, 8, 16, 32, 64, 128};

int rubricViewSlot(int selector) {
  if (selector == 4) selector = 2;  // the same members
  for (std::size_t i = 0; i < kRubricSelectors.size(); ++i)
    if (kRubricSelectors[i] == selector) return static_cast<int>(i);
  return -1;
}

// For every class byte, one bit per stored rubric view it belongs to.
struct RubricViewMasks {
  std::array<uint8_t, 256> of{};
  RubricViewMasks() {
    for (int f = 0; f < 256; ++f)
      for (int v = 0; v < static_cast<int>(kRubricSelectors.size()); ++v)
        if (inView(kRubricSelectors[v], static_cast<uint8_t>(f))) of[f] |= static_cast<uint8_t>(1u << v);
  }
};
const RubricViewMasks kRubricViewMasks;

bool markedRubric(const Rubric* rubric, int32_t bits) {
  return (rubric->marks & bits) != 0 || rubric->markedSubRubricCount(bits) != 0;
}

}  // namespace

// ---- Rubric ----

void Rubric::invalidateViews() {
  if (!viewsInArena_) delete[] reinterpret_cast<char*>(views_);
  views_ = nullptr;
  viewsInArena_ = false;
  viewsBuilt_ = false;
}

void Rubric::buildViews() {
  static_assert(kRubricSelectors.size() == kStoredViews);
  invalidateViews();
  viewsBuilt_ = true;
  if (subRubrics_.empty()) return;
  subRubrics_.shrink_to_fit();

  std::array<int32_t, kStoredViews> counts{};
  for (const auto& sub : subRubrics_) {
    const uint8_t m = kRubricViewMasks.of[sub->flags];
    for (int v = 0; v < kStoredViews; ++v) counts[v] += (m >> v) & 1;
  }

  // The block: each view's count, then each view's offset from the start
  // of the block, then the positions. A view that holds every sub-rubric
  // (most do: the class bits of a loaded repertory put nearly every
  // sub-rubric in the views 2, 32, 64 and 128) stores no positions and has
  // the offset -1.
  const int32_t all = subRubricCount();
  int32_t total = 2 * kStoredViews;
  for (int v = 0; v < kStoredViews; ++v)
    if (counts[v] != all) total += counts[v];
  bool inArena = false;
  auto* block = reinterpret_cast<int32_t*>(
      modelarena::allocateBytes(static_cast<std::size_t>(total) * sizeof(int32_t), alignof(int32_t), inArena));
  std::array<int32_t, kStoredViews> fill{};
  total = 2 * kStoredViews;
  for (int v = 0; v < kStoredViews; ++v) {
    block[v] = counts[v];
    if (counts[v] == all) {
      block[kStoredViews + v] = fill[v] = -1;
    } else {
      block[kStoredViews + v] = fill[v] = total;
      total += counts[v];
    }
  }

  for (int32_t p = 0; p < all; ++p) {
    const uint8_t m = kRubricViewMasks.of[subRubrics_[static_cast<std::size_t>(p)]->flags];
    for (int v = 0; v < kStoredViews; ++v)
      if (fill[v] >= 0 && ((m >> v) & 1)) block[fill[v]++] = p;
  }
  views_ = block;
  viewsInArena_ = inArena;
}

std::pair<const int32_t*, int32_t> Rubric::storedView(int selector) {
  if (!viewsBuilt_) {
    // Built on first use, from the heap: an arena that is filling at the
    // time (another repertory's load) is not this rubric's.
    ArenaScope heap(nullptr);
    buildViews();
  }
  const int slot = rubricViewSlot(selector);
  if (slot < 0 || !views_) return {nullptr, 0};
  const int32_t offset = views_[kStoredViews + slot];
  return {offset < 0 ? nullptr : views_ + offset, views_[slot]};
}

int32_t Rubric::viewCount(int selector) {
  if (selector == 1) return subRubricCount();
  return storedView(selector).second;
}

SubRubric* Rubric::viewEntry(int32_t position, int selector) {
  if (selector == 1) return subRubric(position);
  auto [positions, count] = storedView(selector);
  if (position < 0 || position >= count) return nullptr;
  return subRubric(positions ? positions[position] : position);
}

int32_t Rubric::markedSubRubricCount(int32_t bits) const {
  int32_t n = 0;
  for (const auto& sub : subRubrics_)
    if ((sub->marks & bits) != 0) ++n;
  return n;
}

SubRubric* Rubric::markedSubRubric(int32_t n, int32_t bits) const {
  if (n < 0) return nullptr;
  for (const auto& sub : subRubrics_)
    if ((sub->marks & bits) != 0 && n-- == 0) return sub.get();
  return nullptr;
}

// ---- Chapter ----

void Chapter::freeViews() {
  if (!viewsInArena_) delete[] reinterpret_cast<char*>(views_);
  views_ = nullptr;
  viewsInArena_ = false;
  locationGroup_ = nullptr;
  locationCount_ = 0;
  locationOwner_.reset();
}

void Chapter::buildViews() {
  constexpr int kViews = static_cast<int>(kChapterSelectors.size());
  freeViews();
  const int32_t n = rubricCount();
  if (n > 0) {
    // For every class byte, one bit per chapter view it belongs to.
    static const std::array<uint8_t, 256> masks = [] {
      std::array<uint8_t, 256> m{};
      for (int f = 0; f < 256; ++f)
        for (int v = 0; v < kViews; ++v)
          if (inView(kChapterSelectors[v], static_cast<uint8_t>(f))) m[f] |= static_cast<uint8_t>(1u << v);
      return m;
    }();
    std::array<int32_t, kViews> counts{};
    for (const auto& r : rubrics_) {
      const uint8_t m = masks[r->flags];
      for (int v = 0; v < kViews; ++v) counts[v] += (m >> v) & 1;
    }
    int32_t total = kViews + 1;
    for (int v = 0; v < kViews; ++v) total += counts[v];
    bool inArena = false;
    auto* block = reinterpret_cast<int32_t*>(
        modelarena::allocateBytes(static_cast<std::size_t>(total) * sizeof(int32_t), alignof(int32_t), inArena));
    std::array<int32_t, kViews> fill{};
    total = kViews + 1;
    for (int v = 0; v < kViews; ++v) {
      block[v] = fill[v] = total;
      total += counts[v];
    }
    block[kViews] = total;
    for (int32_t p = 0; p < n; ++p) {
      const uint8_t m = masks[rubrics_[static_cast<std::size_t>(p)]->flags];
      for (int v = 0; v < kViews; ++v)
        if ((m >> v) & 1) block[fill[v]++] = p;
    }
    views_ = block;
    viewsInArena_ = inArena;
  }

  // The location list of the chapter group. A head chapter builds it over
  // itself and its continuation chapters; a continuation chapter shares the
  // head's finished list.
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

  std::size_t total = 0;
  int32_t last = self;
  for (const Chapter* c = this;;) {
    for (const auto& r : c->rubrics_)
      if (r->flags & kFlagLocation) ++total;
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
    for (const auto& r : c->rubrics_)
      if (r->flags & kFlagLocation) group[at++] = r.get();
    const int32_t next = self >= 0 ? nextContinuation(p) : -1;
    if (next < 0) break;
    p = next;
  }
  locationGroup_ = group;
  locationCount_ = static_cast<int32_t>(total);
}

int32_t Chapter::viewCount(int selector) const {
  if (selector == kFlagLocation) return locationGroupCount();
  const int slot = chapterViewSlot(selector);
  if (slot < 0 || !views_) return 0;
  return views_[slot + 1] - views_[slot];
}

Rubric* Chapter::viewEntry(int32_t position, int selector) const {
  if (position < 0) return nullptr;
  if (selector == kFlagLocation) {
    if (position >= locationCount_) return nullptr;
    return locationGroup_[position];
  }
  const int slot = chapterViewSlot(selector);
  if (slot < 0 || !views_) return nullptr;
  if (position >= views_[slot + 1] - views_[slot]) return nullptr;
  return rubric(views_[views_[slot] + position]);
}

int32_t Chapter::markedViewCount(int selector) const {
  int32_t n = 0;
  const int32_t size = viewCount(selector);
  for (int32_t i = 0; i < size; ++i)
    if (markedRubric(viewEntry(i, selector), selector)) ++n;
  return n;
}

Rubric* Chapter::markedViewRubric(int32_t n, int selector) const {
  if (n < 0) return nullptr;
  const int32_t size = viewCount(selector);
  for (int32_t i = 0; i < size; ++i) {
    Rubric* r = viewEntry(i, selector);
    if (markedRubric(r, selector) && n-- == 0) return r;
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

// ---- ChapterList ----

void ChapterList::buildGeneralModalities() {
  generalModalities.reset();
  generalModalityCount = 0;

  static const std::array<std::string, 2> kChapterNames = {cp1251::fromUtf8("УЛУЧШЕНИЯ И УХУДШЕНИЯ В ОБЩЕМ"),
                                                            cp1251::fromUtf8("МОДАЛЬНОСТИ В ОБЩЕМ")};
  std::vector<const Chapter*> sources;
  for (const std::string& name : kChapterNames) {
    const int32_t first = findChapter(name);
    if (first < 0) continue;
    sources.push_back(chapter(first));
    for (int32_t p = first + 1; p < chapterCount() && chapter(p)->continuation != 0; ++p) sources.push_back(chapter(p));
  }
  int32_t total = 0;
  for (const Chapter* c : sources) total += c->rubricCount();
  generalModalities = std::make_unique<Rubric*[]>(static_cast<std::size_t>(total));
  for (const Chapter* c : sources)
    for (int32_t i = 0; i < c->rubricCount(); ++i) generalModalities[generalModalityCount++] = c->rubric(i);
}

int32_t ChapterList::markedGeneralModalityCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < generalModalityCount; ++i)
    if (markedRubric(generalModalities[i], kFlagModality)) ++n;
  return n;
}

Rubric* ChapterList::markedGeneralModality(int32_t n) const {
  if (n < 0 || n >= generalModalityCount) return nullptr;
  for (int32_t i = 0; i < generalModalityCount; ++i) {
    Rubric* r = generalModalities[i];
    if (markedRubric(r, kFlagModality) && n-- == 0) return r;
  }
  return nullptr;
}
