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
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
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
static_assert(sizeof(RemedyList) % alignof(SubRubric*) == 0, "the pointers to the sub-rubrics follow their lists");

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
// A list's entries are taken eight at a time, the lanes of the last block
// past the list's end masked. Most lists hold one to eight entries, so
// most take one block and no branch that depends on their count (a loop
// over each entry is mispredicted at its end for nearly every list, and
// was a third of the whole load). The indices are compared as 16-bit
// numbers, for which every SIMD unit has a maximum (SSE2 has none for 32
// bits); an index outside 0 to 32767 (a name table that large, or a
// damaged file) is only noted, and the root then finds the largest index
// in the loaded lists themselves (Repertory::loadFromStream), so that no
// list pays a branch for it. A block reads 32
// bytes of indices and 8 of grades from where it starts, so all this is
// done only where the data goes on that far past the list; elsewhere (the
// last bytes of a buffer, a machine of the other byte order) the entries
// are taken one by one.
class EntryScan {
 public:
  // n (at least 1) entries at `entries`: n indices of four bytes, then n
  // grades; `end` is where the data ends.
  [[gnu::always_inline]] void add(const char* entries, std::size_t n, const char* end) {
    any_ = true;
    if constexpr (std::endian::native == std::endian::little) {
      if (static_cast<std::size_t>(end - entries) >= 5 * n + 32) {
        const char* grades = entries + 4 * n;
        std::size_t i = 0;
        for (; n - i > 8; i += 8) seen_ |= addBlock(entries + 4 * i, grades + i, kKeep[8]);
        seen_ |= addBlock(entries + 4 * i, grades + i, kKeep[n - i]);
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
  // Whether a list taken in blocks held an index outside 0 to 32767: the
  // largest index is then not known here (largestIndex is only a lower
  // bound), and the root, which knows the size of the name table, finds it.
  bool anyWideIndex() const { return anyBits(seen_ & 0xFFFF8000u); }
  uint32_t largestIndex() const {
    uint32_t most = mostOne_;
    for (int k = 0; k < 8; ++k) most = std::max(most, static_cast<uint32_t>(std::max<int16_t>(most_[k], 0)));
    return most;
  }
  // Adds what was found to the stream's figures; a grade outside 1 to 4
  // is a StreamError.
  void handBack(RecordStream& stream) const {
    if (!any_) return;
    if (badGrade()) throw StreamError("record stream: grade outside 1 to 4");
    stream.remedyIndexMax = std::max(stream.remedyIndexMax, largestIndex());
    stream.anyRemedyIndex = true;
    if (anyWideIndex()) stream.anyWideRemedyIndex = true;
  }

 private:
  using Words = uint32_t __attribute__((vector_size(16)));
  using Halves = int16_t __attribute__((vector_size(16)));
  using Bytes = uint8_t __attribute__((vector_size(8)));
  // Masks of the lanes in use for each count of entries 0 to 8 in a block:
  // the indices, then the grades (only the bits that must be 0 in g - 1).
  struct alignas(16) Keep {
    uint32_t low[4], high[4];
    uint8_t grades[8];
  };
  static constexpr auto kKeep = [] {
    std::array<Keep, 9> keep{};
    for (int count = 0; count <= 8; ++count)
      for (int lane = 0; lane < 8; ++lane) {
        const bool used = lane < count;
        (lane < 4 ? keep[count].low[lane] : keep[count].high[lane - 4]) = used ? ~0u : 0u;
        keep[count].grades[lane] = used ? 0xFC : 0;
      }
    return keep;
  }();

  static bool anyBits(Words v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }
  static Halves larger(Halves a, Halves b) { return a > b ? a : b; }

  // Eight entries, the lanes `keep` leaves out of them masked; gives the
  // indices taken, or-ed together. A 16-bit half of an index that is not in
  // 0 to 32767 may come into the maximum, but cannot raise it past that
  // index, which the caller then takes one by one.
  [[gnu::always_inline]] Words addBlock(const char* indices, const char* grades, const Keep& keep) {
    Words low, high, keepLow, keepHigh;
    std::memcpy(&low, indices, sizeof low);
    std::memcpy(&high, indices + 16, sizeof high);
    std::memcpy(&keepLow, keep.low, sizeof keepLow);
    std::memcpy(&keepHigh, keep.high, sizeof keepHigh);
    low &= keepLow;
    high &= keepHigh;
    most_ = larger(most_, larger(reinterpret_cast<Halves>(low), reinterpret_cast<Halves>(high)));
    // A grade g is good when g - 1 is 0 to 3.
    Bytes g, keepGrades;
    std::memcpy(&g, grades, sizeof g);
    std::memcpy(&keepGrades, keep.grades, sizeof keepGrades);
    bad_ |= (g - 1) & keepGrades;
    return low | high;
  }
  void addOneByOne(const char* entries, std::size_t n) {
    const auto* grades = reinterpret_cast<const unsigned char*>(entries) + 4 * n;
    for (std::size_t i = 0; i < n; ++i) {
      mostOne_ = std::max(mostOne_, static_cast<uint32_t>(intAt(entries + 4 * i)));
      badOne_ |= (grades[i] - 1u) & ~3u;
    }
  }

  Halves most_{};
  Words seen_{};  // the indices taken in blocks, or-ed together
  Bytes bad_{};
  uint32_t mostOne_ = 0;
  unsigned badOne_ = 0;
  bool any_ = false;
};

// A remedy list's record read in place: its entries and source text stay
// in the buffer, which the root keeps for as long as the model. (Plain
// fields, each set on every path, so that the compiler keeps them in
// registers.)
struct RemedyRecords {
  const char* entries;  // count indices, then count grades
  const char* source;
  int32_t count;
  int32_t sourceLength;
};
[[gnu::always_inline]] inline RemedyRecords readRemedyRecords(RecordCursor& in, EntryScan& scan) {
  RemedyRecords r;
  r.count = in.count(kEntryBytes);
  r.entries = in.p;
  if (r.count == 0) {
    r.source = nullptr;
    r.sourceLength = 0;
    return r;
  }
  in.p += int64_t{r.count} * kEntryBytes;
  scan.add(r.entries, static_cast<std::size_t>(r.count), in.end);
  const std::string_view source = in.text();
  r.source = source.data();
  r.sourceLength = static_cast<int32_t>(source.size());
  return r;
}

// A remedy list's record, into a list that is still empty.
[[gnu::always_inline]] inline void readRemedies(RemedyList& list, RecordCursor& in, EntryScan& scan) {
  const RemedyRecords r = readRemedyRecords(in, scan);
  list.referRecords(r.entries, r.count, {r.source, static_cast<std::size_t>(r.sourceLength)});
}

[[noreturn]] void refuseRemediesOnReference();
// A cross-reference only points elsewhere: it carries no remedies.
inline void requireNoRemediesOnReference(uint8_t reference, int32_t entries) {
  if (reference && entries != 0) refuseRemediesOnReference();
}

// A sub-rubric's record read in place, checked: the reference switch, the
// class byte, the text and the remedy list.
struct SubRubricRecord {
  const char* text;
  int32_t textLength;
  uint8_t reference;
  uint8_t flags;
  RemedyRecords remedies;
  std::string_view textView() const { return {text, static_cast<std::size_t>(textLength)}; }
  std::string_view sourceView() const { return {remedies.source, static_cast<std::size_t>(remedies.sourceLength)}; }
};
[[gnu::always_inline]] inline SubRubricRecord readSubRubricRecord(RecordCursor& in, EntryScan& scan) {
  SubRubricRecord r;
  // The two bytes and the text's length together.
  if (in.end - in.p < 6) RecordStream::pastEnd();
  r.reference = checkSwitch(static_cast<uint8_t>(in.p[0]));
  r.flags = checkFlags(static_cast<uint8_t>(in.p[1]));
  const int32_t length = intAt(in.p + 2);
  in.p += 6;
  r.text = in.p;
  r.textLength = 0;
  if (length > 0) {
    if (in.end - in.p < length) RecordStream::pastEnd();
    r.textLength = length;
    in.p += length;
  }
  r.remedies = readRemedyRecords(in, scan);
  requireNoRemediesOnReference(r.reference, r.remedies.count);
  return r;
}

// A sub-rubric's record, into a sub-rubric that is still empty.
[[gnu::always_inline]] inline void readSubRubric(SubRubric& sub, RecordCursor& in, EntryScan& scan) {
  const SubRubricRecord r = readSubRubricRecord(in, scan);
  sub.reference = r.reference;
  sub.flags = r.flags;
  sub.text.refer(r.textView());
  sub.remedies->referRecords(r.remedies.entries, r.remedies.count, r.sourceView());
}

// In a load, the n rubrics of a chapter and their remedy lists come as two
// arrays of one piece of the arena, which frees them with its blocks; each
// is made, handed to `into` and read in turn (the chapter views walk the
// rubrics in this order).
template <class Read>
void placeInArena(ModelArena& arena, int32_t n, Chapter* owner, const RemedyNames* names,
                  std::vector<std::unique_ptr<Rubric>>& into, Read read) {
  const auto count = static_cast<std::size_t>(n);
  auto* nodes = static_cast<Rubric*>(arena.allocate(count * (sizeof(Rubric) + sizeof(RemedyList)), alignof(void*)));
  auto* lists = reinterpret_cast<RemedyList*>(nodes + count);
  for (std::size_t i = 0; i < count; ++i) {
    auto* list = ::new (static_cast<void*>(lists + i)) RemedyList(nodes + i, nullptr, names);
    into.emplace_back(::new (static_cast<void*>(nodes + i)) Rubric(owner, std::unique_ptr<RemedyList>(list)));
    read(nodes[i]);
  }
}

}  // namespace records
