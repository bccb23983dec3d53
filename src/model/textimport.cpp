// Compiling the repertory from tree.txt and 1.txt.
//
// Both sources are read into memory once and walked as views of their lines;
// a line is copied only where its text is kept (rubric texts, remedy source
// texts) or where brace codes or brackets have to be cut out of it.
#include "model/textimport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

// Lower case, then the look-alike letters, with blanks and full stops
// marked 0 (dropped from an abbreviation): the untagged token's one table.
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

// Lines end at LF, CR LF or a lone CR.
std::vector<std::string_view> lineViews(std::string_view text) { return textfile::lineViews(text); }

FoldTable::FoldTable() {
  const Bytes& lower = caseTables().lower;
  for (int i = 0; i < 256; ++i) fold[i] = kHomoglyphTable[lower[i]];
}

const FoldTable kFold;

// "см." or "сравните" anywhere in the line, in any case.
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

bool hasCrossReferenceWord(std::string_view line) {
  const Bytes& lower = caseTables().lower;
  for (const char letter : {'\xF1', '\xD1'}) {  // "с", "С"
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
      const char* hit = static_cast<const char*>(std::memchr(p, letter, static_cast<std::size_t>(end - p)));
      if (!hit) break;
      if (referenceWordAt(line, static_cast<std::size_t>(hit - line.data()), lower)) return true;
      p = hit + 1;
    }
  }
  return false;
}

enum LineClass : uint8_t {
  kClassKnown = 1,
  kClassColon = 2,
  kClassReference = 4,
};

// Per-line classification, computed once: the heading search and the block
// parser both walk the lines between two headings.
class LineClasses {
 public:
  explicit LineClasses(const std::vector<std::string_view>& lines) : lines_(lines), classes_(lines.size(), 0) {}

  uint8_t of(std::size_t i) {
    uint8_t& c = classes_[i];
    if (!c) {
      std::string_view line = lines_[i];
      c = kClassKnown;
      if (std::memchr(line.data(), ':', line.size())) c |= kClassColon;
      if (hasCrossReferenceWord(line)) c |= kClassReference;
    }
    return c;
  }
  // Neither a colon nor a cross-reference word: a heading, an empty line or
  // a line that is no entry; it ends a chapter's block.
  bool headingLike(std::size_t i) { return (of(i) & (kClassColon | kClassReference)) == 0; }
  bool crossReference(std::size_t i) { return (of(i) & kClassReference) != 0; }

 private:
  const std::vector<std::string_view>& lines_;
  std::vector<uint8_t> classes_;
};

// Deletes each occurrence of `mark` together with the two characters after
// it, scanning left to right (a deleted character is never a mark).
// Returns `text` itself when it holds no mark.
std::string_view cutCodes(std::string_view text, char mark, std::string& scratch) {
  const char* first = static_cast<const char*>(std::memchr(text.data(), mark, text.size()));
  if (!first) return text;
  std::size_t i = static_cast<std::size_t>(first - text.data());
  scratch.assign(text.data(), i);
  while (i < text.size()) {
    if (text[i] == mark) {
      i += 3;
    } else {
      scratch.push_back(text[i]);
      ++i;
    }
  }
  return scratch;
}

uint8_t markupFlags(std::string_view line) {
  uint8_t flags = kFlagBase1 | kFlagBase2;
  std::size_t i = 0;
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

// FNV-1a over the folded bytes of an abbreviation; the name cache finishes
// it with a last mix.
constexpr uint64_t kHashSeed = 1469598103934665603ull;
inline uint64_t hashStep(uint64_t h, unsigned char c) { return (h ^ c) * 1099511628211ull; }

// Folds the token that starts at `p` and runs to the next comma (or `end`)
// into an abbreviation at `out` (room for the token's length), reading each
// byte once; returns where the token stops. *grade is its grade, *length 0
// for a rejected token, *hash the hash of what was written.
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
const char* foldToken(const char* p, const char* end, char* out, uint8_t* grade, std::size_t* length,
                      uint64_t* hash) {
  const unsigned char* fold = kFold.fold.data();
  const unsigned char* upper = kCase.upper.data();
  const unsigned char* lower = kCase.lower.data();
  char* w = out;
  uint64_t h = kHashSeed;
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
          *hash = kHashSeed;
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
    if (k != ' ' && k != '.') {
      const unsigned char f = fold[k];
      *w++ = static_cast<char>(f);
      h = hashStep(h, f);
    }
  }
  *grade = tagGrade ? tagGrade : (capitals ? 4 : 1);
  *length = static_cast<std::size_t>(w - out);
  *hash = h;
  return q;
}

