// Compiling the repertory from tree.txt and 1.txt, on the calling thread.
//
// Both sources are read into memory once; the rubric text stays with the
// model, whose texts refer to it. A first pass finds the heading-like lines
// (by the line ends and colons alone), and with them each chapter's block.
// The blocks are then walked line by line, never split up front: one scan
// of a line, 64 bytes at a time, finds its end together with everything
// the line's kind depends on (its first colon, its brace codes, brackets,
// the letter that may start a cross-reference word). The remedy lists are
// cut into tokens in place; a token is folded into a small buffer only to be looked
// up, and a line is copied only where its text is kept (rubric texts, remedy
// source texts) or where brace codes or brackets have to be cut out of it.
#include "model/textimport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

// SSE2 on x86-64, and AVX2 for the classifier where the processor has it;
// plain C++ elsewhere. TARVO_IMPORT_NO_AVX2 and TARVO_IMPORT_NO_SIMD leave
// the faster ways out: the test programs tarvo_import_sse2_tests and
// tarvo_import_plain_tests are built so, and run with the other tests.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(TARVO_IMPORT_NO_SIMD)
#include <emmintrin.h>
#define TARVO_IMPORT_SSE2 1
#if defined(__GNUC__) && !defined(TARVO_IMPORT_NO_AVX2)
#include <immintrin.h>  // AVX2, for the functions that ask for it
#define TARVO_IMPORT_AVX2 1
#endif
#endif

#include "model/arena.h"
#include "model/repertory.h"
#include "model/progress.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

using Bytes = std::array<unsigned char, 256>;

inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }

struct CaseTables {
  Bytes lower{};
  Bytes upper{};
  CaseTables() {
    for (int i = 0; i < 256; ++i) {
      lower[i] = cp1251::toLower(static_cast<unsigned char>(i));
      upper[i] = cp1251::toUpper(static_cast<unsigned char>(i));
    }
  }
};

const CaseTables kCase;
const CaseTables& caseTables() { return kCase; }

// Lower case, then the look-alike letters: the untagged token's one table.
struct FoldTable {
  Bytes fold{};
  FoldTable();
};

// Cyrillic letters that look like Latin ones map to those Latin letters, so
// an abbreviation typed with a Cyrillic "а" or "с" finds the Latin name.
constexpr Bytes makeHomoglyphTable() {
  Bytes t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  constexpr unsigned char pairs[][2] = {
      {192, 'A'}, {194, 'B'}, {197, 'E'}, {202, 'K'}, {204, 'M'}, {205, 'H'}, {206, 'O'},
      {208, 'P'}, {209, 'C'}, {210, 'T'}, {211, 'Y'}, {213, 'X'}, {224, 'a'}, {226, 'b'},
      {227, 'r'}, {229, 'e'}, {234, 'k'}, {236, 'm'}, {237, 'h'}, {238, 'o'}, {240, 'p'},
      {241, 'c'}, {242, 't'}, {243, 'y'}, {245, 'x'},
  };
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}
constexpr Bytes kHomoglyphTable = makeHomoglyphTable();

FoldTable::FoldTable() {
  const Bytes& lower = caseTables().lower;
  for (int i = 0; i < 256; ++i) fold[i] = kHomoglyphTable[lower[i]];
}

const FoldTable kFold;

// "см." or "сравните" from position i (an "с" or "С") on, in any case.
bool referenceWordAt(std::string_view line, std::size_t i, const Bytes& lower) {
  static constexpr unsigned char kCompare[] = {0xF0, 0xE0, 0xE2, 0xED, 0xE8, 0xF2, 0xE5};  // "равните"
  const std::size_t n = line.size();
  if (i + 2 < n && lower[uc(line[i + 1])] == 0xEC && line[i + 2] == '.') return true;  // "м."
  if (i + 7 < n) {
    std::size_t k = 0;
    while (k < 7 && lower[uc(line[i + 1 + k])] == kCompare[k]) ++k;
    if (k == 7) return true;
  }
  return false;
}

// Whether a cross-reference word starts at or after `from`, the line's
// first "с" or "С".
bool hasCrossReferenceWord(std::string_view line, std::size_t from) {
  const Bytes& lower = caseTables().lower;
  for (std::size_t i = from; i < line.size(); ++i)
    if ((uc(line[i]) | 0x20) == 0xF1 && referenceWordAt(line, i, lower)) return true;  // "с", "С"
  return false;
}

// Where the bytes a line's kind depends on lie in 64 bytes of text: bit i
// of a mask stands for byte i.
struct BlockMasks {
  uint64_t end = 0;      // '\n' or '\r'
  uint64_t colon = 0;    // ':'
  uint64_t brace = 0;    // '{'
  uint64_t bracket = 0;  // '(' or ')'
  uint64_t letterS = 0;  // "с" or "С", which may start a cross-reference word
};

// The classifiers: `blocks` blocks of 64 bytes from p on into out[0..blocks).
#ifndef TARVO_IMPORT_SSE2
void classifyScalar(const char* p, std::size_t blocks, BlockMasks* out) {
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    BlockMasks& m = out[b];
    m = BlockMasks();
    for (int i = 0; i < 64; ++i) {
      const uint64_t bit = uint64_t{1} << i;
      switch (uc(p[i])) {
        case '\n': case '\r': m.end |= bit; break;
        case ':': m.colon |= bit; break;
        case '{': m.brace |= bit; break;
        case '(': case ')': m.bracket |= bit; break;
        case 0xF1: case 0xD1: m.letterS |= bit; break;
        default: break;
      }
    }
  }
}
#endif

