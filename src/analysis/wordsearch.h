// Word search across the whole repertory: an index of the words of every
// rubric and sub-rubric, the query language and its matcher.
//
// The text searched for a rubric is its chapter's name, a blank and the
// rubric's text; for a sub-rubric its chapter's name, its rubric's text and
// its own, blank-separated. Display tags ("<" and the two characters after
// it) are removed first. Words are maximal runs of cp1251 letters (Latin and
// Cyrillic) and digits; they compare without case, with "ё" equal to "е".
//
// A query is blank-separated terms, all of which must hold:
//   word        the text has this word
//   wor*        the text has a word beginning with "wor"
//   a-b, "a b"  the text has these words one right after the other (any of
//               them may end in "*")
//   -term       the text does not have it (also -@abbr)
//   @abbr       the symptom's own remedy list holds that remedy (case and a
//               final "." ignored); @abbr:N with grade N (1-4) or higher.
//               A term that is no abbreviation stands for every remedy whose
//               full name begins with it (@arsenicum; "@nux vomica" in
//               quotes), when full names are known
// Double quotes only keep blanks inside a term; an unclosed quote runs to the
// end of the query. A term without words is left out.
//
// The index borrows the repertory: it must be built again (or dropped) when
// the repertory is cleared, loaded or imported, and must not outlive the data
// root. A search over a dropped repertory finds nothing rather than failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Repertory;
class RemedyFullNames;

// One symptom found: chapter, rubric and sub-rubric positions (sub -1 for a
// rubric) and the number of entries of its own remedy list.
struct WordHit {
  int32_t chapter = -1;
  int32_t rubric = -1;
  int32_t sub = -1;
  int32_t remedies = 0;
  bool operator==(const WordHit&) const = default;
};

struct WordSearchResult {
  std::string error;           // cp1251; empty when the query was understood
  std::vector<WordHit> hits;   // in repertory order; empty with an error
};

// The error texts of a query.
inline constexpr const char* kNoSearchWords = "\xe2 \xe7\xe0\xef\xf0\xee\xf1\xe5 \xed\xe5\xf2 \xf1\xeb\xee\xe2 "
                                              "\xe4\xeb\xff \xef\xee\xe8\xf1\xea\xe0";  // в запросе нет слов для поиска
inline constexpr const char* kUnknownRemedy = "\xed\xe5\xe8\xe7\xe2\xe5\xf1\xf2\xed\xfb\xe9 "
                                              "\xef\xf0\xe5\xef\xe0\xf0\xe0\xf2: ";  // неизвестный препарат: 
inline constexpr const char* kBadGrade = "\xf1\xf2\xe5\xef\xe5\xed\xfc \xef\xf0\xe5\xef\xe0\xf0\xe0\xf2\xe0 "
                                         "\xe4\xee\xeb\xe6\xed\xe0 \xe1\xfb\xf2\xfc \xee\xf2 1 \xe4\xee 4: ";
                                         // степень препарата должна быть от 1 до 4: 

// The searchable form of a byte: its lower case with "ё" as "е", or 0 for a
// byte that separates words.
unsigned char wordSearchFold(unsigned char byte);

class WordIndex {
 public:
  WordIndex() = default;
  // Indexes the repertory as it is now.
  explicit WordIndex(const Repertory& root) { build(root); }
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // Indexes the repertory again, replacing what was there.
  void build(const Repertory& root);
  // Forgets the repertory (before it is cleared or replaced).
  void clear();
  bool isBuilt() const { return root_ != nullptr; }

  // Symptoms indexed and distinct words.
  int32_t symptomCount() const { return static_cast<int32_t>(entries_.size()); }
  int32_t wordCount() const { return static_cast<int32_t>(wordOffsets_.empty() ? 0 : wordOffsets_.size() - 1); }

  // The remedies' full names for @ terms (borrowed; null: none).
  void setFullNames(const RemedyFullNames* names) { fullNames_ = names; }

  // Runs a query (cp1251). Cheap enough for every keystroke.
  WordSearchResult search(std::string_view query) const;

  // The text searched for a hit: chapter name, rubric text and sub-rubric
  // text, blank-separated, tags removed. Empty for a hit the repertory no
  // longer holds.
  std::string searchedText(const WordHit& hit) const;

 private:
  struct Term;
  struct Range {
    int32_t first = 0, last = 0;  // word ids [first, last)
  };
  Range wordRange(std::string_view folded, bool prefix) const;
  void markRange(std::vector<uint64_t>& bits, Range words) const;
  bool phraseAt(int32_t entry, const std::vector<Range>& words, std::vector<int32_t>& scratch) const;
  std::string_view word(int32_t id) const;

  const Repertory* root_ = nullptr;
  const RemedyFullNames* fullNames_ = nullptr;
  // Symptoms in repertory order; a rubric's span runs over its sub-rubrics.
  std::vector<WordHit> entries_;
  std::vector<int32_t> spanEnd_;
  std::vector<int32_t> chapterStart_;  // first entry of each chapter, then the entry count
  // Word ids of each segment: segment e < entry count is symptom e's own
  // text, entry count + c is chapter c's name.
  std::vector<int32_t> segmentOffsets_;
  std::vector<int32_t> tokens_;
  // The vocabulary in byte order, so that the words with a prefix are one id
  // range; and the segments holding each word.
  std::string wordBytes_;
  std::vector<int32_t> wordOffsets_;
  std::vector<int32_t> postingOffsets_;
  std::vector<int32_t> postings_;
};
