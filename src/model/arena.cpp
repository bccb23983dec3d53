#include "model/arena.h"

#include <cstdlib>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include <unistd.h>

#include <sys/mman.h>

#include <utility>

namespace {

// Every live block of every arena, by its start address.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::uintptr_t, std::uintptr_t>& registry() {
  static auto* blocks = new std::map<std::uintptr_t, std::uintptr_t>();  // outlives every arena
  return *blocks;
}

thread_local ModelArena* currentArena = nullptr;

// Blocks come from the heap, so that a repertory loaded again in the same
// process (a rebuilt database, a test, a benchmark) takes the memory the
// last one gave back, as any other large buffer would, instead of fresh
// pages Linux must clear first. Where a block is fresh, its whole huge
// pages are asked for: a load touches most of a block at once, and one fault
// per 2 MiB instead of one per 4 KiB is a good part of its time.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uintptr_t pageSize() {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// The whole pages of a given size in [from, end).
std::pair<std::uintptr_t, std::uintptr_t> wholePages(const char* from, const char* end, std::uintptr_t page) {
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const std::uintptr_t stop = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  return {begin, stop > begin ? stop : begin};
}

// Gives back the whole pages in [from, end) of a block; they read as zeros
// if touched again.
void dropPages(char* from, char* end) {
  const auto [begin, stop] = wholePages(from, end, pageSize());
  if (begin < stop) ::madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_DONTNEED);
}

char* takeBlock(std::size_t size) {
  auto* block = static_cast<char*>(std::malloc(size));
  if (!block) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only the whole huge pages: Linux clears a huge page in full at its
  // first touch, so the parts around them stay in small pages.
  const auto [begin, stop] = wholePages(block, block + size, kHugePage);
  if (begin < stop) ::madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

ModelArena::~ModelArena() { release(); }

void* ModelArena::allocateInNewBlock(std::size_t bytes, std::size_t align) {
  std::size_t size = nextBlock_;
  while (size < bytes + align) size *= 2;
  char* block = takeBlock(size);
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().emplace(reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(block) + size);
  }
  blocks_.push_back({block, size, false, {}});
  // Later blocks are a quarter of what the arena holds: the count of
  // blocks still grows with the logarithm of the model, and a load whose
  // first block was sized from its file does not take twice that again for
  // the last few nodes.
  held_ += size;
  nextBlock_ = held_ / 4 < kMinBlock ? kMinBlock : held_ / 4;
  char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + (align - 1)) & ~(align - 1));
  cursor_ = p + bytes;
  end_ = block + size;
  return p;
}

void ModelArena::adopt(modelarena::ImageBuffer bytes, std::size_t size) {
  if (!bytes) return;
  if (size == 0) size = 1;
  blocks_.reserve(blocks_.size() + 1);
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().emplace(reinterpret_cast<std::uintptr_t>(bytes.get()), reinterpret_cast<std::uintptr_t>(bytes.get()) + size);
  }
  const modelarena::ImageDeleter release = bytes.get_deleter();
  blocks_.push_back({bytes.release(), size, true, release});
}

void ModelArena::trimTail() {
  if (cursor_ && !blocks_.empty() && !blocks_.back().adopted) dropPages(cursor_, end_);
}

void ModelArena::release() {
  if (blocks_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (const Block& b : blocks_) registry().erase(reinterpret_cast<std::uintptr_t>(b.begin));
  }
  for (const Block& b : blocks_) {
    if (b.adopted)
      b.release(b.begin);
    else
      std::free(b.begin);
  }
  std::vector<Block>().swap(blocks_);
  cursor_ = end_ = nullptr;
  nextBlock_ = kMinBlock;
  held_ = 0;
}

bool ModelArena::owns(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::lock_guard<std::mutex> lock(registryMutex());
  const auto& blocks = registry();
  auto it = blocks.upper_bound(at);
  if (it == blocks.begin()) return false;
  --it;
  return at < it->second;
}

ArenaScope::ArenaScope(ModelArena* arena) : previous_(currentArena) { currentArena = arena; }
ArenaScope::~ArenaScope() { currentArena = previous_; }
ModelArena* ArenaScope::current() { return currentArena; }

namespace modelarena {

void* allocateNode(std::size_t bytes) {
  // The node classes need no more than pointer alignment; sixteen would
  // leave eight bytes unused after most of them.
  if (currentArena) return currentArena->allocate(bytes, alignof(void*));
  return ::operator new(bytes);
}

void freeNode(void* p) noexcept {
  if (!p || ModelArena::owns(p)) return;
  ::operator delete(p);
}

void ImageDeleter::operator()(char* p) const noexcept {
  if (!p) return;
  if (fromBlock)
    std::free(p);
  else
    delete[] p;
}

ImageBuffer allocateImage(std::size_t bytes) {
  // Below a huge page a plain array serves as well.
  if (bytes < kHugePage) return ImageBuffer(new char[bytes ? bytes : 1], ImageDeleter{false});
  return ImageBuffer(takeBlock(bytes), ImageDeleter{true});
}

char* allocateBytes(std::size_t bytes, std::size_t align, bool& inArena) {
  inArena = currentArena != nullptr;
  if (inArena) return static_cast<char*>(currentArena->allocate(bytes, align));
  return new char[bytes];
}

}  // namespace modelarena