#ifdef TARVO_IMPORT_SSE2
void classifySse2(const char* p, std::size_t blocks, BlockMasks* out) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), colon = _mm_set1_epi8(':');
  const __m128i brace = _mm_set1_epi8('{'), one = _mm_set1_epi8(1), bracket = _mm_set1_epi8(')');
  const __m128i caseBit = _mm_set1_epi8(0x20), letterS = _mm_set1_epi8(static_cast<char>(0xF1));
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    BlockMasks& m = out[b];
    m = BlockMasks();
    for (int i = 0; i < 4; ++i) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      auto bits = [i](__m128i v) {
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * i);
      };
      m.end |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)));
      m.colon |= bits(_mm_cmpeq_epi8(x, colon));
      m.brace |= bits(_mm_cmpeq_epi8(x, brace));
      m.bracket |= bits(_mm_cmpeq_epi8(_mm_or_si128(x, one), bracket));     // '(' is ')' less its low bit
      m.letterS |= bits(_mm_cmpeq_epi8(_mm_or_si128(x, caseBit), letterS));  // "С" is "с" less 0x20
    }
  }
}

#ifdef TARVO_IMPORT_AVX2
__attribute__((target("avx2"))) inline uint64_t bits(__m256i low, __m256i high) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(low))) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2"))) void classifyAvx2(const char* p, std::size_t blocks, BlockMasks* out) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), colon = _mm256_set1_epi8(':');
  const __m256i brace = _mm256_set1_epi8('{'), one = _mm256_set1_epi8(1), bracket = _mm256_set1_epi8(')');
  const __m256i caseBit = _mm256_set1_epi8(0x20), letterS = _mm256_set1_epi8(static_cast<char>(0xF1));
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    BlockMasks& m = out[b];
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    m.end = bits(_mm256_or_si256(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(lo, cr)),
                 _mm256_or_si256(_mm256_cmpeq_epi8(hi, lf), _mm256_cmpeq_epi8(hi, cr)));
    m.colon = bits(_mm256_cmpeq_epi8(lo, colon), _mm256_cmpeq_epi8(hi, colon));
    m.brace = bits(_mm256_cmpeq_epi8(lo, brace), _mm256_cmpeq_epi8(hi, brace));
    m.bracket = bits(_mm256_cmpeq_epi8(_mm256_or_si256(lo, one), bracket),
                     _mm256_cmpeq_epi8(_mm256_or_si256(hi, one), bracket));
    m.letterS = bits(_mm256_cmpeq_epi8(_mm256_or_si256(lo, caseBit), letterS),
                     _mm256_cmpeq_epi8(_mm256_or_si256(hi, caseBit), letterS));
  }
}
#endif
#endif

// The fastest version of a classifier that the build and the processor
// have.
#if defined(TARVO_IMPORT_AVX2)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#define TARVO_FASTEST(avx2, sse2, plain) (kHasAvx2 ? (avx2) : (sse2))
#elif defined(TARVO_IMPORT_SSE2)
#define TARVO_FASTEST(avx2, sse2, plain) (sse2)
#else
#define TARVO_FASTEST(avx2, sse2, plain) (plain)
#endif

using Classifier = void (*)(const char* p, std::size_t blocks, BlockMasks* out);
const Classifier kClassify = TARVO_FASTEST(classifyAvx2, classifySse2, classifyScalar);

// The same for the line ends and colons alone, which is all that finding
// the heading-like lines needs.
struct EndMasks {
  uint64_t end = 0;    // '\n' or '\r'
  uint64_t colon = 0;  // ':'
};

#ifndef TARVO_IMPORT_SSE2
void classifyEndsScalar(const char* p, std::size_t blocks, EndMasks* out) {
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    out[b] = EndMasks();
    for (int i = 0; i < 64; ++i) {
      const uint64_t bit = uint64_t{1} << i;
      if (p[i] == '\n' || p[i] == '\r') out[b].end |= bit;
      if (p[i] == ':') out[b].colon |= bit;
    }
  }
}
#else
void classifyEndsSse2(const char* p, std::size_t blocks, EndMasks* out) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), colon = _mm_set1_epi8(':');
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    out[b] = EndMasks();
    for (int i = 0; i < 4; ++i) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const auto shift = 16 * i;
      out[b].end |= static_cast<uint64_t>(static_cast<unsigned>(
                        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)))))
                    << shift;
      out[b].colon |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, colon)))) << shift;
    }
  }
}

#ifdef TARVO_IMPORT_AVX2
__attribute__((target("avx2"))) void classifyEndsAvx2(const char* p, std::size_t blocks, EndMasks* out) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), colon = _mm256_set1_epi8(':');
  for (std::size_t b = 0; b < blocks; ++b, p += 64) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    out[b].end = bits(_mm256_or_si256(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(lo, cr)),
                      _mm256_or_si256(_mm256_cmpeq_epi8(hi, lf), _mm256_cmpeq_epi8(hi, cr)));
    out[b].colon = bits(_mm256_cmpeq_epi8(lo, colon), _mm256_cmpeq_epi8(hi, colon));
  }
}
#endif
#endif

using EndClassifier = void (*)(const char* p, std::size_t blocks, EndMasks* out);
const EndClassifier kClassifyEnds = TARVO_FASTEST(classifyEndsAvx2, classifyEndsSse2, classifyEndsScalar);

