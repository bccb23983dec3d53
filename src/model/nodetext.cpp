/*
 * Stores a text as its own exact-size copy, in the arena or on the heap, building the new block
 * before releasing the old.
 */
#include "model/nodetext.h"

#include <cstring>

#include "model/arena.h"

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
  // No spare room: 5 bytes plus 3 take a new block of 8.
  const std::size_t total = size_ + text.size();
  bool inArena = false;
  char* bytes = modelarena::allocateBytes(total, 1, inArena);
  if (size_) std::memcpy(bytes, data_, size_);
  std::memcpy(bytes + size_, text.data(), text.size());
  // Only after both copies, since text may view the old block.
  release();
  data_ = bytes;
  size_ = static_cast<uint32_t>(total);
  heap_ = !inArena;
  return *this;
}
