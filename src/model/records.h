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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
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

// A walk over the records of a buffer in place: `p` is where the next one
// starts, `end` where the data ends. Every read is checked against `end`
// (StreamError rather than a read past it). A reader copies the cursor of
// its caller and hands it back when done, so that the position stays in a
// register while the records of a rubric are read.
struct RecordCursor {
  const char* p;
  const char* end;

  explicit RecordCursor(const RecordStream& stream) : p(stream.cursor()), end(stream.limit()) {}
  void handBack(RecordStream& stream) const { stream.moveTo(p); }

  uint8_t byte() {
    if (p == end) RecordStream::pastEnd();
    return static_cast<uint8_t>(*p++);
  }
  int32_t int32() {
    if (end - p < 4) RecordStream::pastEnd();
    const int32_t v = intAt(p);
    p += 4;
    return v;
  }
  // A string or block record in place: an int length, then the bytes; a
  // length below 1 is no bytes.
  std::string_view text() {
    const int32_t n = int32();
    if (n <= 0) return {};
    if (end - p < n) RecordStream::pastEnd();
    const char* at = p;
    p += n;
    return {at, static_cast<std::size_t>(n)};
  }
  // A count of records of at least minRecordBytes each, refused when
  // negative or when that many cannot fit what is left.
  int32_t count(int64_t minRecordBytes) {
    const int32_t n = int32();
    if (n < 0 || int64_t{n} * minRecordBytes > end - p) RecordStream::refuseCount(n);
    return n;
  }
};

// The remedy entries of the lists read so far, checked as they are read:
// the largest remedy index (taken as an unsigned number, so that a negative
// index is larger than any table; the name table follows the chapters, so
// the range is checked once it has been read) and whether a grade lies
// outside 1 to 4.
//
// A list's entries are taken eight at a time, the lanes past its end
// masked, with no branch that depends on the count: most lists hold one to
// eight entries, and a loop over each would be mispredicted at its end for
// nearly every list, a third of the whole load. The eight lanes read 32
// bytes of indices and 8 of grades from where a block starts, so this is
// done only where the data goes on that far; elsewhere (the last bytes of
// a buffer, a machine of the other byte order) the entries are taken one
// by one.
class EntryScan {
 public:
  // n (at least 1) entries at `entries`: n indices of four bytes, then n
  // grades; `end` is where the data ends.
  [[gnu::always_inline]] void add(const char* entries, std::size_t n, const char* end) {
    any_ = true;
    if constexpr (std::endian::native == std::endian::little) {
      if (static_cast<std::size_t>(end - entries) >= 5 * n + 32) {
        const char* grades = entries + 4 * n;
        for (std::size_t i = 0; i < n; i += 8) addEight(entries + 4 * i, grades + i, n - i);
        return;
      }
    }
    addOneByOne(entries, n);
  }

  bool anyEntries() const { return any_; }
  bool badGrade() const {
    uint64_t lanes;
    std::memcpy(&lanes, &bad_, sizeof lanes);
    return lanes != 0 || badOne_ != 0;
  }
  uint32_t largestIndex() const {
    uint32_t most = mostOne_;
    for (int k = 0; k < 4; ++k) {
      most = std::max(most, static_cast<uint32_t>(low_[k]) ^ kTop);
      most = std::max(most, static_cast<uint32_t>(high_[k]) ^ kTop);
    }
    return most;
  }
  // Adds what was found to the stream's figures; a grade outside 1 to 4
  // is a StreamError.
  void handBack(RecordStream& stream) const {
    if (!any_) return;
    if (badGrade()) throw StreamError("record stream: grade outside 1 to 4");
    stream.remedyIndexMax = std::max(stream.remedyIndexMax, largestIndex());
    stream.anyRemedyIndex = true;
  }

 private:
  // Four indices a lane each, with the top bit flipped: a signed compare
  // (which every SIMD unit has) then orders them as unsigned numbers, and a
  // masked lane, 0 flipped, is the least of all.
  using Lanes = int32_t __attribute__((vector_size(16)));
  using UnsignedLanes = uint32_t __attribute__((vector_size(16)));
  using ByteLanes = int8_t __attribute__((vector_size(8)));
  using UnsignedByteLanes = uint8_t __attribute__((vector_size(8)));
  static constexpr uint32_t kTop = 0x80000000u;

  static Lanes flipped(const char* indices, Lanes keep) {
    UnsignedLanes v;
    std::memcpy(&v, indices, sizeof v);
    return reinterpret_cast<Lanes>((v & reinterpret_cast<UnsignedLanes>(keep)) ^ kTop);
  }
  static Lanes larger(Lanes a, Lanes b) {
    const Lanes greater = a > b;
    return (a & greater) | (b & ~greater);
  }
  [[gnu::always_inline]] void addEight(const char* indices, const char* grades, std::size_t left) {
    const Lanes lane = {0, 1, 2, 3};
    const ByteLanes byteLane = {0, 1, 2, 3, 4, 5, 6, 7};
    const int32_t count = left < 8 ? static_cast<int32_t>(left) : 8;
    const Lanes counts = Lanes{} + count;
    low_ = larger(low_, flipped(indices, lane < counts));
    high_ = larger(high_, flipped(indices + 16, lane + 4 < counts));
    // A grade g is good when g - 1 is 0 to 3.
    UnsignedByteLanes g;
    std::memcpy(&g, grades, sizeof g);
    const auto keep = reinterpret_cast<UnsignedByteLanes>(byteLane < ByteLanes{} + static_cast<int8_t>(count));
    bad_ |= keep & (g - 1) & 0xFC;
  }
  void addOneByOne(const char* entries, std::size_t n) {
    const auto* grades = reinterpret_cast<const unsigned char*>(entries) + 4 * n;
    for (std::size_t i = 0; i < n; ++i) {
      mostOne_ = std::max(mostOne_, static_cast<uint32_t>(intAt(entries + 4 * i)));
      badOne_ |= (grades[i] - 1u) & ~3u;
    }
  }

  Lanes low_ = Lanes{} + static_cast<int32_t>(kTop);
  Lanes high_ = low_;
  UnsignedByteLanes bad_{};
  uint32_t mostOne_ = 0;
  unsigned badOne_ = 0;
  bool any_ = false;
};

// A remedy list's record: the entries and the source text stay in the
// buffer, which the root keeps for as long as the model.
[[gnu::always_inline]] inline void readRemedies(RemedyList& list, RecordCursor& in, EntryScan& scan) {
  const int32_t n = in.count(kEntryBytes);
  if (n == 0) {
    list.referRecords(nullptr, 0, {});
    return;
  }
  const char* entries = in.p;
  in.p += int64_t{n} * kEntryBytes;
  scan.add(entries, static_cast<std::size_t>(n), in.end);
  list.referRecords(entries, n, in.text());
}

// A cross-reference only points elsewhere: it carries no remedies.
inline void requireNoRemediesOnReference(uint8_t reference, const RemedyList& remedies) {
  if (reference && remedies.entryCount() != 0) throw StreamError("record stream: cross-reference with remedies");
}

// A sub-rubric's record, into a sub-rubric that is still empty.
[[gnu::always_inline]] inline void readSubRubric(SubRubric& sub, RecordCursor& in, EntryScan& scan) {
  sub.reference = checkSwitch(in.byte());
  sub.flags = checkFlags(in.byte());
  sub.text.refer(in.text());
  readRemedies(*sub.remedies, in, scan);
  requireNoRemediesOnReference(sub.reference, *sub.remedies);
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