// One line of the rubric text, as one scan found it. Positions are offsets
// into the line, -1 when there is none.
struct Line {
  std::string_view text;
  std::size_t next = 0;             // offset in the text where the next line starts
  std::ptrdiff_t colon = -1;        // the first ':'
  std::ptrdiff_t firstBrace = -1;   // the first and the last '{'
  std::ptrdiff_t lastBrace = -1;
  std::ptrdiff_t lastBracket = -1;  // the last '(' or ')'
  bool reference = false;           // "см." or "сравните" in it
  // Neither a colon nor a cross-reference word: a heading, an empty line or
  // a line that is no entry; it ends a chapter's block.
  bool headingLike() const { return colon < 0 && !reference; }
};

// Lines end at LF, CR LF or a lone CR. The text is classified 64 bytes at a
// time as the lines reach it, each block once (unless a line is scanned
// again); a line's facts are then read off the masks.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text.data()), size_(text.size()) {}

  // The line that starts at `at` (< the text's size).
  void scan(std::size_t at, Line& line) {
    std::ptrdiff_t colon = -1, firstBrace = -1, lastBrace = -1, lastBracket = -1, firstS = -1;
    std::size_t stop = size_;
    std::size_t pos = at;
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(at);
    for (;;) {
      const std::size_t block = pos >> 6;
      if ((block >> kChunkBits) != chunk_) load(block >> kChunkBits);
      const BlockMasks& m = chunkMasks_[block & (kChunkBlocks - 1)];
      const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(block << 6) - start;  // block start, line-relative
      const uint64_t live = ~uint64_t{0} << (pos & 63);
      const uint64_t ends = m.end & live;
      const uint64_t within = live & ((ends & (0 - ends)) - 1);  // up to the line's end
      const uint64_t c = m.colon & within;
      if (colon < 0 && c) colon = base + __builtin_ctzll(c);
      if ((m.brace | m.bracket | m.letterS) & within) [[unlikely]] {
        if (const uint64_t b = m.brace & within) {
          if (firstBrace < 0) firstBrace = base + __builtin_ctzll(b);
          lastBrace = base + 63 - __builtin_clzll(b);
        }
        if (const uint64_t k = m.bracket & within) lastBracket = base + 63 - __builtin_clzll(k);
        const uint64_t letters = m.letterS & within;
        if (firstS < 0 && letters) firstS = base + __builtin_ctzll(letters);
      }
      if (ends) {
        stop = (block << 6) + static_cast<std::size_t>(__builtin_ctzll(ends));
        break;
      }
      pos = (block + 1) << 6;
      if (pos >= size_) break;
    }
    line.text = std::string_view(text_ + at, stop - at);
    if (stop == size_) {
      line.next = size_;
    } else {
      line.next = stop + 1;
      if (text_[stop] == '\r' && line.next < size_ && text_[line.next] == '\n') ++line.next;
    }
    line.colon = colon;
    line.firstBrace = firstBrace;
    line.lastBrace = lastBrace;
    line.lastBracket = lastBracket;
    line.reference = firstS >= 0 && hasCrossReferenceWord(line.text, static_cast<std::size_t>(firstS));
  }

 private:
  // Blocks are classified a chunk of 4 KiB at a time.
  static constexpr int kChunkBits = 6;
  static constexpr std::size_t kChunkBlocks = std::size_t{1} << kChunkBits;

  void load(std::size_t chunk) {
    const std::size_t from = chunk << (kChunkBits + 6);
    const std::size_t whole = std::min((size_ - from) >> 6, kChunkBlocks);
    if (whole) kClassify(text_ + from, whole, chunkMasks_);
    if (whole < kChunkBlocks && from + (whole << 6) < size_) {
      // The last, short block: zero bytes after the text are no event.
      char tail[64] = {};
      std::memcpy(tail, text_ + from + (whole << 6), size_ - from - (whole << 6));
      kClassify(tail, 1, chunkMasks_ + whole);
    }
    chunk_ = chunk;
  }

  const char* text_;
  std::size_t size_;
  std::size_t chunk_ = ~std::size_t{0};
  BlockMasks chunkMasks_[kChunkBlocks];
};

// Deletes each occurrence of `mark` together with the two characters after
// it, scanning left to right (a deleted character is never a mark).
// Returns `text` itself when it holds no mark.
std::string_view cutCodes(std::string_view text, char mark, std::string& scratch) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* hit = static_cast<const char*>(std::memchr(p, mark, text.size()));
  if (!hit) return text;
  scratch.clear();
  while (hit) {
    scratch.append(p, static_cast<std::size_t>(hit - p));
    if (end - hit <= 3) {
      p = end;
      break;
    }
    p = hit + 3;
    hit = static_cast<const char*>(std::memchr(p, mark, static_cast<std::size_t>(end - p)));
  }
  scratch.append(p, static_cast<std::size_t>(end - p));
  return scratch;
}

// `from`: the first '{' of the line, or where to start looking for one.
uint8_t markupFlags(std::string_view line, std::size_t from = 0) {
  uint8_t flags = kFlagBase1 | kFlagBase2;
  std::size_t i = from;
  while (i + 2 < line.size()) {
    const char* brace = static_cast<const char*>(std::memchr(line.data() + i, '{', line.size() - 2 - i));
    if (!brace) break;
    i = static_cast<std::size_t>(brace - line.data());
    if (line[i + 2] == '}') {
      switch (line[i + 1]) {
        case 'M': case 'm': flags |= kFlagModality; break;
        case 'L': case 'l': flags |= kFlagLocation; break;
        case 'S': case 's': flags |= kFlagConcomitant; break;
        default: break;
      }
    }
    ++i;
  }
  return flags;
}

