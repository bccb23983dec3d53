// The repertory tree: remedy-name table, remedy lists, rubrics, sub-rubrics,
// chapters and the data root. Views and chapter groups are in views.cpp, the
// database records in database.cpp.
#include "model/repertory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/arena.h"
#include "text/cp1251.h"
#include "text/textfile.h"

static_assert(alignof(RemedyList) <= alignof(void*) && alignof(SubRubric) <= alignof(void*) &&
                  alignof(Rubric) <= alignof(void*) && alignof(Chapter) <= alignof(void*),
              "arena nodes are placed at pointer alignment");
static_assert(sizeof(SubRubric) % alignof(RemedyList) == 0, "a sub-rubric's list follows it in one arena piece");

// ---- NodeText ----

NodeText& NodeText::assign(std::string_view text) {
  if (text.empty()) {
    release();
    return *this;
  }
  bool inArena = false;
  char* bytes = modelarena::allocateBytes(text.size(), 1, inArena);
  std::memcpy(bytes, text.data(), text.size());  // text may be this one's own bytes
  release();
  data_ = bytes;
  size_ = static_cast<uint32_t>(text.size());
  heap_ = !inArena;
  return *this;
}

NodeText& NodeText::append(std::string_view text) {
  if (text.empty()) return *this;
  const std::size_t total = size_ + text.size();
  bool inArena = false;
  char* bytes = modelarena::allocateBytes(total, 1, inArena);
  if (size_) std::memcpy(bytes, data_, size_);
  std::memcpy(bytes + size_, text.data(), text.size());
  release();
  data_ = bytes;
  size_ = static_cast<uint32_t>(total);
  heap_ = !inArena;
  return *this;
}

// ---- RemedyNames ----

const std::string& RemedyNames::at(int32_t position) const {
  static const std::string empty;
  if (position < 0 || position >= count()) return empty;
  return names_[static_cast<std::size_t>(position)];
}

int32_t RemedyNames::add(std::string name) {
  const int32_t position = count();
  // try_emplace keeps the earlier position of an equal name, so the index
  // always answers with the first match.
  firstByLower_.try_emplace(cp1251::toLower(name), position);
  names_.push_back(std::move(name));
  return position;
}

int32_t RemedyNames::indexOf(std::string_view name) const {
  auto it = firstByLower_.find(cp1251::toLower(name));
  return it == firstByLower_.end() ? -1 : it->second;
}

void RemedyNames::clear() {
  std::vector<std::string>().swap(names_);
  std::unordered_map<std::string, int32_t>().swap(firstByLower_);
}

std::vector<std::string> RemedyNames::sortedNames() const {
  std::vector<std::string> sorted = names_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return cp1251::compareIgnoreCase(a, b) < 0;
  });
  return sorted;
}

// ---- RemedyList ----

RemedyList::RemedyList(Rubric* rubric, SubRubric* subRubric)
    : ownerRubric(rubric), ownerSubRubric(subRubric) {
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
  const int32_t count = count_;
  if (capacity == 0) {
    freeEntries();
    return;
  }
  bool inArena = false;
  char* block = modelarena::allocateBytes(static_cast<std::size_t>(capacity) * 5, alignof(int32_t), inArena);
  if (count > 0) {
    std::memcpy(block, entries_, static_cast<std::size_t>(count) * 4);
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
    entries.block = new char[5 * most];
  }
  return entries;
}

void RemedyList::takeEntries(NewEntries& entries, std::string_view source, bool sourceKept) {
  freeSource();
  freeEntries();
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
      std::memcpy(text, source.data(), source.size());
      text[source.size()] = '\0';
      source_ = text;
      sourceLength_ = static_cast<int32_t>(source.size());
      sourceInArena_ = true;
    } else {
      setSourceText(source);
    }
  }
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
  source_ = text.release();
  sourceLength_ = length;
}

// ---- SubRubric ----

SubRubric::SubRubric(Rubric* ownerRubric) : owner(ownerRubric) {
  remedies = std::make_unique<RemedyList>(nullptr, this);
}

SubRubric::~SubRubric() = default;

void* SubRubric::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void SubRubric::operator delete(void* p) noexcept { modelarena::freeNode(p); }

