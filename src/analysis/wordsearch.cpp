/*
 * Finds the rubrics and sub-rubrics of a repertory whose texts and remedy lists satisfy a typed
 * query. Building the index cuts symptom texts and chapter names into folded words, numbers the
 * words in byte order, and records for each word the segments it stands in. A search parses the
 * query into terms, turns word terms into bit sets with one bit per symptom, narrows them by
 * phrase and remedy checks, and returns the surviving bits as hits in repertory order. Indexing
 * and querying share one fold table, so both sides split and spell words alike. The index keeps a
 * pointer to the repertory it was built from, because remedy lists and display texts are read from
 * there at search time.
 */
#include "analysis/wordsearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "analysis/fullnames.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

constexpr unsigned char kYoUpper = 0xA8, kYoLower = 0xB8, kYeLower = 0xE5;

// Maps a byte to its lower-case form when it belongs to a word and to 0 when it separates words,
// so one lookup answers both questions. Punctuation, blanks and the hyphen stay 0, which is why
// "left-sided" is indexed as two words.
std::array<unsigned char, 256> makeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const char32_t u = cp1251::toUnicode(static_cast<unsigned char>(b));
    const bool latin = (u >= U'a' && u <= U'z') || (u >= U'A' && u <= U'Z');
    const bool digit = u >= U'0' && u <= U'9';
    // The Cyrillic letters of the code page: U+0400..U+045F and U+0490/1 (Ґ ґ).
    const bool cyrillic = (u >= 0x400 && u <= 0x45F) || u == 0x490 || u == 0x491;
    if (latin || digit || cyrillic) t[b] = cp1251::toLower(static_cast<unsigned char>(b));
  }
  // Must come after the loop, which gave both forms of the letter yo its own lower case. Folding
  // them to ye lets a word written with either letter match the other spelling.
  t[kYoUpper] = kYeLower;
  t[kYoLower] = kYeLower;
  return t;
}

// Built on first use and kept for the life of the program; the initialisation of a function-local
// static is thread-safe in C++.
const std::array<unsigned char, 256>& foldTable() {
  static const std::array<unsigned char, 256> table = makeFoldTable();
  return table;
}

// Calls onWord(folded word) for every word of a text, display tags removed:
// a word runs on across a removed tag, as the text without it would read.
template <class F>
void forEachWord(std::string_view text, std::string& word, F&& onWord) {
  const auto& fold = foldTable();
  word.clear();
  for (std::size_t i = 0; i < text.size();) {
    // A tag is taken to be exactly three bytes, the "<" and the two after it. The index may jump
    // past the end of a cut-off tag, which the loop condition catches. The tag does not flush the
    // word, so "he<b>ad" yields "head".
    if (text[i] == '<') {
      i += 3;
      continue;
    }
    const unsigned char f = fold[static_cast<unsigned char>(text[i])];
    if (f) {
      word.push_back(static_cast<char>(f));
    } else if (!word.empty()) {
      // The view points into the shared scratch buffer, which is cleared right after the call, so
      // a callback that wants to keep the word must copy it.
      onWord(std::string_view(word));
      word.clear();
    }
    ++i;
  }
  if (!word.empty()) onWord(std::string_view(word));
  word.clear();
}

// Skips tags by the same three-byte rule as forEachWord, so the text shown agrees with the text
// that was indexed.
void appendWithoutTags(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      i += 3;
      continue;
    }
    out.push_back(text[i++]);
  }
}

// Open-addressing table from the folded words met so far to their first-seen
// ids; the words themselves live in one buffer.
class Vocabulary {
 public:
  explicit Vocabulary(std::size_t expectedBytes) {
    bytes_.reserve(expectedBytes);
    // The slot count must remain a power of two, since the probing wraps with a mask of size minus
    // one. -1 marks a free slot.
    slots_.assign(1 << 16, -1);
  }