std::size_t commasIn(std::string_view text) {
  std::size_t n = 0, i = 0;
#ifdef TARVO_IMPORT_SSE2
  // Each byte of `counts` counts the commas in its lane, for up to 255
  // steps; the sums of its bytes then go to n.
  const __m128i comma = _mm_set1_epi8(',');
  while (i + 16 <= text.size()) {
    __m128i counts = _mm_setzero_si128();
    for (int step = 0; step < 255 && i + 16 <= text.size(); ++step, i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(x, comma));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    n += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < text.size(); ++i) n += text[i] == ',';
  return n;
}

// A name part that, after blanks and tabs, opens with "<i" or "<I"; a "<"
// followed by anything else is passed over on its own.
bool isSubRubricName(std::string_view name) {
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (c == ' ' || c == '\t') continue;
    if (c != '<' || i + 1 >= n) return false;
    if (name[i + 1] == 'i' || name[i + 1] == 'I') return true;
  }
  return false;
}

bool hasItalicTag(std::string_view name) {
  for (std::size_t i = 0; i + 2 < name.size(); ++i)
    if (name[i] == '<' && (name[i + 1] == 'i' || name[i + 1] == 'I') && name[i + 2] == '>') return true;
  return false;
}

std::size_t firstItalicOpening(std::string_view name) {
  for (std::size_t i = 0; i + 1 < name.size(); ++i)
    if (name[i] == '<' && (name[i + 1] == 'i' || name[i + 1] == 'I')) return i;
  return std::string_view::npos;
}

// Folds the token that starts at `p` and runs to the next comma (or `end`)
// into an abbreviation at `out` (room for the token's length), reading each
// byte once; returns where the token stops. *grade is its grade, *length 0
// for a rejected token.
//
// The bytes are lower-cased and the look-alike Cyrillic letters mapped to
// Latin ones; blanks and full stops go. A token of capitals only has grade
// 4. Tags are cut as they are met: "<b" (either case) and the character
// after it give grade 3, "<i" and the character after it grade 2, the last
// such tag deciding. A tag needs two characters, so the last character
// never starts one. A bold tag that leaves nothing after it, or only a "<"
// as the last character, spoils the token. Right after a tag an italic one
// is looked for at the same position; then the character there is kept
// whatever it is.
const char* foldToken(const char* p, const char* end, char* out, uint8_t* grade, std::size_t* length) {
  const unsigned char* fold = kFold.fold.data();
  const unsigned char* upper = kCase.upper.data();
  const unsigned char* lower = kCase.lower.data();
  char* w = out;
  bool capitals = true;
  uint8_t tagGrade = 0;
  auto in = [end](const char* q) { return q < end && *q != ','; };
  auto tagAt = [&](const char* q, unsigned char letter) {
    return *q == '<' && in(q + 1) && lower[uc(q[1])] == letter;
  };
  auto skipTag = [&](const char* q) {
    for (int k = 0; k < 3 && in(q); ++k) ++q;
    return q;
  };
  const char* q = p;
  while (q < end) {
    const unsigned char c = uc(*q);
    if (c == ',') break;
    if (c == '<' && in(q + 1)) {
      bool cut = false;
      if (tagAt(q, 'b')) {
        tagGrade = 3;
        q = skipTag(q);
        if (!in(q) || (*q == '<' && !in(q + 1))) {
          while (in(q)) ++q;
          *grade = tagGrade;
          *length = 0;
          return q;
        }
        cut = true;
      }
      if (in(q) && tagAt(q, 'i')) {
        tagGrade = 2;
        q = skipTag(q);
        cut = true;
      }
      if (cut) {
        if (!in(q)) break;
      }
    }
    const unsigned char k = uc(*q++);
    capitals &= upper[k] == k;
    if (k != ' ' && k != '.') *w++ = static_cast<char>(fold[k]);
  }
  *grade = tagGrade ? tagGrade : (capitals ? 4 : 1);
  *length = static_cast<std::size_t>(w - out);
  return q;
}

// Abbreviation -> its position in the remedy-name table, which gets each
// new abbreviation appended in the order the text first names it (or finds
// it there already, ignoring case, when the table had names before).
// Abbreviations come out lower-cased, so two that differ are never equal
// ignoring case.
class NameLookup {
 public:
  explicit NameLookup(RemedyNames* table) : table_(table) {}
  std::size_t count() const { return static_cast<std::size_t>(table_->count()); }

  int32_t intern(std::string_view name) {
    const auto it = known_.find(name);
    if (it != known_.end()) return it->second;
    int32_t position = table_->indexOf(name);
    if (position < 0) position = table_->add(std::string(name));
    known_.emplace(std::string(name), position);
    return position;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  RemedyNames* table_;
  std::unordered_map<std::string, int32_t, Hash, std::equal_to<>> known_;
};

// Masks of the first n bytes of 16, as the two words that hold them.
constexpr std::array<uint64_t, 17> lowWordMasks() {
  std::array<uint64_t, 17> m{};
  for (int n = 0; n <= 16; ++n) m[n] = n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
  return m;
}
constexpr std::array<uint64_t, 17> highWordMasks() {
  std::array<uint64_t, 17> m{};
  for (int n = 0; n <= 16; ++n) m[n] = n <= 8 ? 0 : n >= 16 ? ~uint64_t{0} : (uint64_t{1} << (8 * (n - 8))) - 1;
  return m;
}
constexpr std::array<uint64_t, 17> kLowWord = lowWordMasks();
constexpr std::array<uint64_t, 17> kHighWord = highWordMasks();

// A token as it stands in the text, 1 to 15 bytes -> what foldToken made
// of it: the position of its name (kRejected for none) and its grade. The
// same bytes always fold the same way, and the lists repeat a few thousand
// tokens over and over, so most tokens are never folded. A token is keyed
// by its two zero-filled words, its length in the top byte of the second
// (which no byte of the token reaches).
class RawTokens {
 public:
  static constexpr int32_t kRejected = -1;
  struct Slot {
    uint64_t w0 = 0, w1 = 0;  // w1 == 0: free
    int32_t position = 0;
    uint8_t grade = 0;
  };

