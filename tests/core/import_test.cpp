#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/repertory.h"
#include "model/progress.h"
#include "model/recordstream.h"
#include "model/textimport.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

using namespace std::string_literals;

// Sources are written here in UTF-8 and imported as cp1251.
std::string cp(std::string_view utf8) { return cp1251::fromUtf8(utf8); }
std::string utf(std::string_view bytes) { return cp1251::toUtf8(bytes); }

struct Import {
  std::unique_ptr<Repertory> root = std::make_unique<Repertory>();
  std::vector<std::string> missing;  // UTF-8

  Import(std::string_view tree, std::string_view text) {
    for (const std::string& name : importTextSourcesFromMemory(root.get(), cp(tree), cp(text)))
      missing.push_back(utf(name));
  }
  ChapterList& chapters() const { return *root->chapters; }
  Chapter* chapter(int32_t i) const { return root->chapters->chapter(i); }
  const RemedyNames& names() const { return *root->remedyNames; }

  std::string remedies(const RemedyList& list) const {
    std::string out;
    for (int32_t i = 0; i < list.entryCount(); ++i) {
      RemedyEntry e = list.entry(i);
      out += " " + utf(names().at(e.remedy)) + "/" + std::to_string(e.grade);
    }
    return out;
  }
  // One line per rubric ("R text [flags]", "X text [flags]" for a
  // cross-reference) and per sub-rubric ("  S text [flags]"), each followed
  // by its remedies as "name/grade".
  std::string dump(int32_t c) const {
    std::string out;
    const Chapter* ch = chapter(c);
    if (!ch) return "no chapter";
    for (int32_t r = 0; r < ch->rubricCount(); ++r) {
      const Rubric* rubric = ch->rubric(r);
      out += rubric->reference ? "X " : "R ";
      out += utf(rubric->text) + " [" + std::to_string(rubric->flags) + "]" + remedies(*rubric->remedies) + "\n";
      for (int32_t s = 0; s < rubric->subRubricCount(); ++s) {
        const SubRubric* sub = rubric->subRubric(s);
        out += "  S " + utf(sub->text) + " [" + std::to_string(sub->flags) + "]" + remedies(*sub->remedies) + "\n";
      }
    }
    return out;
  }
};

// ---- remedy tokens ----

TEST(NormalizeRemedyToken, GradesAndAbbreviations) {
  struct Case {
    const char* token;  // UTF-8
    const char* abbreviation;
    int grade;  // not looked at for a rejected token
  } cases[] = {
      {"Acon.", "acon", 1},
      {"ACON.", "acon", 4},
      {"<B>Acon.", "acon", 3},
      {"<b>ACON.", "acon", 3},       // a tag outranks capitals
      {"<I>acon.", "acon", 2},
      {"<i>ACON", "acon", 2},
      {"<b><i>Acon.", "acon", 2},    // the last tag found wins
      {"<i><b>Acon.", "<b>acon", 2}, // the scan moves past the bold tag
      {"Acon<b>x", "aconx", 3},
      {"ab<ix", "ab", 2},
      {"x<", "x<", 1},               // the last character starts no tag
      {"123", "123", 4},             // no letters: equal to its upper case
      {"Kali-c.", "kali-c", 1},
      // blanks and full stops vanish; tabs are kept
      {"Ac on.", "acon", 1},
      {"A.c.on", "acon", 1},
      {"acon..", "acon", 1},
      {"  acon. ", "acon", 1},
      {"acon\t", "acon\t", 1},
      // Cyrillic look-alikes become Latin letters
      {"Асоn.", "acon", 1},
      {"АСОN.", "acon", 4},
      {"Вагу-с.", "bary-c", 1},
      {"Бар.", "бap", 1},
      // rejected: a bold tag at the end, or leaving only "<" at its place
      {"Acon.<b>", "", 3},
      {"Acon<b><", "", 3},
      {"<B>", "", 3},
      {"<b", "", 3},
      {"a<b>", "", 3},
      // rejected: nothing left
      {".", "", 4},
      {" . ", "", 4},
      {"<I", "", 2},
  };
  for (const Case& c : cases) {
    NormalizedToken t = normalizeRemedyToken(cp(c.token));
    EXPECT_EQ(utf(t.abbreviation), c.abbreviation) << c.token;
    if (*c.abbreviation) {
      EXPECT_EQ(t.grade, c.grade) << c.token;
    }
  }
}