  // Returns the id of a known word or gives a new word the next id, counting from 0. The table is
  // kept at most half full, so the linear probing is sure to reach a free slot: with 65536 slots
  // it grows once 32768 words are held.
  int32_t intern(std::string_view w) {
    if ((offsets_.size() + 1) * 2 > slots_.size()) grow();
    const uint64_t h = hash(w);
    for (std::size_t s = h & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
      const int32_t id = slots_[s];
      if (id < 0) {
        slots_[s] = static_cast<int32_t>(offsets_.size());
        offsets_.push_back(static_cast<int32_t>(bytes_.size()));
        lengths_.push_back(static_cast<int32_t>(w.size()));
        hashes_.push_back(h);
        bytes_.append(w);
        return slots_[s];
      }
      // Comparing the stored hash first avoids most byte comparisons; the word itself still
      // decides, since two words can share a hash.
      if (hashes_[id] == h && word(id) == w) return id;
    }
  }

  int32_t count() const { return static_cast<int32_t>(offsets_.size()); }
  std::string_view word(int32_t id) const {
    return std::string_view(bytes_).substr(static_cast<std::size_t>(offsets_[id]), static_cast<std::size_t>(lengths_[id]));
  }

 private:
  static uint64_t hash(std::string_view w) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : w) h = (h ^ c) * 1099511628211ull;
    // Slots are picked by the low bits alone, so the high bits are mixed into them here.
    return h ^ (h >> 29);
  }
  // Re-seats the ids from their stored hashes. No words are compared, because the ids already
  // stand for distinct words; the ids themselves do not change.
  void grow() {
    slots_.assign(slots_.size() * 2, -1);
    for (int32_t id = 0; id < count(); ++id) {
      std::size_t s = hashes_[id] & (slots_.size() - 1);
      while (slots_[s] >= 0) s = (s + 1) & (slots_.size() - 1);
      slots_[s] = id;
    }
  }

  std::string bytes_;
  std::vector<int32_t> offsets_, lengths_;
  std::vector<uint64_t> hashes_;
  std::vector<int32_t> slots_;
};

// Sets the bits from..to-1. With from 60 and to 70, block 0 gets bits 60 to 63 and block 1 gets
// bits 0 to 5. An empty range changes nothing.
void setBits(std::vector<uint64_t>& bits, int32_t from, int32_t to) {
  if (from >= to) return;
  std::size_t a = static_cast<std::size_t>(from), b = static_cast<std::size_t>(to);
  std::size_t wa = a >> 6, wb = b >> 6;
  const uint64_t headMask = ~uint64_t{0} << (a & 63);
  if (wa == wb) {
    bits[wa] |= headMask & ((uint64_t{1} << (b & 63)) - 1);
    return;
  }
  bits[wa] |= headMask;
  for (std::size_t w = wa + 1; w < wb; ++w) bits[w] = ~uint64_t{0};
  // When to is a multiple of 64 there is no tail, and wb may be one past the last block: 128 bits
  // take two blocks, while wb is 2. The test prevents that access and must stay.
  if (b & 63) bits[wb] |= (uint64_t{1} << (b & 63)) - 1;
}

// Calls f with the set positions in ascending order. Each block is copied into x before its bits
// are walked, so f may clear the bit it was given in the same set, as the remedy filter does.
template <class F>
void forEachSetBit(const std::vector<uint64_t>& bits, F&& f) {
  for (std::size_t w = 0; w < bits.size(); ++w)
    for (uint64_t x = bits[w]; x; x &= x - 1) f(static_cast<int32_t>(w * 64 + std::countr_zero(x)));
}

void clearBit(std::vector<uint64_t>& bits, int32_t i) { bits[static_cast<std::size_t>(i) >> 6] &= ~(uint64_t{1} << (i & 63)); }

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Lower case without one closing dot, so "Nux-v." and "nux-v" compare equal. Applied to the
// table's names and to the query alike.
std::string normalizedRemedyName(std::string_view name) {
  std::string n = cp1251::toLower(name);
  if (!n.empty() && n.back() == '.') n.pop_back();
  return n;
}

// Blanks as single spaces, none at the ends.
std::string singleBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isBlank(c)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

unsigned char wordSearchFold(unsigned char byte) { return foldTable()[byte]; }