// Exact abbreviation -> position in the remedy-name table, for the names
// this import has looked up already. Abbreviations come out lower-cased, so
// two that differ are never equal ignoring case, and the table, which only
// grows, keeps answering a name with the same first match.
class NameCache {
 public:
  explicit NameCache(RemedyNames* names) : names_(names), slots_(1024, -1) {}

  // `h` is the FNV-1a hash foldToken gave for the name.
  int32_t intern(std::string_view name, uint64_t h) {
    h ^= h >> 29;
    std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(h) & mask;
    while (slots_[at] >= 0) {
      const Entry& e = entries_[static_cast<std::size_t>(slots_[at])];
      if (e.hash == h && e.name == name) return e.position;
      at = (at + 1) & mask;
    }
    int32_t position = names_->indexOf(name);
    if (position < 0) position = names_->add(std::string(name));
    slots_[at] = static_cast<int32_t>(entries_.size());
    entries_.push_back({h, std::string(name), position});
    if (entries_.size() * 2 > slots_.size()) grow();
    return position;
  }

 private:
  struct Entry {
    uint64_t hash;
    std::string name;
    int32_t position;
  };
  void grow() {
    std::vector<int32_t> slots(slots_.size() * 2, -1);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t at = static_cast<std::size_t>(entries_[i].hash) & mask;
      while (slots[at] >= 0) at = (at + 1) & mask;
      slots[at] = static_cast<int32_t>(i);
    }
    slots_.swap(slots);
  }

  RemedyNames* names_;
  std::vector<int32_t> slots_;
  std::vector<Entry> entries_;
};

class Importer {
 public:
  explicit Importer(Repertory* root) : names_(root->remedyNames.get()) {}

  void parseBlock(Chapter* chapter, const std::vector<std::string_view>& lines, LineClasses& classes,
                  std::size_t first) {
    Rubric* lastPlain = nullptr;  // the chapter's last rubric that is no cross-reference
    for (std::size_t i = first; i < lines.size() && !classes.headingLike(i); ++i)
      parseLine(chapter, lines[i], classes.crossReference(i), lastPlain);
  }

 private:
  void parseLine(Chapter* chapter, std::string_view raw, bool crossReference, Rubric*& lastPlain) {
    const uint8_t flags = markupFlags(raw);
    const std::string_view line = cutCodes(raw, '{', braceFree_);
    if (crossReference) {
      Rubric* rubric = chapter->newRubric();
      rubric->flags = flags;
      rubric->text.assign(line);
      rubric->reference = 1;
      return;
    }
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const std::string_view remedyPart = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);

    if (isSubRubricName(name)) {
      if (!lastPlain) return;  // no rubric to hang it on
      SubRubric* sub = lastPlain->newSubRubric();
      sub->text.assign(name);
      sub->flags = flags;
      fillRemedies(sub->remedies.get(), remedyPart);
      return;
    }

    Rubric* rubric = chapter->newRubric();
    rubric->flags = flags;
    lastPlain = rubric;
    if (hasItalicTag(name)) {
      // "TEXT <i>detail: remedies" is a rubric TEXT with a first sub-rubric.
      const std::size_t cut = firstItalicOpening(name);
      rubric->text.assign(name.substr(0, cut));
      SubRubric* sub = rubric->newSubRubric();
      sub->text.reserve(name.size() - cut);
      sub->text.assign("<I>");
      sub->text.append(name.substr(cut + 3));
      sub->flags = flags;
      fillRemedies(sub->remedies.get(), remedyPart);
      return;
    }
    rubric->text.assign(name);
    fillRemedies(rubric->remedies.get(), remedyPart);
  }

  // Tokens are separated by commas, after blanks and commas; passages in
  // brackets name no remedy (brackets do not nest, an unclosed one runs to
  // the end). Each abbreviation counts once, with its first grade; a list
  // without a single good token keeps no source text.
  //
  // One pass per token: its end is found with memchr, and the same loop
  // that folds its bytes into the abbreviation decides its grade and hashes
  // it for the name lookup. Only a token with a tag takes the longer way.
  void fillRemedies(RemedyList* list, std::string_view remedyPart) {
    if (remedyPart.empty()) return;
    std::string_view text = remedyPart;
    if (std::memchr(remedyPart.data(), '(', remedyPart.size()) ||
        std::memchr(remedyPart.data(), ')', remedyPart.size())) {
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
    }

    nextList();
    entries_.clear();
    if (abbreviation_.size() < text.size()) abbreviation_.resize(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
      while (p < end && (*p == ' ' || *p == ',')) ++p;
      if (p == end) break;
      std::size_t length = 0;
      uint64_t h = 0;
      uint8_t grade = 1;
      p = foldToken(p, end, abbreviation_.data(), &grade, &length, &h);
      if (length == 0) continue;
      const std::string_view abbreviation(abbreviation_.data(), length);
      // Equal abbreviations and only those share a table position.
      const int32_t position = names_.intern(abbreviation, h);
      if (static_cast<std::size_t>(position) >= seen_.size()) seen_.resize(static_cast<std::size_t>(position) * 2 + 64, 0);
      if (seen_[static_cast<std::size_t>(position)] == list_) continue;
      seen_[static_cast<std::size_t>(position)] = list_;
      entries_.push_back({position, grade});
    }
    if (entries_.empty()) return;

    list->clearEntries();
    list->setSourceText(remedyPart);
    list->reserve(static_cast<int32_t>(entries_.size()));
    for (const RemedyEntry& e : entries_) list->appendEntry(e.remedy, e.grade);
  }

  void nextList() {
    if (++list_ == 0) {  // the counter wrapped: forget every mark
      std::fill(seen_.begin(), seen_.end(), 0);
      list_ = 1;
    }
  }

  NameCache names_;
  std::vector<uint32_t> seen_;  // per table position: the last list that named it
  uint32_t list_ = 0;
  std::vector<RemedyEntry> entries_;
  std::string braceFree_;
  std::string unbracketed_;
  std::string abbreviation_;
};