// ---- Rubric ----

Rubric::Rubric(Chapter* ownerChapter) : owner(ownerChapter) {
  remedies = std::make_unique<RemedyList>(this, nullptr);
}

Rubric::~Rubric() { invalidateViews(); }

void* Rubric::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void Rubric::operator delete(void* p) noexcept { modelarena::freeNode(p); }

SubRubric* Rubric::subRubric(int32_t position) const {
  if (position < 0 || position >= subRubricCount()) return nullptr;
  return subRubrics_[static_cast<std::size_t>(position)].get();
}

int32_t Rubric::indexOfSubRubric(const SubRubric* sub) const {
  if (!sub) return -1;
  for (std::size_t i = 0; i < subRubrics_.size(); ++i)
    if (subRubrics_[i].get() == sub) return static_cast<int32_t>(i);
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
    subRubrics_.emplace_back(sub);
    invalidateViews();
    return sub;
  }
  auto list = std::make_unique<RemedyList>(this, nullptr, remedies->remedyNames);
  RemedyList* made = list.get();
  subRubrics_.push_back(std::make_unique<SubRubric>(this, std::move(list)));
  made->ownerSubRubric = subRubrics_.back().get();
  invalidateViews();
  return subRubrics_.back().get();
}

SubRubric* Rubric::addSubRubric(SubRubric* sub) {
  if (!sub) return newSubRubric();
  sub->owner = this;
  subRubrics_.emplace_back(sub);
  invalidateViews();
  return sub;
}

void Rubric::removeSubRubric(int32_t position) {
  if (position < 0 || position >= subRubricCount()) return;
  subRubrics_.erase(subRubrics_.begin() + position);
  if (subRubrics_.empty()) std::vector<std::unique_ptr<SubRubric>>().swap(subRubrics_);
  invalidateViews();
}

void Rubric::clearRubric() {
  text.clear();
  reference = 0;
  remedies->clearEntries();
  flags = 0;
  marks = 0;
  std::vector<std::unique_ptr<SubRubric>>().swap(subRubrics_);
  invalidateViews();
}

void Rubric::absorbSingleSubRubric() {
  if (remedies->entryCount() != 0 || subRubricCount() != 1) return;
  SubRubric* single = subRubrics_.front().get();
  remedies = std::move(single->remedies);
  remedies->ownerRubric = this;
  remedies->ownerSubRubric = nullptr;
  text += single->text;
  single->remedies = std::make_unique<RemedyList>(nullptr, single);
  removeSubRubric(0);
}

// ---- Chapter ----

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

// ---- ChapterList ----

ChapterList::ChapterList(Repertory* ownerRoot) : owner(ownerRoot) {}

ChapterList::~ChapterList() = default;

Chapter* ChapterList::chapter(int32_t position) const {
  if (position < 0 || position >= chapterCount()) return nullptr;
  return chapters_[static_cast<std::size_t>(position)].get();
}

int32_t ChapterList::indexOfChapter(const Chapter* c) const {
  if (!c) return -1;
  const int32_t hint = c->listPosition_;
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
  c->owner = this;
  chapters_.emplace_back(c);
  c->listPosition_ = chapterCount() - 1;
  return c;
}

void ChapterList::clearChapters() {
  std::vector<std::unique_ptr<Chapter>>().swap(chapters_);
  generalModalities.reset();
  generalModalityCount = 0;
}

int32_t ChapterList::findChapter(std::string_view chapterName) const {
  for (std::size_t i = 0; i < chapters_.size(); ++i)
    if (chapters_[i]->name == chapterName) return static_cast<int32_t>(i);
  return -1;
}

// ---- Repertory ----

Repertory::Repertory() : arena_(std::make_unique<ModelArena>()) {
  chapters = std::make_unique<ChapterList>(this);
  remedyNames = std::make_unique<RemedyNames>();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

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

void Repertory::clearModel() {
  chapters->clearChapters();
  remedyNames->clear();
  arena_->release();
}

void Repertory::clearMark(Rubric* rubric, SubRubric* sub, int32_t bits) {
  if (sub)
    sub->marks &= ~bits;
  else if (rubric)
    rubric->marks &= ~bits;
}
