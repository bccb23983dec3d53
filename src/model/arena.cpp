#include "model/arena.h"

#include <cstdlib>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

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

}  // namespace

ModelArena::~ModelArena() { release(); }

void* ModelArena::allocate(std::size_t bytes, std::size_t align) {
  auto* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1));
  if (!cursor_ || p > end_ || static_cast<std::size_t>(end_ - p) < bytes) {
    std::size_t size = nextBlock_;
    while (size < bytes + align) size *= 2;
    auto* block = static_cast<char*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    {
      std::lock_guard<std::mutex> lock(registryMutex());
      registry().emplace(reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(block) + size);
    }
    blocks_.push_back({block, size, false});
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

void ModelArena::adopt(std::unique_ptr<char[]> bytes, std::size_t size) {
  if (!bytes) return;
  if (size == 0) size = 1;
  blocks_.reserve(blocks_.size() + 1);
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().emplace(reinterpret_cast<std::uintptr_t>(bytes.get()), reinterpret_cast<std::uintptr_t>(bytes.get()) + size);
  }
  blocks_.push_back({bytes.release(), size, true});
}

void ModelArena::release() {
  if (blocks_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (const Block& b : blocks_) registry().erase(reinterpret_cast<std::uintptr_t>(b.begin));
  }
  for (const Block& b : blocks_) {
    if (b.adopted)
      delete[] b.begin;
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

char* allocateBytes(std::size_t bytes, std::size_t align, bool& inArena) {
  inArena = currentArena != nullptr;
  if (inArena) return static_cast<char*>(currentArena->allocate(bytes, align));
  return new char[bytes];
}

}  // namespace modelarena
