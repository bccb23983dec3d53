// What the model classes share in reading their database records (for the
// model's sources only). The records, little-endian:
//
// File: int 0 (header word), int C, C chapters, int R, R remedy names.
// Chapter: byte continuation, string name, int N, N rubrics.
// Rubric: byte reference, byte flags, string text, remedy list, int S,
// S sub-rubrics. Sub-rubric: byte reference, byte flags, string text, remedy
// list. Remedy list: int E; when E is not 0, E ints (remedy indices), E bytes
// (grades) and a block (the source text).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "model/arena.h"
#include "model/recordstream.h"
#include "model/remedylist.h"
#include "model/rubric.h"
#include "model/selectors.h"
#include "model/subrubric.h"

class RemedyNames;

static_assert(alignof(RemedyList) <= alignof(void*) && alignof(SubRubric) <= alignof(void*) &&
                  alignof(Rubric) <= alignof(void*),
              "arena nodes are placed at pointer alignment");
static_assert(sizeof(SubRubric) % alignof(RemedyList) == 0, "a sub-rubric's list follows it in one arena piece");

namespace records {

// Smallest encodings, so that a count can be checked against the bytes left
// before anything is allocated for it.
constexpr int64_t kMinChapterBytes = 1 + 4 + 4;
constexpr int64_t kMinRubricBytes = 1 + 1 + 4 + 4 + 4;
constexpr int64_t kMinSubRubricBytes = 1 + 1 + 4 + 4;
constexpr int64_t kMinNameBytes = 4;
constexpr int64_t kEntryBytes = 4 + 1;

inline int32_t readCount(RecordStream* stream, int64_t minRecordBytes) {
  int32_t n = stream->readInt();
  stream->requireBytes(n, minRecordBytes);
  return n;
}

// A yes-or-no byte: every writer stores 0 or 1.
inline uint8_t checkSwitch(uint8_t value) {
  if (value > 1) throw StreamError("record stream: switch byte other than 0 or 1");
  return value;
}
inline uint8_t readSwitch(RecordStream* stream) { return checkSwitch(stream->readByte()); }

// The class byte of a rubric or sub-rubric: bits 1 and 2 always, the markup
// bits 4, 8 and 16 as the text says, nothing else.
inline uint8_t checkFlags(uint8_t flags) {
  constexpr uint8_t kBase = kFlagBase1 | kFlagBase2;
  constexpr uint8_t kAll = kBase | kFlagConcomitant | kFlagLocation | kFlagModality;
  if ((flags & kBase) != kBase || (flags & ~kAll) != 0) throw StreamError("record stream: class byte not made by the import");
  return flags;
}
inline uint8_t readFlags(RecordStream* stream) { return checkFlags(stream->readByte()); }

// An int record at p (little-endian, four bytes known to be there).
inline int32_t intAt(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}

// A cross-reference only points elsewhere: it carries no remedies.
inline void requireNoRemediesOnReference(uint8_t reference, const RemedyList& remedies) {
  if (reference && remedies.entryCount() != 0) throw StreamError("record stream: cross-reference with remedies");
}

// In a load, the n children of a chapter or rubric and their remedy lists
// come as two arrays of one piece of the arena, which frees them with its
// blocks; each is made, handed to `into` and read in turn (the chapter views
// walk the rubrics in this order).
template <class Node, class Owner, class Read>
void placeInArena(ModelArena& arena, int32_t n, Owner* owner, const RemedyNames* names,
                  std::vector<std::unique_ptr<Node>>& into, Read read) {
  const auto count = static_cast<std::size_t>(n);
  auto* nodes = static_cast<Node*>(arena.allocate(count * (sizeof(Node) + sizeof(RemedyList)), alignof(void*)));
  auto* lists = reinterpret_cast<RemedyList*>(nodes + count);
  for (std::size_t i = 0; i < count; ++i) {
    RemedyList* list;
    if constexpr (std::is_same_v<Node, Rubric>)
      list = ::new (static_cast<void*>(lists + i)) RemedyList(nodes + i, nullptr, names);
    else
      list = ::new (static_cast<void*>(lists + i)) RemedyList(owner, nodes + i, names);
    into.emplace_back(::new (static_cast<void*>(nodes + i)) Node(owner, std::unique_ptr<RemedyList>(list)));
    read(nodes[i]);
  }
}

}  // namespace records