// One parsed item of the query. Either words or remedyIds is filled, as the remedy flag tells.
// Each word is a range of word ids, wider than one for a prefix and empty when the repertory lacks
// the word; several words must stand next to each other in the text, in this order.
struct WordIndex::Term {
  bool negate = false;
  bool remedy = false;
  std::vector<Range> words;        // a word term: its words in order
  std::vector<int32_t> remedyIds;  // a remedy term: the remedies of that name
  uint8_t minGrade = 1;
};

void WordIndex::clear() {
  root_ = nullptr;
  entries_.clear();
  spanEnd_.clear();
  chapterStart_.clear();
  segmentOffsets_.clear();
  tokens_.clear();
  wordBytes_.clear();
  wordOffsets_.clear();
  postingOffsets_.clear();
  postings_.clear();
}

// Rebuilds the index from nothing. The repertory must outlive the index or its next clear, since
// its address is kept. The words are a snapshot, so changed texts are not found until the next
// build.
void WordIndex::build(const Repertory& root) {
  clear();
  root_ = &root;
  const ChapterList* list = root.chapters.get();
  const int32_t chapters = list ? list->chapterCount() : 0;

  // The symptoms in repertory order with the words of their own texts; the
  // chapters' names go after them.
  std::size_t textBytes = 0;
  for (int32_t c = 0; c < chapters; ++c) textBytes += list->chapter(c)->name.size() + 64;
  Vocabulary vocabulary(std::max<std::size_t>(textBytes, 1 << 16));
  std::string scratch;
  // Starts a new segment at the current end of the token list. It must be called once for each
  // entry, in entry order, because a segment's number doubles as the entry's index.
  auto addSegment = [&](std::string_view text) {
    segmentOffsets_.push_back(static_cast<int32_t>(tokens_.size()));
    forEachWord(text, scratch, [&](std::string_view w) { tokens_.push_back(vocabulary.intern(w)); });
  };
  for (int32_t c = 0; c < chapters; ++c) {
    const Chapter* chapter = list->chapter(c);
    chapterStart_.push_back(static_cast<int32_t>(entries_.size()));
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      const int32_t subs = rubric->subRubricCount();
      const int32_t at = static_cast<int32_t>(entries_.size());
      entries_.push_back({c, r, -1, rubric->remedies->entryCount()});
      // One past the last symptom that inherits the rubric's words: a rubric at 10 with three
      // sub-rubrics occupies 10 to 13 and gets 14. A sub-rubric's span covers just itself.
      spanEnd_.push_back(at + 1 + subs);
      addSegment(rubric->text);
      for (int32_t s = 0; s < subs; ++s) {
        const SubRubric* sub = rubric->subRubric(s);
        entries_.push_back({c, r, s, sub->remedies->entryCount()});
        spanEnd_.push_back(at + 2 + s);
        addSegment(sub->text);
      }
    }
  }
  const int32_t n = static_cast<int32_t>(entries_.size());
  // A closing entry, so that chapter c runs from chapterStart_[c] to chapterStart_[c + 1] for the
  // last chapter too.
  chapterStart_.push_back(n);
  // With n symptoms, the name of chapter c becomes segment n + c; markRange and phraseAt rely on
  // this numbering.
  for (int32_t c = 0; c < chapters; ++c) addSegment(list->chapter(c)->name);
  segmentOffsets_.push_back(static_cast<int32_t>(tokens_.size()));

  // Ids in byte order of the words.
  const int32_t words = vocabulary.count();
  std::vector<int32_t> order(static_cast<std::size_t>(words));
  for (int32_t i = 0; i < words; ++i) order[i] = i;
  // wordRange searches by halving and expects words with a common beginning to be neighbours; byte
  // order gives both.
  std::sort(order.begin(), order.end(),
            [&](int32_t a, int32_t b) { return vocabulary.word(a) < vocabulary.word(b); });
  std::vector<int32_t> sortedId(static_cast<std::size_t>(words));
  wordOffsets_.reserve(static_cast<std::size_t>(words) + 1);
  for (int32_t i = 0; i < words; ++i) {
    // Translates a first-seen id into its rank. If "pain" was met first and "head" second, order
    // is {1, 0}, so "pain" goes from id 0 to 1 and "head" from 1 to 0. The tokens are renumbered
    // below to match.
    sortedId[order[i]] = i;
    wordOffsets_.push_back(static_cast<int32_t>(wordBytes_.size()));
    wordBytes_.append(vocabulary.word(order[i]));
  }
  wordOffsets_.push_back(static_cast<int32_t>(wordBytes_.size()));
  for (int32_t& t : tokens_) t = sortedId[t];

  // The segments of each word, each segment once.
  const int32_t segments = static_cast<int32_t>(segmentOffsets_.size()) - 1;
  std::vector<int32_t> last(static_cast<std::size_t>(words), -1);
  // Counts are gathered one place to the right, so that the running sum turns them into start
  // offsets: counts 2, 0, 3 become 0, 2, 2, 5, and word w owns the postings from offset w up to
  // offset w + 1.
  postingOffsets_.assign(static_cast<std::size_t>(words) + 1, 0);
  for (int32_t s = 0; s < segments; ++s)
    for (int32_t k = segmentOffsets_[s]; k < segmentOffsets_[s + 1]; ++k) {
      const int32_t w = tokens_[k];
      if (last[w] != s) {
        last[w] = s;
        ++postingOffsets_[w + 1];
      }
    }
  for (int32_t w = 0; w < words; ++w) postingOffsets_[w + 1] += postingOffsets_[w];
  postings_.resize(static_cast<std::size_t>(postingOffsets_[words]));
  std::vector<int32_t> fill(postingOffsets_.begin(), postingOffsets_.end() - 1);
  // Without this reset, the second pass would take a word's last segment from the first pass for
  // one already written, and a word found in a single segment would get no posting at all.
  std::fill(last.begin(), last.end(), -1);
  for (int32_t s = 0; s < segments; ++s)
    for (int32_t k = segmentOffsets_[s]; k < segmentOffsets_[s + 1]; ++k) {
      const int32_t w = tokens_[k];
      if (last[w] != s) {
        last[w] = s;
        postings_[fill[w]++] = s;
      }
    }
}