// ---- chapter list ----

class RecordingBar : public ProgressBar {
 public:
  std::vector<int> calls;  // maximum as -(value + 1000), positions as they come
  void setMaximum(int maximum) override { calls.push_back(-(maximum + 1000)); }
  void setPosition(int position) override { calls.push_back(position); }
};

TEST(Import, ChapterListLines) {
  Import im("A\r\n  B\n\n C\r\n \n\tE\r\nD", "");
  struct Expect {
    const char* name;
    int continuation;
  } expect[] = {{"A", 0}, {" B", 1}, {"C", 1}, {"", 1}, {"\tE", 0}, {"D", 0}};
  ASSERT_EQ(im.chapters().chapterCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(utf(im.chapter(i)->name), expect[i].name) << i;
    EXPECT_EQ(im.chapter(i)->continuation, expect[i].continuation) << i;
    EXPECT_EQ(im.chapter(i)->rubricCount(), 0) << i;
  }
  // an empty rubric text finds no heading
  EXPECT_EQ(im.missing.size(), 6u);

  Import none("\n\r\n\n", "A\nr: Acon.\n");
  EXPECT_EQ(none.chapters().chapterCount(), 0);
  EXPECT_EQ(none.names().count(), 0);
}

// LF, CR LF and a lone CR end lines alike, in both sources and mixed.
TEST(Import, EveryLineEndGivesTheSameRepertory) {
  const std::string tree = "Голова\n Зрение\n";
  const std::string text = "Голова\nBOLD: <B>Acon., bell.\n<I>morning{M}: <I>bell.\nЗрение\nDIM{L}: acon.\n";
  auto describe = [](const Import& im) {
    std::string out;
    for (int32_t c = 0; c < im.chapters().chapterCount(); ++c) {
      const Chapter* chapter = im.chapter(c);
      out += utf(chapter->name) + "|";
      for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
        const Rubric* rubric = chapter->rubric(r);
        out += utf(rubric->text) + "=" + im.remedies(*rubric->remedies) + ";";
        for (int32_t k = 0; k < rubric->subRubricCount(); ++k)
          out += utf(rubric->subRubric(k)->text) + "=" + im.remedies(*rubric->subRubric(k)->remedies) + ";";
      }
      out += "\n";
    }
    return out;
  };
  auto withEnds = [](std::string s, const char* end) {
    std::string out;
    for (char ch : s) ch == '\n' ? out += end : out += ch;
    return out;
  };
  const Import lf(tree, text);
  const std::string expected = describe(lf);
  ASSERT_EQ(lf.chapter(0)->rubricCount(), 1);
  ASSERT_EQ(lf.chapter(1)->rubricCount(), 1);
  for (const char* end : {"\r\n", "\r"}) {
    SCOPED_TRACE(end == std::string("\r") ? "CR" : "CR LF");
    EXPECT_EQ(describe(Import(withEnds(tree, end), withEnds(text, end))), expected);
  }
  EXPECT_EQ(describe(Import("Голова\r Зрение\n", "Голова\r\nBOLD: <B>Acon., bell.\r<I>morning{M}: <I>bell.\n"
                            "Зрение\rDIM{L}: acon.")),
            expected);
}

TEST(Import, ProgressBarAdvancesPerChapter) {
  Repertory root;
  RecordingBar bar;
  root.progressBar = &bar;
  importTextSourcesFromMemory(&root, "A\n\nB\nC\n", "A\nr: x.\nB\nC\n");
  EXPECT_EQ(bar.calls, (std::vector<int>{-(4 + 1 + 1000), 0, 1, 2}));
}

// ---- heading search ----