  RawTokens() : slots_(kFirstSlots), mask_(kFirstSlots - 1), shift_(64 - kFirstBits) {}

  static uint64_t key1(uint64_t w1, unsigned length) { return w1 | static_cast<uint64_t>(length) << 56; }

  // Where the search for a token starts; worth fetching ahead of find().
  const Slot* home(uint64_t w0, uint64_t k1) const { return slots_.data() + slotOf(w0, k1); }

  // Null when the token is not known yet.
  const Slot* find(uint64_t w0, uint64_t k1, const Slot* from) const {
    const Slot* const slots = slots_.data();
    for (std::size_t at = static_cast<std::size_t>(from - slots);; at = (at + 1) & mask_) {
      const Slot& s = slots[at];
      if (s.w0 == w0 && s.w1 == k1) return &s;
      if (s.w1 == 0) return nullptr;
    }
  }

  void insert(uint64_t w0, uint64_t k1, int32_t position, uint8_t grade) {
    place({w0, k1, position, grade});
    if (++used_ * 4 > slots_.size() * 3) {
      std::vector<Slot> old(slots_.size() * 2);
      old.swap(slots_);
      mask_ = slots_.size() - 1;
      --shift_;
      for (const Slot& s : old)
        if (s.w1) place(s);
    }
  }

 private:
  static constexpr int kFirstBits = 12;
  static constexpr std::size_t kFirstSlots = std::size_t{1} << kFirstBits;
  std::size_t slotOf(uint64_t w0, uint64_t k1) const {
    return static_cast<std::size_t>(((w0 * 0x9E3779B97F4A7C15ull) ^ (k1 * 0xC2B2AE3D27D4EB4Full)) >> shift_);
  }
  void place(const Slot& s) {
    std::size_t at = slotOf(s.w0, s.w1);
    while (slots_[at].w1) at = (at + 1) & mask_;
    slots_[at] = s;
  }

  std::vector<Slot> slots_;
  std::size_t mask_;
  int shift_;
  std::size_t used_ = 0;
};

class Importer {
 public:
  // `kept`: bytes that the model's arena keeps for as long as the model;
  // texts that lie in them are referred to, not copied.
  Importer(RemedyNames* table, std::string_view kept) : names_(table), kept_(kept) {}

  // One line of a chapter's block, which is not heading-like. `readable`:
  // the end of the text the line lies in.
  void parseLine(Chapter* chapter, const Line& raw, const char* readable, Rubric*& lastPlain) {
    const std::string_view text = raw.text;
    const uint8_t flags = raw.firstBrace < 0 ? uint8_t{kFlagBase1 | kFlagBase2}
                                             : markupFlags(text, static_cast<std::size_t>(raw.firstBrace));
    if (raw.reference) {
      Rubric* rubric = chapter->newRubric();
      rubric->flags = flags;
      keep(rubric->text, raw.firstBrace < 0 ? text : cutCodes(text, '{', braceFree_));
      rubric->reference = 1;
      return;
    }
    // The line with its brace codes cut out: its name part and its remedy
    // part (the text after the first colon).
    std::string_view name;
    std::string_view remedyPart;
    bool brackets;  // '(' or ')' in the remedy part
    const char* remedyReadable = readable;
    if (raw.firstBrace < 0) {
      // No codes: the raw line's own colon.
      name = text.substr(0, static_cast<std::size_t>(raw.colon));
      if (raw.colon >= 0) remedyPart = text.substr(static_cast<std::size_t>(raw.colon) + 1);
      brackets = raw.lastBracket > raw.colon;
    } else if (raw.colon >= 0 && raw.lastBrace + 2 < raw.colon) {
      // Every code (and what it takes with it) lies before the first colon,
      // which stays: only the name part needs the cut.
      name = cutCodes(text.substr(0, static_cast<std::size_t>(raw.colon)), '{', braceFree_);
      remedyPart = text.substr(static_cast<std::size_t>(raw.colon) + 1);
      brackets = raw.lastBracket > raw.colon;
    } else {
      const std::string_view line = cutCodes(text, '{', braceFree_);
      const std::size_t colon = line.find(':');
      name = line.substr(0, colon);
      if (colon != std::string_view::npos) remedyPart = line.substr(colon + 1);
      brackets = !remedyPart.empty() && (std::memchr(remedyPart.data(), '(', remedyPart.size()) ||
                                         std::memchr(remedyPart.data(), ')', remedyPart.size()));
      remedyReadable = remedyPart.data() + remedyPart.size();
    }

    if (isSubRubricName(name)) {
      if (!lastPlain) return;  // no rubric to hang it on
      SubRubric* sub = lastPlain->newSubRubric();
      keep(sub->text, name);
      sub->flags = flags;
      fillRemedies(sub->remedies.get(), remedyPart, brackets, remedyReadable);
      return;
    }

    Rubric* rubric = chapter->newRubric();
    rubric->flags = flags;
    lastPlain = rubric;
    if (hasItalicTag(name)) {
      // "TEXT <i>detail: remedies" is a rubric TEXT with a first sub-rubric.
      const std::size_t cut = firstItalicOpening(name);
      keep(rubric->text, name.substr(0, cut));
      SubRubric* sub = rubric->newSubRubric();
      subText_.assign("<I>");
      subText_.append(name.substr(cut + 3));
      sub->text.assign(subText_);
      sub->flags = flags;
      fillRemedies(sub->remedies.get(), remedyPart, brackets, remedyReadable);
      return;
    }
    keep(rubric->text, name);
    fillRemedies(rubric->remedies.get(), remedyPart, brackets, remedyReadable);
  }