// The view points into wordBytes_ and is valid until the index is cleared or rebuilt.
std::string_view WordIndex::word(int32_t id) const {
  return std::string_view(wordBytes_).substr(static_cast<std::size_t>(wordOffsets_[id]),
                                             static_cast<std::size_t>(wordOffsets_[id + 1] - wordOffsets_[id]));
}

// Returns the ids of the words equal to the text, or beginning with it for a prefix, as a
// half-open range. Among "head", "heart", "heat", "pain" the prefix "hea" gives {0, 3}, while the
// whole word "hear" gives the empty {1, 1}. The text must already be folded.
WordIndex::Range WordIndex::wordRange(std::string_view folded, bool prefix) const {
  int32_t lo = 0, hi = wordCount();
  while (lo < hi) {  // first word not below the text
    const int32_t mid = lo + (hi - lo) / 2;
    if (word(mid) < folded) lo = mid + 1;
    else hi = mid;
  }
  if (!prefix) return lo < wordCount() && word(lo) == folded ? Range{lo, lo + 1} : Range{lo, lo};
  int32_t end = wordCount();
  int32_t a = lo;
  while (a < end) {  // first word after lo that does not begin with the text
    const int32_t mid = a + (end - a) / 2;
    if (word(mid).starts_with(folded)) a = mid + 1;
    else end = mid;
  }
  return {lo, a};
}

// Adds to bits the symptoms that contain any word of the range. A word in a rubric counts for its
// sub-rubrics as well, and one in a chapter's name for the whole chapter. The set is not emptied
// first, so callers can gather several ranges in it.
void WordIndex::markRange(std::vector<uint64_t>& bits, Range words) const {
  const int32_t n = symptomCount();
  for (int32_t w = words.first; w < words.last; ++w)
    for (int32_t k = postingOffsets_[w]; k < postingOffsets_[w + 1]; ++k) {
      const int32_t s = postings_[k];
      if (s < n) setBits(bits, s, spanEnd_[s]);
      else setBits(bits, chapterStart_[s - n], chapterStart_[s - n + 1]);
    }
}