TEST(Import, HeadingMatching) {
  struct Case {
    const char* chapter;
    const char* heading;
    bool found;
  } cases[] = {
      {"Голова", "Голова", true},
      {"ГОЛОВА", "голова", true},
      {"Голова", "{M}Голова", true},
      {"Голова", "Гол{x}ова", true},
      {"Голова", "Голо{xx}ва", false},     // a code is three characters
      {"Голова", "<b>Голова<i>", true},
      {"Голова", "<<<Голова", true},        // "<<<" is one code
      {"Голова", "{<}Голова", true},        // braces go first
      {"Голова", "Голова:", false},
      {"Голова", "Голова{:}", false},       // the colon is judged on the raw line
      {"Голова", "Голова ", false},
      {"Голова ", "Голова", false},
      {"Голова", "Голова  см.", false},
      {"Сравните", "Сравните", false},      // never heading-like
      {"Голова", "Голо", false},
  };
  for (const Case& c : cases) {
    Import im(c.chapter, std::string(c.heading) + "\nrubric: Acon.\n");
    ASSERT_EQ(im.chapters().chapterCount(), 1);
    EXPECT_EQ(im.chapter(0)->rubricCount(), c.found ? 1 : 0) << c.heading;
    EXPECT_EQ(im.missing.size(), c.found ? 0u : 1u) << c.heading;
  }
}