 private:
  // Tokens are separated by commas, after blanks and commas; passages in
  // brackets name no remedy (brackets do not nest, an unclosed one runs to
  // the end). Each abbreviation counts once, with its first grade; a list
  // without a single good token keeps no source text.
  //
  // A token shorter than the 16 bytes that may be read from its start is
  // found by its raw bytes in tokens_; only one not seen before, or a
  // longer one, is folded by foldToken.
  void fillRemedies(RemedyList* list, std::string_view remedyPart, bool brackets,
                    [[maybe_unused]] const char* readable) {
    if (remedyPart.empty()) return;
    std::string_view text = remedyPart;
    if (brackets) {
      unbracketed_.clear();
      bool skipping = false;
      for (char c : remedyPart) {
        if (c == '(')
          skipping = true;
        else if (c == ')')
          skipping = false;
        else if (!skipping)
          unbracketed_.push_back(c);
      }
      text = unbracketed_;
      readable = text.data() + text.size();
    }

    nextList();
    if (abbreviation_.size() < text.size()) abbreviation_.resize(text.size());
    fitTables();
    // Tokens are separated by commas: a list has no more entries than one
    // and its commas.
    const bool sourceKept = kept(remedyPart);
    RemedyList::NewEntries out = RemedyList::roomForEntries(1 + commasIn(text), sourceKept ? 0 : remedyPart.size() + 1);
    const uint32_t mark = list_;
    // Equal abbreviations and only those share a table position; the first
    // one in the list counts.
    auto add = [&](int32_t position, uint8_t grade) __attribute__((always_inline)) {
      uint32_t& named = lastList_[static_cast<std::size_t>(position)];
      if (named == mark) return;
      named = mark;
      out.put(position, grade);
    };
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
      if (*p == ' ' || *p == ',') {
        ++p;
        continue;
      }
#ifdef TARVO_IMPORT_SSE2
      // A run of tokens each shorter than the 16 bytes that may be read
      // from its start: each is looked up by its raw bytes, the next one's
      // slot fetched while this one is looked up.
      QuickToken token;
      if (quickToken(p, end, readable, token)) {
        for (;;) {
          QuickToken following;
          const bool more = token.next < end && *token.next != ' ' && *token.next != ',' &&
                            quickToken(token.next, end, readable, following);
          if (const RawTokens::Slot* known = tokens_.find(token.w0, token.k1, token.home)) {
            if (known->position >= 0) add(known->position, known->grade);
          } else {
            uint8_t grade = 1;
            const int32_t position = learnToken(p, token.length, token.w0, token.k1, &grade);
            fitTables();
            if (position >= 0) add(position, grade);
            if (more) following.home = tokens_.home(following.w0, following.k1);  // the table may have grown
          }
          p = token.next;
          if (!more) break;
          token = following;
        }
        continue;
      }
#endif
      std::size_t length = 0;
      uint8_t grade = 1;
      p = foldToken(p, end, abbreviation_.data(), &grade, &length);
      if (length != 0) {
        const int32_t position = names_.intern(std::string_view(abbreviation_.data(), length));
        fitTables();
        add(position, grade);
      }
    }
    // The list is a new one: nothing to clear.
    list->takeEntries(out, remedyPart, sourceKept);
  }

#ifdef TARVO_IMPORT_SSE2
  struct QuickToken {
    const char* next;  // past the blanks and commas after it, as far as its 16 bytes go
    uint64_t w0, k1;   // its key in tokens_
    const RawTokens::Slot* home;
    unsigned length;
  };

  // The token at p (no blank or comma there) when it ends, at its comma or
  // `end`, within the 16 bytes that must be readable from p on; its slot in
  // tokens_ is fetched into the cache.
  bool quickToken(const char* p, const char* end, const char* readable, QuickToken& t) const {
    if (readable - p < 16) return false;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const std::size_t avail = static_cast<std::size_t>(end - p);
    const unsigned outside = avail >= 16 ? 0u : 0xFFFFu << avail;  // bytes at and after `end`
    const unsigned commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(','))));
    const unsigned stops = (commas | outside) & 0xFFFFu;
    if (!stops) return false;
    const unsigned n = static_cast<unsigned>(__builtin_ctz(stops));
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
    t.next = p + __builtin_ctz((~(commas | spaces) | outside | 0x10000u) & (~0u << n));
    t.w0 = static_cast<uint64_t>(_mm_cvtsi128_si64(x)) & kLowWord[n];
    t.k1 = RawTokens::key1(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x))) & kHighWord[n], n);
    t.home = tokens_.home(t.w0, t.k1);
    t.length = n;
    _mm_prefetch(reinterpret_cast<const char*>(t.home), _MM_HINT_T0);
    return true;
  }
