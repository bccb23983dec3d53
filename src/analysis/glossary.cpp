/*
 * Reads the glossary into a map keyed by the folded English word and uses it in two ways: to
 * render a symptom's text in Russian and to count how many words of a repertory have a line. Both
 * strip the display tags first and cut words with wordSearchFold, so that a word reaches find in
 * the form the keys have. The Russian stemmer stands apart from the map: a word goes through
 * foldRussian first, then through stem, which converts to UTF-8 for the library and back.
 */
#include "analysis/glossary.h"

#include <libstemmer.h>

#include <algorithm>

#include "analysis/wordsearch.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

bool isEnglishWord(std::string_view w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The equivalents of a line's second half (after the TAB and the '?'), or
// false when it holds something the code page cannot show.
bool parseEquivalents(std::string_view utf8, std::vector<std::string>& out) {
  // The conversion puts '?' for what it cannot convert, and a '?' written in the file looks the
  // same, so either rejects the line. The uncertainty mark must therefore be removed before the
  // call. A second TAB fails as a control character.
  const std::string text = cp1251::fromUtf8(utf8);
  for (unsigned char c : text)
    if (c == '?' || c < ' ' || c == 0x98) return false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const std::string_view item = trimBlanks(rest.substr(0, semi));
    // Empty items are dropped: "a; ;b" gives two equivalents, while "" or ";" gives none, which
    // makes the word a function word.
    if (!item.empty()) out.emplace_back(item);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return true;
}

void removeTags(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      // A tag is taken to be three bytes long, so "a<b>c" becomes "ac". Near the end i may pass
      // the size, which the loop condition allows for.
      i += 3;
      continue;
    }
    out.push_back(text[i++]);
  }
}

bool isLatinUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isLatinLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// The equivalent in the case of the English word it stands for.
std::string inCaseOf(std::string_view english, const std::string& russian) {
  int upper = 0, lower = 0;
  for (unsigned char c : english) {
    upper += isLatinUpper(c);
    lower += isLatinLower(c);
  }
  // Two capitals are needed, so a single-letter word such as "I" gives a capital first letter, not
  // a whole word in capitals. Digits count as neither case.
  if (upper >= 2 && lower == 0) return cp1251::toUpper(russian);
  std::string out = russian;
  if (!english.empty() && isLatinUpper(static_cast<unsigned char>(english[0])) && !out.empty())
    out[0] = static_cast<char>(cp1251::toUpper(static_cast<unsigned char>(out[0])));
  return out;
}

bool isSoftSeparator(char c) { return c == ' ' || c == ',' || c == ';' || c == ':'; }

void append(std::vector<GlossPiece>& out, std::string_view text, bool uncertain) {
  if (text.empty()) return;
  // Neighbouring certain pieces grow into one; an uncertain equivalent keeps a piece of its own,
  // so that its flag covers nothing else.
  if (!out.empty() && out.back().uncertain == uncertain && !uncertain) out.back().text.append(text);
  else out.push_back({std::string(text), uncertain});
}

// Drops from the end of the rendering the characters `drop` accepts, across
// the kept pieces only.
template <class F>
void trimEnd(std::vector<GlossPiece>& out, F&& drop) {
  // Stops at an uncertain piece, whose text is an equivalent and not a separator. A piece trimmed
  // to nothing is removed, so no empty piece is left in the rendering.
  while (!out.empty() && !out.back().uncertain) {
    std::string& t = out.back().text;
    while (!t.empty() && drop(t.back())) t.pop_back();
    if (!t.empty()) return;
    out.pop_back();
  }
}

}  // namespace

Glossary Glossary::parse(std::string_view utf8) {
  Glossary g;
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  int32_t number = 0;
  std::vector<std::string> equivalents;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = utf8.find('\n', at);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(at, end - at);
    at = end + 1;
    // Counted before comments and empty lines are passed over, so the numbers kept for skipped
    // lines are those of the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::string_view word = tab == std::string_view::npos ? line : line.substr(0, tab);
    GlossaryEntry entry;
    std::string_view rest = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    if (!rest.empty() && rest.front() == '?') {
      entry.uncertain = true;
      rest.remove_prefix(1);
    }
    // The duplicate test makes the first line of a word stand. A line of blanks alone is not
    // empty, so it fails here for want of a TAB and is listed as skipped.
    if (tab == std::string_view::npos || !isEnglishWord(word) || !parseEquivalents(rest, entry.equivalents) ||
        g.entries_.find(word) != g.entries_.end()) {
      g.skipped_.push_back(number);
      continue;
    }
    g.entries_.emplace(std::string(word), std::move(entry));
  }
  return g;
}