TEST(Import, HeadingSearchOrder) {
  // The same name twice: both chapters read the same block.
  {
    Import im("A\nA\nB", "A\nra: x.\nB\nrb: y.\n");
    EXPECT_EQ(im.dump(0), "R ra [3] x/1\n");
    EXPECT_EQ(im.dump(1), "R ra [3] x/1\n");
    EXPECT_EQ(im.dump(2), "R rb [3] y/1\n");
    EXPECT_TRUE(im.missing.empty());
    EXPECT_EQ(im.names().count(), 2);
  }
  // A heading before the previous chapter's is not found, and every later
  // search starts at the last line.
  {
    Import im("A\nB\nC", "B\nrb: x.\nA\nra: y.\nC\nrc: z.");
    EXPECT_EQ(im.dump(0), "R ra [3] y/1\n");
    EXPECT_EQ(im.dump(1), "");
    EXPECT_EQ(im.dump(2), "");
    EXPECT_EQ(im.missing, (std::vector<std::string>{"B", "C"}));
  }
  // A chapter after a missing one can still match the last line itself.
  {
    Import im("A\nB\nC", "A\nra: x.\nC");
    EXPECT_EQ(im.dump(0), "R ra [3] x/1\n");
    EXPECT_EQ(im.missing, (std::vector<std::string>{"B"}));
    EXPECT_EQ(im.chapter(2)->rubricCount(), 0);
  }
  // Lines after a missing heading stay unread.
  {
    Import im("A\nB", "ra: x.\nrb: y.");
    EXPECT_EQ(im.missing, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(im.names().count(), 0);
  }
}

// ---- chapter blocks ----

TEST(Import, BlockEndsAtFirstHeadingLikeLine) {
  struct Case {
    const char* separator;
  } cases[] = {{""}, {" "}, {"\t \t"}, {"no colon here"}, {"Вне главы"}};
  for (const Case& c : cases) {
    Import im("А\nБ", std::string("А\nr1: x.\n") + c.separator + "\nr2: y.\nБ\nr3: z.\n");
    EXPECT_EQ(im.dump(0), "R r1 [3] x/1\n") << '"' << c.separator << '"';
    EXPECT_EQ(im.dump(1), "R r3 [3] z/1\n") << '"' << c.separator << '"';
  }
}

TEST(Import, CrossReferenceLines) {
  Import im("Ch",
            "Ch\n"
            "BOLD (см. Courage): Acon., Bell.\n"
            "r1: x.\n"
            "<I>swimming (СМ. Water){L}\n"
            "<I>sub: y.\n"
            "see also: Сравните{S} z.\n"
            "word смысл: w.\n");
  EXPECT_EQ(im.dump(0),
            "X BOLD (см. Courage): Acon., Bell. [3]\n"
            "R r1 [3] x/1\n"
            "  S <I>sub [3] y/1\n"  // hangs on the last rubric that is no reference
            "X <I>swimming (СМ. Water) [11]\n"
            "X see also: Сравните z. [7]\n"
            "R word смысл [3] w/1\n");
  // cross-references intern nothing
  EXPECT_EQ(im.names().count(), 3);
  EXPECT_EQ(im.names().indexOf("acon"), -1);
}

TEST(Import, RubricLineKinds) {
  struct Case {
    const char* lines;
    const char* dump;
  } cases[] = {
      {"R: a.\n \t<i>sub{M}: b.", "R R [3] a/1\n  S  \t<i>sub [19] b/1\n"},
      {"R: a.\n<<i>x: b.", "R R [3] a/1\n  S <<i>x [3] b/1\n"},
      {"R: a.\n< <i>x: b.", "R R [3] a/1\n  S < <i>x [3] b/1\n"},
      {"R{S}: a.", "R R [7] a/1\n"},
      {"R{m}{L}: a.", "R R [27] a/1\n"},
      {"R:", "R R [3]\n"},
      {"R{M:a.", "R Ra. [3]\n"},  // the brace code took the colon: no remedy part
      // a sub-rubric line before any rubric is dropped, remedies and all
      {"<I>orphan: a.\nR: b.", "R R [3] b/1\n"},
      {"X (см. Y)\n<I>orphan: a.", "X X (см. Y) [3]\n"},
      // italic split: the rubric keeps the part before the tag
      {"R <i>detail: a.\n<I>more: b.", "R R  [3]\n  S <I>detail [3] a/1\n  S <I>more [3] b/1\n"},
      {"<b><i>x{L}: a.\n<I>y: b.", "R <b> [11]\n  S <I>x [11] a/1\n  S <I>y [3] b/1\n"},
      {"R a<ix <i>y: a.\n<i>z: b.", "R R a [3]\n  S <I> <i>y [3] a/1\n  S <i>z [3] b/1\n"},
  };
  for (const Case& c : cases) {
    Import im("Ch", std::string("Ch\n") + c.lines);
    EXPECT_EQ(im.dump(0), c.dump) << c.lines;
  }
}

TEST(Import, SingleSubRubricIsAbsorbed) {
  struct Case {
    const char* lines;
    const char* dump;
  } cases[] = {
      {"R <i>detail{M}: a., b.", "R R <I>detail [19] a/1 b/1\n"},
      {"R{L}:\n<I>one{M}: a.", "R R<I>one [11] a/1\n"},
      {"R: c.\n<I>one: a.", "R R [3] c/1\n  S <I>one [3] a/1\n"},
      {"R:\n<I>one: a.\n<I>two: b.", "R R [3]\n  S <I>one [3] a/1\n  S <I>two [3] b/1\n"},
      // a sub-rubric with no remedies still counts as the one
      {"R:\n<I>one: (none)", "R R<I>one [3]\n"},
  };
  for (const Case& c : cases) {
    Import im("Ch", std::string("Ch\n") + c.lines);
    EXPECT_EQ(im.dump(0), c.dump) << c.lines;
  }
}

TEST(Import, RemedyParts) {
  struct Case {
    const char* part;
    const char* remedies;
  } cases[] = {
      {" Acon. (see Bell., Cham.), Nux-v.", " acon/1 nux-v/1"},
      {" Acon., (unclosed, Cham.", " acon/1"},
      {" (a (b) c), Sep.", " c/1 sep/1"},           // brackets do not nest
      {" a) b, c", " ab/1 c/1"},                     // a stray ")" is dropped
      {" <B>Acon., acon., Ac on., ACON.", " acon/3"},  // first occurrence counts
      {" Acon.,, , Bell.", " acon/1 bell/1"},
      {" Acon.,\tBell.", " acon/1 \tbell/1"},        // a tab is no blank
      {" Acon.<b>, Bell.", " bell/1"},
      {" Асоn., acon.", " acon/1"},                  // look-alike letters
  };
  for (const Case& c : cases) {
    Import im("Ch", std::string("Ch\nR:") + c.part);
    ASSERT_EQ(im.chapter(0)->rubricCount(), 1) << c.part;
    const RemedyList& list = *im.chapter(0)->rubric(0)->remedies;
    EXPECT_EQ(im.remedies(list), c.remedies) << c.part;
    EXPECT_EQ(utf(list.sourceText()), c.part) << c.part;
  }

  // no token survives: no entries and no source text
  for (const char* part : {" (Acon.)", " , ,", " .", " <b>"}) {
    Import im("Ch", std::string("Ch\nR:") + part + "\n");
    const RemedyList& list = *im.chapter(0)->rubric(0)->remedies;
    EXPECT_EQ(list.entryCount(), 0) << part;
    EXPECT_EQ(list.sourceLength(), 0) << part;
  }

  // the source text is the remedy part after brace-code removal
  Import braces("Ch", "Ch\nR{M}: Acon.{x}, <I>Bell.");
  EXPECT_EQ(utf(braces.chapter(0)->rubric(0)->remedies->sourceText()), " Acon., <I>Bell.");
}

// Tokens with text enough after them are looked up by their raw bytes and
// folded only the first time: each list must still say what folding every
// token on its own says, whatever its length (around the 16 bytes the
// lookup reads at once), its tags, its line end and its repetitions.
TEST(Import, TokensAsNormalizeSaysInLongText) {
  const std::vector<std::string> tokens = {
      "<B>Acon.", "acon.", "<i>ACON", "ACON.", "x<", "<I>", "<b>", "Ac on.", "kali-c. ", cp("Асоn."), cp("АСОN."),
      "<b><i>Bell.", "<i><b>Bell.", "a<b>", "abcdefghijklm.", "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmnop",
      "<B>abcdefghijklmnopq", "<Ia", "<Bb", "a\0b"s, "a\0b."s, "ab", "ab\0"s, "\tsep.", "Ab<ix", "123",
  };
  for (const char* end : {"\n", "\r\n", "\r"}) {
    for (int turn = 0; turn < 2; ++turn) {  // forwards, then backwards: a raw token seen before
      std::vector<std::string> order = tokens;
      if (turn) std::reverse(order.begin(), order.end());
      std::string line = "R:";
      for (const std::string& t : order) line += " " + t + ",";
      line.pop_back();
      Repertory root;
      importTextSourcesFromMemory(&root, "Ch", "Ch" + std::string(end) + line + end + "T: " + std::string(80, 'z'));
      ASSERT_EQ(root.chapters->chapter(0)->rubricCount(), 2);
      const RemedyList& list = *root.chapters->chapter(0)->rubric(0)->remedies;
      std::vector<std::string> expected, seen;
      for (const std::string& t : order) {
        const NormalizedToken n = normalizeRemedyToken(t);
        if (n.abbreviation.empty() || std::find(seen.begin(), seen.end(), n.abbreviation) != seen.end()) continue;
        seen.push_back(n.abbreviation);
        expected.push_back(n.abbreviation + "/" + std::to_string(n.grade));
      }
      std::vector<std::string> got;
      for (int32_t i = 0; i < list.entryCount(); ++i)
        got.push_back(root.remedyNames->at(list.entry(i).remedy) + "/" + std::to_string(list.entry(i).grade));
      EXPECT_EQ(got, expected) << turn;
    }
  }
}

TEST(Import, RemedyNamesAreInternedOnce) {
  Import im("Ch\nCh2",
            "Ch\n"
            "R1: Acon., <B>Bell.\n"
            "R2: <I>BELL., Асоn., sulph.\n"
            "Ch2\n"
            "R3: Sulph., ACON.\n");
  EXPECT_EQ(im.names().count(), 3);
  EXPECT_EQ(utf(im.names().at(0)), "acon");
  EXPECT_EQ(utf(im.names().at(1)), "bell");
  EXPECT_EQ(utf(im.names().at(2)), "sulph");
  EXPECT_EQ(im.dump(0), "R R1 [3] acon/1 bell/3\nR R2 [3] bell/2 acon/1 sulph/1\n");
  EXPECT_EQ(im.dump(1), "R R3 [3] sulph/1 acon/4\n");
  // every list resolves the table it points into
  EXPECT_EQ(im.chapter(1)->rubric(0)->remedies->remedyNames, &im.names());
}

TEST(Import, LookupTakesTheFirstMatchOfAFilledTable) {
  Repertory root;
  root.remedyNames->add("BELL");
  root.remedyNames->add("Acon");
  root.remedyNames->add("acon");
  importTextSourcesFromMemory(&root, "Ch", "Ch\nR1: acon., Bell., sep.\nR2: Sep., ACON.\n");
  const RemedyList& r1 = *root.chapters->chapter(0)->rubric(0)->remedies;
  const RemedyList& r2 = *root.chapters->chapter(0)->rubric(1)->remedies;
  EXPECT_EQ(r1.entry(0), (RemedyEntry{1, 1}));
  EXPECT_EQ(r1.entry(1), (RemedyEntry{0, 1}));
  EXPECT_EQ(r1.entry(2), (RemedyEntry{3, 1}));
  EXPECT_EQ(r2.entry(0), (RemedyEntry{3, 1}));
  EXPECT_EQ(r2.entry(1), (RemedyEntry{1, 4}));
  EXPECT_EQ(root.remedyNames->count(), 4);
}

TEST(Import, BuildsViewsAndGroups) {
  Import im("Голова\n Глаза\nМОДАЛЬНОСТИ В ОБЩЕМ\n Хвост",
            "Голова\nR1{L}: a.\nR2: b.\n"
            "Глаза\nR3{L}: c.\n"
            "МОДАЛЬНОСТИ В ОБЩЕМ\nM1{M}: d.\nM2: e.\n"
            "Хвост\nM3: f.\n");
  EXPECT_EQ(im.chapter(0)->viewCount(kViewAll), 2);
  EXPECT_EQ(im.chapter(0)->viewCount(kViewLocation), 2);
  EXPECT_EQ(im.chapter(1)->viewCount(kViewLocation), 2);
  EXPECT_EQ(im.chapter(1)->viewEntry(1, kViewLocation), im.chapter(1)->rubric(0));
  EXPECT_EQ(im.chapter(2)->viewCount(kViewModality), 1);
  EXPECT_EQ(im.chapters().generalModalityCount, 3);
}

TEST(Import, UnreadableFileThrows) {
  Repertory root;
  const std::string tree = TARVO_SOURCE_DIR "/data/kent/tree.txt";
  EXPECT_THROW(importTextSources(&root, tree, TARVO_SOURCE_DIR "/data/kent/no-such-file.txt"),
               textfile::FileError);
  EXPECT_THROW(importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/no-such-file.txt", tree),
               textfile::FileError);
  EXPECT_EQ(root.chapters->chapterCount(), 0);
}

// ---- shared work ----

// The database records of a model (a counting pass, then the writing one).
std::string savedBytes(const Repertory& root) {
  RecordStream out;
  out.countedSize = 0;
  out.counting = 1;
  root.saveToStream(&out);
  out.commit();
  out.counting = 0;
  root.saveToStream(&out);
  return std::string(out.bufferBytes());
}

// Sources of every kind of line in random order: chapters found, missing,
// twice in a row, out of order; headings in the middle of a line run; junk
// that ends a block; sub-rubrics before any rubric; codes, brackets, tags;
// names first met in different chapters; all three line ends.
std::pair<std::string, std::string> mixedSources(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::string> chapters = {"Голова", "Глаза", "Уши", "Нос", "Рот", "Кожа"};
  const std::vector<std::string> remedies = {"acon.", "<b>Bell.", "<i>sulph.", "ACON.", "Асоn.", "nux-v.",
                                             "(note)", "calc., (x, y) sep.", "<b>", "", "lyc. ", "<I>puls."};
  const std::vector<std::string> names = {"Боль", "Жжение {L}", "Зуд{M}", "<i>ночью", "Давит <i>утром",
                                          "см. Голова", "Сравните Глаза", "{S}Колет", "Отёк"};
  const std::vector<std::string> ends = {"\n", "\r\n", "\r"};
  std::string tree, text;
  std::vector<std::string> order;
  for (int i = 0; i < 9; ++i) order.push_back(chapters[pick(chapters.size())]);
  for (std::size_t i = 0; i < order.size(); ++i) tree += (i % 3 ? " " : "") + order[i] + "\n";
  auto put = [&](const std::string& line) { text += cp(line) + ends[pick(ends.size())]; };
  // Mostly the chapters in the tree's order, each with its block of lines.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() || pick(2)) put(order[i]);  // the last one now and then missing
    if (pick(8) == 0) put(chapters[pick(chapters.size())]);  // now and then followed by another
    for (std::size_t n = 20 + pick(40); n > 0; --n) {
      if (pick(40) == 0) put("junk");  // ends the block early
      std::string line = names[pick(names.size())] + std::to_string(pick(50)) + ":";
      for (std::size_t k = pick(8); k > 0; --k) line += (k % 2 ? ", " : ",") + remedies[pick(remedies.size())];
      put(line);
    }
  }
  if (seed % 2) text.erase(text.find_last_not_of("\r\n") + 1);  // no line end after the last line
  return {cp(tree), text};
}