#endif

  // A token of n bytes at p that the raw-token table does not know yet.
  int32_t learnToken(const char* p, unsigned n, uint64_t w0, uint64_t k1, uint8_t* grade) {
    std::size_t length = 0;
    foldToken(p, p + n, abbreviation_.data(), grade, &length);
    const int32_t position =
        length ? names_.intern(std::string_view(abbreviation_.data(), length)) : RawTokens::kRejected;
    tokens_.insert(w0, k1, position, *grade);
    return position;
  }

  // Room in lastList_ for every position of the table.
  void fitTables() {
    if (lastList_.size() < names_.count()) [[unlikely]]
      lastList_.resize(names_.count() * 2 + 64);
  }

  void nextList() {
    if (++list_ == 0) {  // the counter wrapped: forget every mark
      std::fill(lastList_.begin(), lastList_.end(), 0);
      list_ = 1;
    }
  }

  NameLookup names_;
  RawTokens tokens_;
  std::vector<uint32_t> lastList_;  // per table position: the last list that named it
  uint32_t list_ = 0;
  bool kept(std::string_view bytes) const {
    return bytes.data() >= kept_.data() && bytes.data() + bytes.size() <= kept_.data() + kept_.size();
  }
  void keep(NodeText& text, std::string_view bytes) const {
    if (kept(bytes))
      text.refer(bytes);
    else
      text.assign(bytes);
  }

  std::string_view kept_;
  std::string braceFree_;
  std::string unbracketed_;
  std::string abbreviation_;
  std::string subText_;
};

// Whether a heading-like line is the heading of the chapter whose
// lower-cased name is given: the line without its brace codes and then
// without its tags, in any case.
bool isHeading(std::string_view line, std::string_view lowerName, std::string& braceFree, std::string& bare) {
  if (line.size() < lowerName.size()) return false;  // cutting only shortens it
  const std::string_view text = cutCodes(cutCodes(line, '{', braceFree), '<', bare);
  if (text.size() != lowerName.size()) return false;
  const Bytes& lower = caseTables().lower;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (lower[uc(text[k])] != uc(lowerName[k])) return false;
  return true;
}

}  // namespace

NormalizedToken normalizeRemedyToken(std::string_view token) {
  // A comma would end the token early; the tokenizer never hands one over.
  NormalizedToken result;
  result.abbreviation.resize(token.size());
  std::size_t length = 0;
  foldToken(token.data(), token.data() + token.size(), result.abbreviation.data(), &result.grade, &length);
  result.abbreviation.resize(length);
  return result;
}

namespace {

// The heading-like lines of the rubric text: the only ones that can be a
// heading or end a chapter's block.
//
// Most lines have a colon, which makes them no heading-like line: the text
// is walked by its line ends and colons alone, and only a line without a
// colon is scanned in full.
std::vector<Line> headingLikeLines(std::string_view rubricText) {
  std::vector<Line> found;
  const char* const text = rubricText.data();
  const std::size_t size = rubricText.size();
  auto below = [](std::size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; };
  std::size_t at = 0;  // where the current line starts
  bool colon = false;  // whether it has one so far
  // A line without a colon that ends at `end`: heading-like unless it holds
  // a cross-reference word (its other facts are of no use here).
  auto lineWithoutColon = [&](std::size_t end) {
    Line line;
    line.text = std::string_view(text + at, end - at);
    line.next = end;
    if (end < size && text[line.next++] == '\r' && line.next < size && text[line.next] == '\n') ++line.next;
    line.reference = hasCrossReferenceWord(line.text, 0);
    if (line.headingLike()) found.push_back(line);
    at = line.next;
  };
  constexpr std::size_t kChunk = 64;  // blocks classified at a time
  EndMasks masks[kChunk];
  for (std::size_t chunk = 0; chunk < size; chunk += 64 * kChunk) {
    const std::size_t blocks = (std::min(64 * kChunk, size - chunk) + 63) / 64;
    const std::size_t whole = std::min(blocks, (size - chunk) / 64);
    if (whole) kClassifyEnds(text + chunk, whole, masks);
    if (whole < blocks) {
      // The text's last, short block: zero bytes after it are no event.
      char tail[64] = {};
      std::memcpy(tail, text + chunk + 64 * whole, size - chunk - 64 * whole);
      kClassifyEnds(tail, 1, masks + whole);
    }
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t base = chunk + 64 * b;
      if (at >= base + 64) continue;  // the line feed of a CR LF that ended the block before
      const uint64_t live = ~below(at > base ? at - base : 0) & below(size - base);
      uint64_t ends = masks[b].end & live;
      uint64_t colons = masks[b].colon & live;
      while (ends) {
        const auto e = static_cast<std::size_t>(__builtin_ctzll(ends));
        const uint64_t before = below(e);
        if (!colon && !(colons & before)) [[unlikely]] {
          lineWithoutColon(base + e);
          const uint64_t gone = ~below(at - base);  // after the line and its line end
          ends &= gone;
          colons &= gone;
        } else {
          at = base + e + 1;
          ends &= ends - 1;
          colons &= ~before;
          if (text[base + e] == '\r' && at < size && text[at] == '\n') {
            ++at;
            if (e < 63) ends &= ~(uint64_t{2} << e);
          }
        }
        colon = false;
      }
      colon |= colons != 0;  // the line goes on in the next block
    }
  }
  // The text's last line, with no line end.
  if (at < size && !colon) lineWithoutColon(size);
  return found;
}

