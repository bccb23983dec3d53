#include "model/rubric.h"

#include <array>
#include <new>

#include "model/arena.h"
#include "model/records.h"
#include "model/recordstream.h"
#include "model/remedynames.h"

using namespace records;

namespace {

// Selectors of the stored rubric views, in block order.
constexpr std::array<ViewSelector, 6> kRubricSelectors = {kViewMainSymptom, kViewLocation,      kViewModality,
                                                          kViewTruncated,   kViewHeringsTripod, kViewKeynote};

int rubricViewSlot(ViewSelector selector) {
  if (selector == kViewConcomitant) selector = kViewMainSymptom;  // the same members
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

}  // namespace

Rubric::Rubric(Chapter* ownerChapter) : owner(ownerChapter) {
  remedies = std::make_unique<RemedyList>(this, nullptr);
}

Rubric::~Rubric() { invalidateViews(); }

void* Rubric::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void Rubric::operator delete(void* p) noexcept { modelarena::freeNode(p); }

SubRubric* Rubric::subRubric(int32_t position) const {
  if (position < 0 || position >= subRubricCount()) return nullptr;
  return subRubrics_[static_cast<std::size_t>(position)];
}

int32_t Rubric::indexOfSubRubric(const SubRubric* sub) const {
  if (!sub) return -1;
  for (std::size_t i = 0; i < subRubrics_.size(); ++i)
    if (subRubrics_[i] == sub) return static_cast<int32_t>(i);
  return -1;
}

SubRubric* Rubric::newSubRubric() {
  // The list takes the name table of the rubric's own list, which is the
  // one the owner chain leads to. In an arena the two are one piece.
  if (ModelArena* arena = ArenaScope::current()) {
    auto* sub = static_cast<SubRubric*>(arena->allocate(sizeof(SubRubric) + sizeof(RemedyList), alignof(void*)));
    auto* list = ::new (static_cast<void*>(sub + 1)) RemedyList(this, nullptr, remedies->remedyNames);
    ::new (static_cast<void*>(sub)) SubRubric(this, std::unique_ptr<RemedyList>(list));
    list->ownerSubRubric = sub;
    subRubrics_.push_back(std::unique_ptr<SubRubric>(sub));
    invalidateViews();
    return sub;
  }
  auto list = std::make_unique<RemedyList>(this, nullptr, remedies->remedyNames);
  RemedyList* made = list.get();
  auto sub = std::make_unique<SubRubric>(this, std::move(list));
  SubRubric* added = sub.get();
  made->ownerSubRubric = added;
  subRubrics_.push_back(std::move(sub));
  invalidateViews();
  return added;
}

SubRubric* Rubric::addSubRubric(SubRubric* sub) {
  if (!sub) return newSubRubric();
  sub->owner = this;
  subRubrics_.push_back(std::unique_ptr<SubRubric>(sub));
  invalidateViews();
  return sub;
}

void Rubric::removeSubRubric(int32_t position) {
  if (position < 0 || position >= subRubricCount()) return;
  subRubrics_.erase(static_cast<std::size_t>(position));
  if (subRubrics_.empty()) subRubrics_.clear();
  invalidateViews();
}

void Rubric::clearRubric() {
  text.clear();
  reference = 0;
  remedies->clearEntries();
  flags = 0;
  marks = 0;
  subRubrics_.clear();
  invalidateViews();
}

void Rubric::absorbSingleSubRubric() {
  if (remedies->entryCount() != 0 || subRubricCount() != 1) return;
  SubRubric* single = subRubrics_.front();
  remedies = std::move(single->remedies);
  remedies->ownerRubric = this;
  remedies->ownerSubRubric = nullptr;
  text += single->text;
  single->remedies = std::make_unique<RemedyList>(nullptr, single);
  removeSubRubric(0);
}

// ---- views ----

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
  for (const SubRubric* sub : subRubrics_) {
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

std::pair<const int32_t*, int32_t> Rubric::storedView(ViewSelector selector) {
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

int32_t Rubric::viewCount(ViewSelector selector) {
  if (selector == kViewAll) return subRubricCount();
  return storedView(selector).second;
}

SubRubric* Rubric::viewEntry(int32_t position, ViewSelector selector) {
  if (selector == kViewAll) return subRubric(position);
  auto [positions, count] = storedView(selector);
  if (position < 0 || position >= count) return nullptr;
  return subRubric(positions ? positions[position] : position);
}

int32_t Rubric::markedSubRubricCount(int32_t bits) const {
  int32_t n = 0;
  for (const SubRubric* sub : subRubrics_)
    if ((sub->marks & bits) != 0) ++n;
  return n;
}

SubRubric* Rubric::markedSubRubric(int32_t n, int32_t bits) const {
  if (n < 0) return nullptr;
  for (SubRubric* sub : subRubrics_)
    if ((sub->marks & bits) != 0 && n-- == 0) return sub;
  return nullptr;
}

// ---- records ----

void Rubric::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  clearRubric();
  RecordCursor in(*stream);
  EntryScan scan;
  readRecord(in, scan);
  scan.handBack(*stream);
  in.handBack(*stream);
}

void Rubric::readRecord(RecordCursor& outer, EntryScan& scan) {
  // The cursor is read through a copy, which the compiler keeps in a
  // register; it goes back at the end.
  RecordCursor in = outer;
  reference = checkSwitch(in.byte());
  flags = checkFlags(in.byte());
  text.refer(in.text());
  readRemedies(*remedies, in, scan);
  requireNoRemediesOnReference(reference, remedies->entryCount());
  const int32_t n = in.count(kMinSubRubricBytes);
  if (reference && n != 0) throw StreamError("record stream: cross-reference with sub-rubrics");
  // The list was cleared above, and its views are built once it is full.
  if (ModelArena* arena = ArenaScope::current(); arena && n > 0) {
    // The sub-rubrics, their lists and the array of the pointers to them
    // as three arrays of one piece of the arena (which frees them with its
    // blocks). Each is made and read in turn, with a copy of the scan: the
    // loop calls nothing, so the compiler keeps the scan in registers (no
    // register of the kind it uses survives a call). The list takes the
    // sub-rubrics once all are read; one whose read fails holds nothing of
    // its own (its texts and entries lie in the file image), so dropping it
    // loses nothing.
    const auto count = static_cast<std::size_t>(n);
    auto* subs = static_cast<SubRubric*>(
        arena->allocate(count * (sizeof(SubRubric) + sizeof(RemedyList) + sizeof(SubRubric*)), alignof(void*)));
    auto* lists = reinterpret_cast<RemedyList*>(subs + count);
    auto* items = reinterpret_cast<SubRubric**>(lists + count);
    // Each record is read whole before its nodes are made, so that every
    // field is stored once.
    const RemedyNames* const names = remedies->remedyNames;
    EntryScan local = scan;
    for (std::size_t i = 0; i < count; ++i) {
      const SubRubricRecord r = readSubRubricRecord(in, local);
      auto* list = ::new (static_cast<void*>(lists + i))
          RemedyList(this, subs + i, names, r.remedies.entries, r.remedies.count, r.sourceView());
      items[i] = ::new (static_cast<void*>(subs + i))
          SubRubric(this, std::unique_ptr<RemedyList>(list), r.textView(), r.reference, r.flags);
    }
    scan = local;
    subRubrics_.adoptArenaArray(items, count);
  } else {
    subRubrics_.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      auto sub = std::make_unique<SubRubric>(this);
      SubRubric& read = *sub;
      subRubrics_.push_back(std::move(sub));
      readSubRubric(read, in, scan);
    }
  }
  // The views over the sub-rubrics are built when the rubric is first
  // shown: most rubrics of a session never are.
  outer = in;
}

void Rubric::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeByte(reference ? 1 : 0);
  stream->writeByte(flags);
  stream->writeString(text);
  remedies->saveToStream(stream);
  stream->writeInt(subRubricCount());
  for (const SubRubric* sub : subRubrics_) sub->saveToStream(stream);
}