// Whether the remedies have their positions in the order the lists name
// them first, walked as the text runs (a rubric's list, then its
// sub-rubrics').
bool positionsInOrderFirstNamed(const Repertory& root) {
  int32_t next = 0;
  auto walk = [&](const RemedyList& list) {
    for (int32_t i = 0; i < list.entryCount(); ++i) {
      if (list.entry(i).remedy > next) return false;
      if (list.entry(i).remedy == next) ++next;
    }
    return true;
  };
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
    const Chapter* chapter = root.chapters->chapter(c);
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      if (!walk(*rubric->remedies)) return false;
      for (int32_t s = 0; s < rubric->subRubricCount(); ++s)
        if (!walk(*rubric->subRubric(s)->remedies)) return false;
    }
  }
  return next == root.remedyNames->count();
}

// FNV-1a, 64 bits: a fingerprint of a model's database records.
uint64_t fingerprint(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The database records the import makes, down to the byte, for sources of
// every kind of line and for the bundled repertory: the figures are those
// of the compile that wrote the shipped databases. Every way of scanning
// the text (the processor's fastest, and the test builds without AVX2 and
// without SIMD) must give them.
TEST(Import, ModelIsTheKnownOneByteForByte) {
  constexpr uint64_t kMixed[12] = {
      5093511211999363120ull,  15894969578801218690ull, 855530139098856018ull,   13380119420297770050ull,
      14863252069798857480ull, 10856574434041324584ull, 7500965643108569952ull,  9131411970286176922ull,
      18112377273160675852ull, 3199846027067497600ull,  9042261071989629571ull,  16896179039812131620ull};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const auto [tree, text] = mixedSources(seed);
    Repertory root;
    importTextSourcesFromMemory(&root, tree, text);
    EXPECT_TRUE(positionsInOrderFirstNamed(root)) << seed;
    EXPECT_GT(root.remedyNames->count(), 5) << seed;
    const std::string bytes = savedBytes(root);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(fingerprint(bytes), kMixed[seed - 1]) << seed;
  }
  Repertory root;
  importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
  EXPECT_TRUE(positionsInOrderFirstNamed(root));
  const std::string bytes = savedBytes(root);
  EXPECT_EQ(bytes.size(), 8647624u);
  EXPECT_EQ(fingerprint(bytes), 9070211011865756674ull);
}