// Tells whether the words stand side by side in the symptom's full text: chapter name, rubric,
// then sub-rubric. A phrase may therefore cross from one text into the next, as "head-pain" does
// for the rubric "Pain" in the chapter "Head". seq is a scratch buffer lent by the caller to spare
// allocations.
bool WordIndex::phraseAt(int32_t entry, const std::vector<Range>& words, std::vector<int32_t>& seq) const {
  const WordHit& e = entries_[entry];
  auto append = [&](int32_t segment) {
    seq.insert(seq.end(), tokens_.begin() + segmentOffsets_[segment], tokens_.begin() + segmentOffsets_[segment + 1]);
  };
  seq.clear();
  append(symptomCount() + e.chapter);
  // Entry 12 with sub 1 has its rubric at 12 - 1 - 1 = 10.
  if (e.sub >= 0) append(entry - e.sub - 1);  // the rubric comes right before its sub-rubrics
  append(entry);
  const std::size_t k = words.size();
  for (std::size_t i = 0; i + k <= seq.size(); ++i) {
    std::size_t j = 0;
    while (j < k && seq[i + j] >= words[j].first && seq[i + j] < words[j].last) ++j;
    if (j == k) return true;
  }
  return false;
}

// Every term has to hold for a hit. A query that cannot be understood comes back with an error and
// no hits; one that merely matches nothing comes back with neither.
WordSearchResult WordIndex::search(std::string_view query) const {
  WordSearchResult result;

  // ---- the terms ----
  std::vector<Term> terms;
  const RemedyNames* names = root_ && root_->remedyNames ? root_->remedyNames.get() : nullptr;
  // The remedies' names as a remedy term compares them, made at the first
  // remedy term of the query.
  std::vector<std::string> normalizedNames;
  std::string folded;
  // A term written again (a pasted text repeats its words) adds nothing: it
  // is looked at once, as its text and again as the words it stands for.
  std::unordered_set<std::string_view> seenTexts;
  std::unordered_set<std::string> seenTerms;
  auto seenText = [&](std::string_view text) { return !seenTexts.insert(text).second; };
  // What a term stands for, as bytes: equal for "Pain" and "pain".
  auto termKey = [](const Term& t) {
    std::string key{static_cast<char>(t.negate), static_cast<char>(t.remedy), static_cast<char>(t.minGrade)};
    auto put = [&](int32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (const Range& r : t.words) {
      put(r.first);
      put(r.last);
    }
    for (int32_t id : t.remedyIds) put(id);
    return key;
  };
  for (std::size_t i = 0; i < query.size();) {
    if (isBlank(query[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool quoted = false;
    // A quote toggles the state wherever it stands, so blanks inside quotes do not end the term,
    // even after a leading "-". An unclosed quote runs to the end of the query.
    while (i < query.size() && (quoted || !isBlank(query[i]))) {
      if (query[i] == '"') quoted = !quoted;
      ++i;
    }
    std::string_view text = query.substr(start, i - start);
    // Must be asked while text still points into the query: the set stores views, and unquoted,
    // which text may point to below, dies at the end of this round.
    if (seenText(text)) continue;
    // A remedy term in quotes ("@nux vomica") is read without them.
    std::string unquoted;
    if (text.find('"') != std::string_view::npos) {
      std::erase(unquoted.assign(text), '"');
      if (unquoted.starts_with('@') || unquoted.starts_with("-@")) text = unquoted;
    }
    Term term;
    if (text.front() == '-') {
      term.negate = true;
      text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '@') {
      term.remedy = true;
      std::string_view abbr = text.substr(1);
      const std::size_t colon = abbr.rfind(':');
      // The last colon splits off the least grade: "@nux-v:3" accepts entries of grade 3 and 4.
      // Without a colon the least grade stays 1.
      if (colon != std::string_view::npos) {
        const std::string_view grade = abbr.substr(colon + 1);
        if (grade.size() != 1 || grade[0] < '1' || grade[0] > '4') {
          result.error = std::string(kBadGrade) + std::string(text);
          return result;
        }
        term.minGrade = static_cast<uint8_t>(grade[0] - '0');
        abbr = abbr.substr(0, colon);
      }
      const std::string wanted = normalizedRemedyName(abbr);
      if (names && !wanted.empty()) {
        if (normalizedNames.empty())
          for (int32_t k = 0; k < names->count(); ++k) normalizedNames.push_back(normalizedRemedyName(names->at(k)));
        // Collects each position with that name, since the position in the name table is the
        // number remedy entries are matched by. Several remedies in one term mean any of them will
        // do.
        for (int32_t k = 0; k < static_cast<int32_t>(normalizedNames.size()); ++k)
          if (normalizedNames[k] == wanted) term.remedyIds.push_back(k);
      }
      // Not an abbreviation: the remedies whose full name begins so.
      if (term.remedyIds.empty() && names && !wanted.empty() && fullNames_) {
        const std::string namePrefix = singleBlanks(wanted);
        for (int32_t k = 0; k < names->count(); ++k)
          if (singleBlanks(cp1251::toLower(fullNames_->of(names->at(k)))).starts_with(namePrefix))
            term.remedyIds.push_back(k);
      }
      if (term.remedyIds.empty()) {
        result.error = std::string(kUnknownRemedy) + std::string(abbr.empty() ? text : abbr);
        return result;
      }
    } else {
      // The words of the term; a "*" right after a word makes it a prefix.
      const auto& fold = foldTable();
      folded.clear();
      // Runs one step past the end, where f is 0, so that a word reaching the end of the term is
      // stored as well. Quotes fold to 0 too and merely separate words.
      for (std::size_t k = 0; k <= text.size(); ++k) {
        const unsigned char f = k < text.size() ? fold[static_cast<unsigned char>(text[k])] : 0;
        if (f) {
          folded.push_back(static_cast<char>(f));
          continue;
        }
        if (folded.empty()) continue;
        // In "burn*-pain" the star ends "burn", which becomes a prefix, and "pain" follows as a
        // whole word of the same phrase.
        term.words.push_back(wordRange(folded, k < text.size() && text[k] == '*'));
        folded.clear();
      }
      if (term.words.empty()) continue;  // nothing to look for: "-", "*", "..."
    }
    if (seenTerms.insert(termKey(term)).second) terms.push_back(std::move(term));
  }
  // Terms that merely exclude do not make a search; an empty query ends here too. A remedy term
  // without "-" is enough.
  if (std::none_of(terms.begin(), terms.end(), [](const Term& t) { return !t.negate; })) {
    result.error = kNoSearchWords;
    return result;
  }

  // ---- the symptoms that satisfy them ----
  const int32_t n = symptomCount();
  const std::size_t blocks = (static_cast<std::size_t>(n) + 63) / 64;
  std::vector<uint64_t> bits(blocks, 0), term(blocks);
  // Every word of a word term must be in the text: the words' symptom sets,
  // intersected, hold every symptom where the term can be.
  auto wordsOf = [&](const Term& t, std::vector<uint64_t>& out) {
    std::vector<uint64_t> one(blocks);
    for (std::size_t k = 0; k < t.words.size(); ++k) {
      std::vector<uint64_t>& target = k == 0 ? out : one;
      std::fill(target.begin(), target.end(), 0);
      markRange(target, t.words[k]);
      if (k > 0)
        for (std::size_t b = 0; b < blocks; ++b) out[b] &= one[b];
    }
  };
  // A word the repertory does not have: no symptom holds a term with it,
  // every symptom lacks it.
  auto unknown = [](const Term& t) {
    return std::any_of(t.words.begin(), t.words.end(), [](const Range& r) { return r.first == r.last; });
  };
  for (const Term& t : terms)
    if (!t.remedy && !t.negate && unknown(t)) return result;
  // Excluding a word that occurs nowhere excludes nothing, so such terms are dropped before any
  // sets are built.
  std::erase_if(terms, [&](const Term& t) { return !t.remedy && t.negate && unknown(t); });
  auto none = [&] { return std::all_of(bits.begin(), bits.end(), [](uint64_t b) { return b == 0; }); };

  bool anyPositiveWords = false;
  for (const Term& t : terms)
    if (!t.remedy && !t.negate) {
      if (anyPositiveWords && none()) return result;
      wordsOf(t, term);
      // The first wanted term supplies the starting set and later ones narrow it, since bits is
      // still empty at this point.
      if (!anyPositiveWords) bits.swap(term);
      else
        for (std::size_t b = 0; b < blocks; ++b) bits[b] &= term[b];
      anyPositiveWords = true;
    }
  // A query with remedy terms alone, or with remedies and excluded words, starts from all
  // symptoms.
  if (!anyPositiveWords) setBits(bits, 0, n);
  if (none()) return result;
  // The symptoms with any of the words left out, in one set.
  std::fill(term.begin(), term.end(), 0);
  bool anyNegativeWord = false;
  for (const Term& t : terms)
    if (!t.remedy && t.negate && t.words.size() == 1) {
      markRange(term, t.words[0]);
      anyNegativeWord = true;
    }
  if (anyNegativeWord)
    for (std::size_t b = 0; b < blocks; ++b) bits[b] &= ~term[b];
  std::vector<int32_t> seq;
  for (const Term& t : terms)
    if (!t.remedy && t.words.size() > 1) {
      if (t.negate) {
        // For an excluded phrase, only symptoms that hold all its words can contain it, so the
        // others skip the check. For a wanted phrase, bits was already narrowed to such symptoms
        // above.
        wordsOf(t, term);
        for (std::size_t b = 0; b < blocks; ++b) term[b] &= bits[b];
      } else {
        term = bits;
      }
      forEachSetBit(term, [&](int32_t e) {
        // Clears the symptom when a wanted phrase is absent or an excluded one is present.
        if (phraseAt(e, t.words, seq) == t.negate) clearBit(bits, e);
      });
    }
  const ChapterList* list = root_ ? root_->chapters.get() : nullptr;
  // Remedies come last, because each check walks a remedy list; by now the set has been cut down
  // by the words.
  for (const Term& t : terms)
    if (t.remedy) {
      forEachSetBit(bits, [&](int32_t e) {
        const WordHit& h = entries_[e];
        const Chapter* c = list ? list->chapter(h.chapter) : nullptr;
        const Rubric* r = c ? c->rubric(h.rubric) : nullptr;
        const SubRubric* s = r && h.sub >= 0 ? r->subRubric(h.sub) : nullptr;
        // Unlike words, remedies are not inherited: a sub-rubric is judged by its own list, not by
        // that of its rubric. A missing list counts as holding no remedy, so it fails a wanted
        // term and passes an excluded one.
        const RemedyList* lek = h.sub >= 0 ? (s ? s->remedies.get() : nullptr) : (r ? r->remedies.get() : nullptr);
        bool holds = false;
        for (int32_t k = 0; lek && !holds && k < lek->entryCount(); ++k) {
          const RemedyEntry x = lek->entry(k);
          holds = x.grade >= t.minGrade &&
                  std::find(t.remedyIds.begin(), t.remedyIds.end(), x.remedy) != t.remedyIds.end();
        }
        if (holds == t.negate) clearBit(bits, e);
      });
    }

  std::size_t found = 0;
  for (uint64_t b : bits) found += static_cast<std::size_t>(std::popcount(b));
  result.hits.reserve(found);
  // Bits are visited in ascending order and entries_ follows the repertory, so the hits need no
  // sorting.
  forEachSetBit(bits, [&](int32_t e) { result.hits.push_back(entries_[e]); });
  return result;
}

// Joins the texts in the order phraseAt checks them, without tags. The blank between them keeps
// the last word of one text from merging with the first of the next, as their separate segments do
// in the index. Returns an empty string when the hit's rubric or sub-rubric cannot be reached.
std::string WordIndex::searchedText(const WordHit& hit) const {
  const ChapterList* list = root_ ? root_->chapters.get() : nullptr;
  const Chapter* c = list ? list->chapter(hit.chapter) : nullptr;
  const Rubric* r = c ? c->rubric(hit.rubric) : nullptr;
  if (!r) return {};
  const SubRubric* s = hit.sub >= 0 ? r->subRubric(hit.sub) : nullptr;
  if (hit.sub >= 0 && !s) return {};
  std::string out;
  appendWithoutTags(out, c->name);
  out.push_back(' ');
  appendWithoutTags(out, r->text);
  if (s) {
    out.push_back(' ');
    appendWithoutTags(out, s->text);
  }
  return out;
}