// Line of chapter k's heading, searched from `from` on (that line included).
// npos when no line matches.
std::size_t findHeading(const std::vector<std::string_view>& lines, LineClasses& classes, std::size_t from,
                        std::string_view lowerName, std::string& braceFree, std::string& bare) {
  const Bytes& lower = caseTables().lower;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (!classes.headingLike(i)) continue;
    std::string_view text = cutCodes(cutCodes(lines[i], '{', braceFree), '<', bare);
    if (text.size() != lowerName.size()) continue;
    std::size_t k = 0;
    while (k < text.size() && lower[uc(text[k])] == uc(lowerName[k])) ++k;
    if (k == text.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

NormalizedToken normalizeRemedyToken(std::string_view token) {
  // A comma would end the token early; the tokenizer never hands one over.
  NormalizedToken result;
  result.abbreviation.resize(token.size());
  std::size_t length = 0;
  uint64_t hash = 0;
  foldToken(token.data(), token.data() + token.size(), result.abbreviation.data(), &result.grade, &length, &hash);
  result.abbreviation.resize(length);
  return result;
}

std::vector<std::string> importTextSourcesFromMemory(Repertory* root, std::string_view chapterList,
                                                     std::string_view rubricText) {
  std::vector<std::string> missing;
  if (!root) return missing;
  // The nodes, lists and source texts go into the root's arena.
  if (root->arena()->empty()) root->arena()->expect(rubricText.size() + chapterList.size());
  ArenaScope scope(root->arena());
  const std::vector<std::string_view> treeLines = lineViews(chapterList);
  const std::vector<std::string_view> lines = lineViews(rubricText);
  LineClasses classes(lines);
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
  // chapter before; a heading that is missing sends every later search to
  // the last line.
  const std::size_t lastLine = lines.empty() ? 0 : lines.size() - 1;
  std::vector<std::size_t> headings(imported.size(), lastLine);
  {
    std::string braceFree, bare;
    std::size_t from = 0;
    for (std::size_t k = 0; k < imported.size(); ++k) {
      std::string lowerName = cp1251::toLower(imported[k]->name);
      std::size_t at = findHeading(lines, classes, from, lowerName, braceFree, bare);
      if (at == std::string_view::npos) {
        at = lastLine;
        missing.push_back(imported[k]->name);
      }
      headings[k] = at;
      from = at;
    }
  }

  Importer importer(root);
  for (std::size_t k = 0; k < imported.size(); ++k) {
    if (bar) bar->setPosition(static_cast<int>(k));
    importer.parseBlock(imported[k], lines, classes, headings[k] + 1);
  }

  // A rubric that got no remedies and exactly one sub-rubric takes that
  // sub-rubric's text and remedies.
  for (int32_t c = 0; c < list->chapterCount(); ++c) {
    Chapter* chapter = list->chapter(c);
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) chapter->rubric(r)->absorbSingleSubRubric();
  }

  // The derived views, as a database load builds them: every chapter in list
  // order (a group head before its continuation chapters), then the general
  // modalities.
  for (int32_t c = 0; c < list->chapterCount(); ++c) list->chapter(c)->buildViews();
  list->buildGeneralModalities();
  return missing;
}

std::vector<std::string> importTextSources(Repertory* root, const std::string& chapterListPath,
                                           const std::string& rubricTextPath) {
  const std::string chapterList = textfile::readAll(chapterListPath);
  const std::string rubricText = textfile::readAll(rubricTextPath);
  return importTextSourcesFromMemory(root, chapterList, rubricText);
}

bool hasRubrics(const Repertory& root) {
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c)
    if (root.chapters->chapter(c)->rubricCount() > 0) return true;
  return false;
}