bool Glossary::load(const std::string& path, std::string* error) {
  *this = {};
  std::string bytes;
  try {
    bytes = textfile::readAll(path);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  *this = parse(bytes);
  return true;
}

// The pointer leads into the map and is good only until the glossary is loaded or assigned again.
const GlossaryEntry* Glossary::find(std::string_view word) const {
  const auto it = entries_.find(word);
  return it == entries_.end() ? nullptr : &it->second;
}

// Walks the text as alternating runs of separators and words. With "in" and "the" as function
// words, "pain in the head" keeps the blank after "pain", drops each function word with its
// following blank, and so leaves one blank between the two equivalents.
std::vector<GlossPiece> Glossary::renderPieces(std::string_view text) const {
  std::string plain;
  removeTags(text, plain);
  std::vector<GlossPiece> out;
  std::string folded;
  std::size_t i = 0;
  const std::size_t n = plain.size();
  auto isWordByte = [](char c) { return wordSearchFold(static_cast<unsigned char>(c)) != 0; };
  while (i < n) {
    if (!isWordByte(plain[i])) {
      const std::size_t start = i;
      while (i < n && !isWordByte(plain[i])) ++i;
      append(out, std::string_view(plain).substr(start, i - start), false);
      continue;
    }
    const std::size_t start = i;
    folded.clear();
    while (i < n && isWordByte(plain[i])) folded.push_back(static_cast<char>(wordSearchFold(static_cast<unsigned char>(plain[i++]))));
    // The word as written is kept beside its folded form: the map needs the folded one, while
    // inCaseOf and an unknown word need the original letters.
    const std::string_view word = std::string_view(plain).substr(start, i - start);
    const GlossaryEntry* e = entries_.empty() ? nullptr : find(folded);
    if (!e) {
      append(out, word, false);
      continue;
    }
    if (!e->equivalents.empty()) {
      append(out, inCaseOf(word, e->equivalents.front()), e->uncertain);
      continue;
    }
    // A function word goes with the blanks and commas after it; a harder
    // separator (a bracket, a full stop) stays.
    const std::size_t sepStart = i;
    while (i < n && !isWordByte(plain[i])) ++i;
    std::string_view sep = std::string_view(plain).substr(sepStart, i - sepStart);
    const bool last = i >= n;
    const bool soft = std::all_of(sep.begin(), sep.end(), isSoftSeparator);
    // The separator before the function word is already in the rendering and now serves the next
    // word.
    if (soft && !last) continue;
    // At the end nothing follows to be separated, so soft separators go on both sides: "head, the"
    // leaves only the equivalent of "head", while a closing full stop is kept. Elsewhere only
    // blanks are trimmed, since the hard separator brings its own: "pain in (head)" would
    // otherwise have two blanks before the bracket.
    if (last) {
      trimEnd(out, isSoftSeparator);
      while (!sep.empty() && isSoftSeparator(sep.front())) sep.remove_prefix(1);
    } else {
      trimEnd(out, [](char c) { return c == ' '; });
    }
    append(out, sep, false);
  }
  return out;
}

std::string Glossary::render(std::string_view text) const {
  std::string out;
  for (const GlossPiece& p : renderPieces(text)) out += p.text;
  return out;
}

std::string foldRussian(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    c = static_cast<char>(cp1251::toLower(static_cast<unsigned char>(c)));
    // Comes after the lowering, so only the small letter's byte has to be tested.
    if (static_cast<unsigned char>(c) == 0xB8) c = static_cast<char>(0xE5);  // ё -> е
  }
  return out;
}

// The library gives null when it cannot make the stemmer; stem then returns its words unchanged.
RussianStemmer::RussianStemmer() : stemmer_(sb_stemmer_new("russian", "UTF_8")) {}

RussianStemmer::~RussianStemmer() {
  if (stemmer_) sb_stemmer_delete(stemmer_);
}

std::string RussianStemmer::stem(std::string_view folded) {
  if (!stemmer_ || folded.empty()) return std::string(folded);
  utf8_ = cp1251::toUtf8(folded);
  const sb_symbol* s =
      sb_stemmer_stem(stemmer_, reinterpret_cast<const sb_symbol*>(utf8_.data()), static_cast<int>(utf8_.size()));
  if (!s) return std::string(folded);  // out of memory
  // The length is in UTF-8 bytes, not letters. The result lies in the stemmer's own buffer, which
  // the next call overwrites, so it is converted into a new string before returning.
  const int length = sb_stemmer_length(stemmer_);
  return cp1251::fromUtf8(std::string_view(reinterpret_cast<const char*>(s), static_cast<std::size_t>(length)));
}

GlossaryCoverage glossaryCoverage(const Repertory& root, const Glossary& glossary) {
  GlossaryCoverage result;
  std::unordered_map<std::string, int64_t> missing;
  std::string plain, word;
  auto count = [&](std::string_view text) {
    removeTags(text, plain);
    // The added blank ends the last word, so the loop counts it too and leaves the shared word
    // buffer empty for the next text.
    plain.push_back(' ');
    bool latin = false;
    for (char ch : plain) {
      const unsigned char f = wordSearchFold(static_cast<unsigned char>(ch));
      if (f) {
        word.push_back(static_cast<char>(f));
        latin |= isLatinLower(f);
        continue;
      }
      // "12" has no letter and "a" is too short, so neither counts; "b12" does.
      if (latin && word.size() > 1) {
        ++result.occurrences;
        if (glossary.find(word)) ++result.covered;
        else ++missing[word];
      }
      word.clear();
      latin = false;
    }
  };
  const ChapterList* list = root.chapters.get();
  for (int32_t c = 0; list && c < list->chapterCount(); ++c) {
    const Chapter* chapter = list->chapter(c);
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      count(rubric->text);
      for (int32_t s = 0; s < rubric->subRubricCount(); ++s) count(rubric->subRubric(s)->text);
    }
  }
  result.uncovered.assign(missing.begin(), missing.end());
  std::sort(result.uncovered.begin(), result.uncovered.end(), [](const auto& a, const auto& b) {
    // The map gives its words in no fixed order; the byte order among equal counts makes the list
    // the same on each run.
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return result;
}
