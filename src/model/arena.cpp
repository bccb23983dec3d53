#include "model/arena.h"

#include <cstdlib>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include <unistd.h>

#include <sys/mman.h>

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
std::size_t mappedTotal = 0;  // guarded by registryMutex

// Blocks are mapped on their own, in whole huge pages where the system
// offers them on request: a load touches most of a block at once, and one
// fault per 2 MiB instead of one per 4 KiB is a good part of its time.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The leak check looks for pointers in the heap but not in private
// mappings, so that sanitizer builds take the blocks from the heap: the
// heap arrays the nodes hold stay visible as reachable.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapBlocks = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool kHeapBlocks = true;
#else
constexpr bool kHeapBlocks = false;
#endif
#else
constexpr bool kHeapBlocks = false;
#endif

// Gives back the whole pages in [from, end) of a mapped block.
void dropPages(char* from, char* end) {
  if constexpr (kHeapBlocks) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const auto stop = reinterpret_cast<std::uintptr_t>(end);
  if (begin < stop) ::madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_DONTNEED);
}

char* mapBlock(std::size_t& size) {
  if constexpr (kHeapBlocks) {
    auto* block = static_cast<char*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    return block;
  }
  size = (size + kHugePage - 1) & ~(kHugePage - 1);
  // Map one huge page more than asked, so that the block can start on a
  // huge-page boundary, and give back what lies outside it.
  const std::size_t span = size + kHugePage;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > begin) ::munmap(p, aligned - begin);
  const std::uintptr_t tail = begin + span - (aligned + size);
  if (tail) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<char*>(aligned);
}

}  // namespace

ModelArena::~ModelArena() { release(); }

void* ModelArena::allocate(std::size_t bytes, std::size_t align) {
  auto* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1));
  if (!cursor_ || p > end_ || static_cast<std::size_t>(end_ - p) < bytes) {
    std::size_t size = nextBlock_;
    while (size < bytes + align) size *= 2;
    char* block = mapBlock(size);
    {
      std::lock_guard<std::mutex> lock(registryMutex());
      registry().emplace(reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(block) + size);
      if (!kHeapBlocks) mappedTotal += size;
    }
    blocks_.push_back({block, size, false, {}});
    // Later blocks are a quarter of what the arena holds: the count of
    // blocks still grows with the logarithm of the model, and a load whose
    // first block was sized from its file does not map twice that again for
    // the last few nodes.
    held_ += size;
    nextBlock_ = held_ / 4 < kMinBlock ? kMinBlock : held_ / 4;
    cursor_ = block;
    end_ = block + size;
    p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1));
  }
  cursor_ = p + bytes;
  return p;
}

void ModelArena::adopt(modelarena::ImageBuffer bytes, std::size_t size) {
  if (!bytes) return;
  if (size == 0) size = 1;
  blocks_.reserve(blocks_.size() + 1);
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().emplace(reinterpret_cast<std::uintptr_t>(bytes.get()), reinterpret_cast<std::uintptr_t>(bytes.get()) + size);
    if (!kHeapBlocks && bytes.get_deleter().mapped) mappedTotal += size;
  }
  const modelarena::ImageDeleter release = bytes.get_deleter();
  // The last huge page of a mapped image is only partly used.
  if (release.mapped > size) dropPages(bytes.get() + size, bytes.get() + release.mapped);
  blocks_.push_back({bytes.release(), size, true, release});
}

void ModelArena::trimTail() {
  if (cursor_ && !blocks_.empty() && !blocks_.back().adopted) dropPages(cursor_, end_);
}

void ModelArena::release() {
  if (blocks_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (const Block& b : blocks_) {
      registry().erase(reinterpret_cast<std::uintptr_t>(b.begin));
      if (!kHeapBlocks && (!b.adopted || b.release.mapped)) mappedTotal -= b.size;
    }
  }
  for (const Block& b : blocks_) {
    if (b.adopted)
      b.release(b.begin);
    else if (kHeapBlocks)
      std::free(b.begin);
    else
      ::munmap(b.begin, b.size);
  }
  std::vector<Block>().swap(blocks_);
  cursor_ = end_ = nullptr;
  nextBlock_ = kMinBlock;
  held_ = 0;
}

std::size_t ModelArena::mappedBytes() {
  std::lock_guard<std::mutex> lock(registryMutex());
  return mappedTotal;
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
  if (mapped == 0)
    delete[] p;
  else if (kHeapBlocks)
    std::free(p);
  else
    ::munmap(p, mapped);
}

ImageBuffer allocateImage(std::size_t bytes) {
  // Below a huge page the heap serves as well.
  if (bytes < kHugePage) return ImageBuffer(new char[bytes ? bytes : 1], ImageDeleter{0});
  std::size_t size = bytes;
  char* p = mapBlock(size);
  return ImageBuffer(p, ImageDeleter{size});
}

char* allocateBytes(std::size_t bytes, std::size_t align, bool& inArena) {
  inArena = currentArena != nullptr;
  if (inArena) return static_cast<char*>(currentArena->allocate(bytes, align));
  return new char[bytes];
}

}  // namespace modelarena
