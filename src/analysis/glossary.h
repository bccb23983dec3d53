// The Russian glossary of the repertory's English vocabulary: its reader,
// the Russian rendering of a symptom's text, the Russian stemmer, and the
// coverage of a repertory's words.
//
// The file (glossary-ru.txt beside dat.dat) is UTF-8 with LF line ends; a
// line starting with '#' is a comment, an empty line is skipped. Each other
// line is
//   word<TAB>русское; другое; ещё одно
// with the English word as the word index makes it (a run of lower-case
// Latin letters and digits) and its Russian equivalents separated by ';'
// (blanks around each are dropped). The first equivalent is the one the
// rendering uses; an equivalent may be several words. A '?' right after the
// TAB marks an uncertain line; nothing after the TAB (or after the '?')
// makes the word a function word: covered, and left out of the rendering.
// A line that breaks these rules (no TAB, a word that is not such a run, a
// character that is not UTF-8 or has no cp1251 form, a word given twice) is
// skipped and its number kept in skippedLines(); the rest of the file counts.
//
// In memory every text is cp1251, as everywhere in the core.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Repertory;
struct sb_stemmer;

inline constexpr const char* kGlossaryFileName = "glossary-ru.txt";

struct GlossaryEntry {
  std::vector<std::string> equivalents;  // cp1251, as written; empty for a function word
  bool uncertain = false;
};

// A stretch of a rendering: a Russian equivalent, or the text kept between
// and around them.
struct GlossPiece {
  std::string text;  // cp1251
  bool uncertain = false;
};

class Glossary {
 public:
  // Reads the glossary's text (UTF-8). Never fails: damaged lines are left out.
  static Glossary parse(std::string_view utf8);
  // Reads a glossary file. False (and an empty glossary) when the file cannot
  // be read; `error` then says why (cp1251).
  bool load(const std::string& path, std::string* error = nullptr);

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // The entry of a folded English word (as the word index makes it), or null.
  const GlossaryEntry* find(std::string_view word) const;
  // 1-based numbers of the lines skipped as damaged.
  const std::vector<int32_t>& skippedLines() const { return skipped_; }

  // Every entry, in no particular order.
  template <class F>
  void forEach(F&& f) const {
    for (const auto& [word, entry] : entries_) f(std::string_view(word), entry);
  }

  // The Russian rendering of a repertory text (cp1251, display tags allowed):
  // each word with a glossary line is replaced by its first equivalent, in
  // upper case when the word was, with a capital when the word had one;
  // other words and the punctuation are kept; a function word is left out
  // with the blanks and commas after it (before it, at the end).
  std::vector<GlossPiece> renderPieces(std::string_view text) const;
  std::string render(std::string_view text) const;

 private:
  // Looked up by a view, without a copy of the word.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view w) const noexcept { return std::hash<std::string_view>{}(w); }
  };
  std::unordered_map<std::string, GlossaryEntry, Hash, std::equal_to<>> entries_;
  std::vector<int32_t> skipped_;
};

// Folds a cp1251 Russian word for stemming: lower case, "ё" as "е".
std::string foldRussian(std::string_view word);

// The Snowball Russian stemmer on cp1251 words. One object is not to be used
// from two threads at once.
class RussianStemmer {
 public:
  RussianStemmer();
  ~RussianStemmer();
  RussianStemmer(const RussianStemmer&) = delete;
  RussianStemmer& operator=(const RussianStemmer&) = delete;

  // The stem of a folded cp1251 word (foldRussian); the word itself when the
  // stemmer is unavailable.
  std::string stem(std::string_view folded);

 private:
  sb_stemmer* stemmer_ = nullptr;
  std::string utf8_;
};

// How much of a repertory's symptom texts (rubrics and sub-rubrics, not the
// chapters' names) the glossary covers. A word counts when it has a Latin
// letter and is longer than one character; numbers and single letters do not.
struct GlossaryCoverage {
  int64_t occurrences = 0;
  int64_t covered = 0;
  // The words without a glossary line and how often they occur, most
  // frequent first (then in byte order).
  std::vector<std::pair<std::string, int64_t>> uncovered;
  double percent() const { return occurrences ? 100.0 * static_cast<double>(covered) / static_cast<double>(occurrences) : 100.0; }
};
GlossaryCoverage glossaryCoverage(const Repertory& root, const Glossary& glossary);
