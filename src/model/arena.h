// Bulk storage for a loaded or imported repertory: its nodes, remedy lists
// and source texts are carved out of a few large blocks owned by the data
// root, instead of one heap allocation each, and the blocks go back to the
// heap together when the model is cleared.
//
// The node classes route their operator new here while an ArenaScope is
// active on the thread, and their operator delete leaves memory inside a
// live arena alone (the arena frees it with its blocks). A node made outside
// a scope comes from the heap as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace modelarena {
// Large byte arrays (a file image), taken like the arena's blocks, in whole
// huge pages where Linux offers them; small ones are plain arrays. The
// deleter knows which.
struct ImageDeleter {
  bool fromBlock = false;  // true: a block (std::free); false: new[]
  void operator()(char* p) const noexcept;
};
using ImageBuffer = std::unique_ptr<char[], ImageDeleter>;
ImageBuffer allocateImage(std::size_t bytes);
// The whole file read into `image` (`size` bytes), all of one version of it
// even when another program rewrites it meanwhile (fileimage.cpp). False,
// with errno set, when the file cannot be opened; a read that fails throws
// textfile::FileError.
bool readFileImage(const std::string& path, ImageBuffer& image, std::size_t& size);
}  // namespace modelarena

class ModelArena {
 public:
  ModelArena() = default;
  ~ModelArena();
  ModelArena(const ModelArena&) = delete;
  ModelArena& operator=(const ModelArena&) = delete;

  void* allocate(std::size_t bytes, std::size_t align = alignof(std::max_align_t)) {
    // Most requests fit the current block.
    char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1));
    if (cursor_ && p <= end_ && static_cast<std::size_t>(end_ - p) >= bytes) {
      cursor_ = p + bytes;
      return p;
    }
    return allocateInNewBlock(bytes, align);
  }
  // Takes over a byte array as one more block, without allocating from it:
  // bytes the model refers to in place.
  void adopt(modelarena::ImageBuffer bytes, std::size_t size);
  // Gives the pages of the current block that nothing has used yet back to
  // Linux (a load that is done); later allocations take them again.
  void trimTail();
  // Size of the next block to take from the heap (a load knows its file's
  // size); later blocks grow from there.
  void expect(std::size_t bytes) { nextBlock_ = bytes < kMinBlock ? kMinBlock : bytes; }
  // Gives every block back. Nothing allocated from the arena may be used
  // after this.
  void release();
  bool empty() const { return blocks_.empty(); }

  // Whether p lies in a block of any live arena.
  static bool owns(const void* p);

 private:
  void* allocateInNewBlock(std::size_t bytes, std::size_t align);
  static constexpr std::size_t kMinBlock = std::size_t{1} << 20;
  struct Block {
    char* begin;
    std::size_t size;
    bool adopted;
    modelarena::ImageDeleter release;  // of an adopted block
  };
  std::vector<Block> blocks_;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::size_t nextBlock_ = kMinBlock;
  std::size_t held_ = 0;  // bytes in all blocks
};

// Routes node allocations of this thread to an arena for its lifetime.
class ArenaScope {
 public:
  explicit ArenaScope(ModelArena* arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;
  static ModelArena* current();

 private:
  ModelArena* previous_;
};

namespace modelarena {
// Node storage: from the current scope's arena, else from the heap.
void* allocateNode(std::size_t bytes);
void freeNode(void* p) noexcept;
// Bytes for a remedy list or a text: from the current scope's arena (inArena
// set), else from the heap (to be freed with delete[] of char).
char* allocateBytes(std::size_t bytes, std::size_t align, bool& inArena);
}  // namespace modelarena