// `image`, where given and not null, holds the rubric text: the root's
// arena takes it over, and the model's texts refer to it.
std::vector<std::string> importInto(Repertory* root, std::string_view chapterList, std::string_view rubricText,
                                    modelarena::ImageBuffer* image) {
  std::vector<std::string> missing;
  if (!root) return missing;
  // The model goes into the root's arena, whose first block is sized for
  // all of it.
  if (root->arena()->empty()) root->arena()->expect(3 * rubricText.size() + chapterList.size());
  std::string_view kept;
  if (image && *image) {
    root->arena()->adopt(std::move(*image), rubricText.size());
    kept = rubricText;
  }
  ArenaScope scope(root->arena());
  const std::vector<std::string_view> treeLines = textfile::lineViews(chapterList);
  ProgressBar* bar = root->progressBar;
  if (bar) bar->setMaximum(static_cast<int>(treeLines.size()) + 1);

  ChapterList* list = root->chapters.get();
  std::vector<Chapter*> imported;
  for (std::string_view line : treeLines) {
    if (line.empty()) continue;
    Chapter* chapter = list->newChapter();
    if (line[0] == ' ') {
      chapter->continuation = 1;
      line.remove_prefix(1);
    }
    chapter->name.assign(line);
    imported.push_back(chapter);
  }

  // Headings are searched in chapter order, each from the line found for the
  // chapter before (that line included); a heading that is missing sends
  // every later search to the last line. A chapter's block runs from the
  // line after its heading to the next heading-like line, where the next
  // search starts; a chapter whose heading is the one found last gets the
  // same block again.
  const std::vector<Line> lines = headingLikeLines(rubricText);
  // The last line of the text, where it is heading-like.
  const std::ptrdiff_t lastLine =
      !lines.empty() && lines.back().next == rubricText.size() ? static_cast<std::ptrdiff_t>(lines.size()) - 1 : -1;
  auto startOf = [&](std::size_t i) {
    return i < lines.size() ? static_cast<std::size_t>(lines[i].text.data() - rubricText.data()) : rubricText.size();
  };
  Importer importer(root->remedyNames.get(), kept);
  LineScanner scanner(rubricText);
  Line line;
  const char* const readable = rubricText.data() + rubricText.size();
  std::string lowerName, braceFree, bare;
  std::size_t cursor = 0;       // the next heading-like line to look at
  std::ptrdiff_t heading = -1;  // the line the last search ended at, where it is heading-like
  for (std::size_t k = 0; k < imported.size(); ++k) {
    Chapter* chapter = imported[k];
    if (bar) bar->setPosition(static_cast<int>(k));
    lowerName.assign(chapter->name);
    cp1251::lowerInPlace(lowerName);
    bool found = heading >= 0 && isHeading(lines[static_cast<std::size_t>(heading)].text, lowerName, braceFree, bare);
    if (found) {
      cursor = static_cast<std::size_t>(heading) + 1;
    } else {
      for (; cursor < lines.size() && !found; ++cursor) {
        if (isHeading(lines[cursor].text, lowerName, braceFree, bare)) {
          found = true;
          heading = static_cast<std::ptrdiff_t>(cursor);
        }
      }
      if (!found) {
        missing.push_back(chapter->name);
        heading = lastLine;
        continue;
      }
    }
    Rubric* lastPlain = nullptr;  // the chapter's last rubric that is no cross-reference
    const std::size_t to = startOf(cursor);
    for (std::size_t at = lines[static_cast<std::size_t>(heading)].next; at < to; at = line.next) {
      scanner.scan(at, line);
      importer.parseLine(chapter, line, readable, lastPlain);
    }
  }

  // A rubric that got no remedies and exactly one sub-rubric takes that
  // sub-rubric's text and remedies (also in the chapters the root had).
  for (int32_t c = 0; c < list->chapterCount(); ++c) {
    Chapter* chapter = list->chapter(c);
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) chapter->rubric(r)->absorbSingleSubRubric();
  }
  // The derived views, as a database load builds them: every chapter in list
  // order (a group head before its continuation chapters), then the general
  // modalities.
  for (int32_t c = 0; c < list->chapterCount(); ++c) list->chapter(c)->buildViews();
  list->buildGeneralModalities();
  root->arena()->trimTail();
  return missing;
}

}  // namespace

std::vector<std::string> importTextSourcesFromMemory(Repertory* root, std::string_view chapterList,
                                                     std::string_view rubricText) {
  return importInto(root, chapterList, rubricText, nullptr);
}

namespace {

// A text source read whole into memory, which the model may keep (a file
// that cannot be opened throws FileError, as textfile::readAll does).
struct SourceText {
  modelarena::ImageBuffer image;
  std::size_t size = 0;
  explicit SourceText(const std::string& path) {
    if (!modelarena::readFileImage(path, image, size)) {
      const int error = errno;
      std::string msg = cp1251::fromUtf8("Невозможно открыть файл \"");
      msg += textfile::displayPath(path);
      msg += "\": ";
      msg += textfile::reasonText(error);
      throw textfile::FileError(msg);
    }
  }
  std::string_view view() const { return {image.get(), size}; }
};

}  // namespace

std::vector<std::string> importTextSources(Repertory* root, const std::string& chapterListPath,
                                           const std::string& rubricTextPath) {
  const SourceText chapterList(chapterListPath);
  SourceText rubricText(rubricTextPath);
  // The rubric text stays with the model, which refers to it.
  return importInto(root, chapterList.view(), rubricText.view(), &rubricText.image);
}

bool hasRubrics(const Repertory& root) {
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c)
    if (root.chapters->chapter(c)->rubricCount() > 0) return true;
  return false;
}