// ---- the bundled repertory ----

TEST(Import, BundledRepertory) {
  Repertory root;
  std::vector<std::string> missing = importTextSources(&root, TARVO_SOURCE_DIR "/data/kent/tree.txt",
                                                       TARVO_SOURCE_DIR "/data/kent/1.txt");
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(root.remedyNames->count(), 633);
  const ChapterList& list = *root.chapters;
  ASSERT_EQ(list.chapterCount(), 38);

  // Per chapter, from the repertory's own notes: rubric lines, sub-rubric
  // lines, cross-reference lines (rubric and sub-rubric; each becomes a
  // reference rubric), remedy entries; location rubrics per chapter group.
  struct Count {
    const char* name;
    int rubrics, subs, crossRubric, crossSub, entries, groupLocations;
  } counts[] = {
      {"ПСИХИКА", 376, 3768, 152, 60, 30787, 0},
      {"ГОЛОВОКРУЖЕНИЕ", 160, 268, 2, 0, 4217, 0},
      {"ГОЛОВА", 263, 5995, 24, 50, 41401, 134},
      {"ГЛАЗА", 207, 1420, 53, 13, 12443, 86},
      {"ЗРЕНИЕ", 79, 724, 20, 3, 3692, 86},
      {"УШИ", 106, 1761, 17, 17, 9753, 36},
      {"СЛУХ", 8, 136, 0, 1, 827, 36},
      {"НОС", 161, 1214, 33, 21, 9656, 68},
      {"ЛИЦО", 219, 1708, 36, 24, 14987, 124},
      {"РОТ", 235, 1226, 37, 20, 11125, 115},
      {"ЗУБЫ", 68, 670, 13, 16, 5249, 115},
      {"ГОРЛО", 157, 794, 18, 13, 7601, 76},
      {"НАРУЖНАЯ ЧАСТЬ ШЕИ", 48, 197, 1, 1, 1159, 76},
      {"ЖЕЛУДОК", 86, 2802, 19, 32, 21780, 4},
      {"ЖИВОТ", 235, 2989, 33, 18, 18690, 133},
      {"ПРЯМАЯ КИШКА", 86, 1086, 13, 18, 10341, 16},
      {"СТУЛ", 68, 150, 16, 3, 4477, 16},
      {"МОЧЕВОЙ ПУЗЫРЬ", 57, 637, 6, 14, 5316, 17},
      {"ПОЧКИ", 21, 221, 2, 2, 1196, 17},
      {"ПРЕДСТАТЕЛЬНАЯ ЖЕЛЕЗА", 21, 69, 0, 1, 534, 17},
      {"МОЧЕИСПУСКАТЕЛЬНЫЙ КАНАЛ", 57, 486, 5, 6, 3223, 17},
      {"МОЧА", 34, 345, 6, 4, 4816, 17},
      {"МУЖСКИЕ ПОЛОВЫЕ ОРГАНЫ", 173, 867, 8, 6, 6501, 82},
      {"ЖЕНСКИЕ ПОЛОВЫЕ ОРГАНЫ", 146, 1182, 14, 16, 10296, 65},
      {"ГОРТАНЬ И ТРАХЕЯ", 94, 560, 8, 5, 5458, 32},
      {"ДЫХАНИЕ", 45, 638, 10, 4, 4611, 5},
      {"КАШЕЛЬ", 339, 1050, 46, 19, 10803, 37},
      {"МОКРОТА", 101, 224, 13, 1, 3747, 37},
      {"ГРУДЬ", 254, 2868, 29, 11, 16763, 123},
      {"СПИНА", 183, 3394, 11, 2, 17032, 112},
      {"КОНЕЧНОСТИ", 1101, 14090, 68, 22, 72637, 903},
      {"СОН", 24, 936, 5, 25, 8690, 0},
      {"ОЗНОБ", 91, 599, 9, 7, 6179, 0},
      {"ЛИХОРАДКА", 87, 445, 4, 7, 5308, 0},
      {"ПОТ", 91, 268, 4, 0, 3607, 0},
      {"КОЖА", 76, 1023, 30, 14, 16369, 4},
      {"ОБЩИЕ СИМПТОМЫ", 159, 1483, 32, 16, 27540, 0},
      {"МОДАЛЬНОСТИ В ОБЩЕМ", 52, 236, 2, 2, 8965, 0},
  };
  int absorbedTotal = 0;
  for (int32_t c = 0; c < 38; ++c) {
    const Count& n = counts[c];
    const Chapter* chapter = list.chapter(c);
    EXPECT_EQ(utf(chapter->name), n.name) << c;
    int references = 0, subs = 0, entries = 0, absorbed = 0;
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      references += rubric->reference;
      subs += rubric->subRubricCount();
      entries += rubric->remedies->entryCount();
      for (int32_t s = 0; s < rubric->subRubricCount(); ++s) entries += rubric->subRubric(s)->remedies->entryCount();
      // a rubric that took over its single sub-rubric carries its tag
      if (!rubric->reference && rubric->subRubricCount() == 0 && rubric->text.find("<I>") != std::string::npos)
        ++absorbed;
    }
    absorbedTotal += absorbed;
    EXPECT_EQ(chapter->rubricCount(), n.rubrics + n.crossRubric + n.crossSub) << n.name;
    EXPECT_EQ(references, n.crossRubric + n.crossSub) << n.name;
    EXPECT_EQ(subs + absorbed, n.subs) << n.name;
    EXPECT_EQ(entries, n.entries) << n.name;
    EXPECT_EQ(chapter->viewCount(kViewLocation), n.groupLocations) << n.name;
  }
  EXPECT_EQ(absorbedTotal, 22);
  // the general modalities: every rubric of the modality chapter
  EXPECT_EQ(list.generalModalityCount, 56);
}

}  // namespace
