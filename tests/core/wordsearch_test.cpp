// Word search: the index, the query language and the matcher, on a small
// repertory and on the bundled one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "analysis/wordsearch.h"
#include "fixture.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "text/cp1251.h"

namespace {

std::string cp(std::string_view utf8) { return cp1251::fromUtf8(utf8); }
std::string utf(std::string_view bytes) { return cp1251::toUtf8(bytes); }

// "c:r:s" of every hit, blank-separated.
std::string positions(const WordSearchResult& result) {
  std::string out;
  for (const WordHit& h : result.hits) {
    if (!out.empty()) out += ' ';
    out += std::to_string(h.chapter) + ':' + std::to_string(h.rubric) + ':' + std::to_string(h.sub);
  }
  return out;
}

// MIND
//   0 ABSENT-MINDED (See Forgetful)   Acon.3 Nux-v.1
//       0 <I>morning                  Nux-v.2
//       1 <I>evening, worse           Acon.1
//   1 <I>Absorbed in thought          Lach.4
//   2 WORSE                           (none)
//       0 morning, on waking          Lach.2 Acon.4
//   3 ABSENTMINDEDNESS
//   4 DULL<B>ness, 11 a.m.            Nux-v.3
// ГОЛОВА
//   0 БОЛЬ, ёлка                      Acon.2
//       0 <I>Утром                    lach.1 (another remedy, lower case)
struct Small {
  fixture::Model m;
  Small() {
    Chapter* mind = m.chapter("MIND");
    Rubric* r0 = m.rubric(mind, "ABSENT-MINDED (See Forgetful)", {{"Acon.", 3}, {"Nux-v.", 1}});
    m.sub(r0, "<I>morning", {{"Nux-v.", 2}});
    m.sub(r0, "<I>evening, worse", {{"Acon.", 1}});
    m.rubric(mind, "<I>Absorbed in thought", {{"Lach.", 4}});
    Rubric* r2 = m.rubric(mind, "WORSE", {});
    m.sub(r2, "morning, on waking", {{"Lach.", 2}, {"Acon.", 4}});
    m.rubric(mind, "ABSENTMINDEDNESS", {});
    m.rubric(mind, "DULL<B>ness, 11 a.m.", {{"Nux-v.", 3}});
    Chapter* head = m.chapter(cp("ГОЛОВА"));
    Rubric* pain = m.rubric(head, cp("БОЛЬ, ёлка"), {{"Acon.", 2}});
    m.sub(pain, cp("<I>Утром"), {{"lach", 1}});
  }
};

TEST(WordSearch, QueriesOnASmallRepertory) {
  Small s;
  const WordIndex index(s.m.root);
  EXPECT_EQ(index.symptomCount(), 10);
  struct Case {
    const char* query;  // UTF-8
    const char* hits;
  } cases[] = {
      // words, case, tags removed
      {"morning", "0:0:0 0:2:0"},
      {"MORNING", "0:0:0 0:2:0"},
      {"absorbed", "0:1:-1"},
      {"mind", "0:0:-1 0:0:0 0:0:1 0:1:-1 0:2:-1 0:2:0 0:3:-1 0:4:-1"},  // the chapter's name
      {"forgetful", "0:0:-1 0:0:0 0:0:1"},                               // a rubric's word is in its subs
      {"dullness", "0:4:-1"},                                            // a glued tag joins the word
      {"dull", ""},
      {"11", "0:4:-1"},
      {"a m", "0:4:-1"},
      {"morn", ""},
      // prefix
      {"morn*", "0:0:0 0:2:0"},
      {"absent*", "0:0:-1 0:0:0 0:0:1 0:3:-1"},
      {"ABS*", "0:0:-1 0:0:0 0:0:1 0:1:-1 0:3:-1"},
      {"zz*", ""},
      // hyphens and phrases
      {"absent-minded", "0:0:-1 0:0:0 0:0:1"},
      {"\"absent minded\"", "0:0:-1 0:0:0 0:0:1"},
      {"minded-absent", ""},
      {"\"worse morning\"", "0:2:0"},             // across the rubric and its sub-rubric
      {"\"mind worse\"", "0:2:-1 0:2:0"},          // across the chapter's name and the rubric
      {"\"evening worse\"", "0:0:1"},
      {"\"worse evening\"", ""},
      {"\"absent min*\"", "0:0:-1 0:0:0 0:0:1"},
      {"\"mind worse", "0:2:-1 0:2:0"},           // an unclosed quote runs to the end
      {"morning worse", "0:2:0"},                 // two terms, not a phrase
      {"\"morning worse\"", ""},
      // exclusion
      {"morning -worse", "0:0:0"},
      {"mind -absent*", "0:1:-1 0:2:-1 0:2:0 0:4:-1"},
      {"absent* -\"absent minded\"", "0:3:-1"},
      {"morning -\"on waking\"", "0:0:0"},
      {"morning - -", "0:0:0 0:2:0"},             // terms without words are left out
      {"mind -absent* -dull* -worse", "0:1:-1"},  // several words left out
      // a term written again counts once; a word the repertory lacks
      {"morning MORNING morning -worse -WORSE", "0:0:0"},
      {"morning -nosuchword", "0:0:0 0:2:0"},
      {"nosuchword morning", ""},
      {"morning \"no such\"", ""},
      {"morning -\"no such\"", "0:0:0 0:2:0"},
      {"@acon @ACON. morning", "0:2:0"},
      // remedies and grades
      {"@acon", "0:0:-1 0:0:1 0:2:0 1:0:-1"},
      {"@ACON.", "0:0:-1 0:0:1 0:2:0 1:0:-1"},
      {"@acon:3", "0:0:-1 0:2:0"},
      {"@acon:4 morning", "0:2:0"},
      {"@lach", "0:1:-1 0:2:0 1:0:0"},            // "Lach." and "lach" both
      {"mind -@nux-v", "0:0:1 0:1:-1 0:2:-1 0:2:0 0:3:-1"},
      {"absent* -@acon:1", "0:0:0 0:3:-1"},
      // Cyrillic, ё = е
      {"голова", "1:0:-1 1:0:0"},
      {"боль", "1:0:-1 1:0:0"},
      {"елка", "1:0:-1 1:0:0"},
      {"ЁЛКА", "1:0:-1 1:0:0"},
      {"утром", "1:0:0"},
      {"Утр*", "1:0:0"},
      {"\"ёлка утром\"", "1:0:0"},
      {"ёлка\xe2\x9c\x93утром", "1:0:0"},          // a character outside the code page separates words
  };
  for (const Case& c : cases) {
    const WordSearchResult r = index.search(cp(c.query));
    EXPECT_EQ(r.error, "") << c.query;
    EXPECT_EQ(positions(r), c.hits) << c.query;
  }
}

// A text pasted whole: its words repeat, and the answer is that of each
// distinct term once.
TEST(WordSearch, LongQueryAnswersAsItsDistinctTerms) {
  Small s;
  const WordIndex index(s.m.root);
  std::string query;
  for (int i = 0; i < 20000; ++i) query += i % 2 ? " Morning" : " worse -evening";
  EXPECT_EQ(positions(index.search(query)), positions(index.search("morning worse -evening")));
  EXPECT_EQ(positions(index.search(query)), "0:2:0");
  std::string errors = query + " @nosuch";
  EXPECT_EQ(utf(index.search(errors).error), utf(std::string(kUnknownRemedy) + "nosuch"));
}

TEST(WordSearch, QueryErrors) {
  Small s;
  const WordIndex index(s.m.root);
  struct Case {
    const char* query;
    const char* error;
  } cases[] = {
      {"", "в запросе нет слов для поиска"},
      {"   ", "в запросе нет слов для поиска"},
      {"-morning", "в запросе нет слов для поиска"},
      {"* - \"\" ...", "в запросе нет слов для поиска"},
      {"-@acon -worse", "в запросе нет слов для поиска"},
      {"morning @bell", "неизвестный препарат: bell"},
      {"@Bell.:2", "неизвестный препарат: Bell."},
      {"morning -@bell", "неизвестный препарат: bell"},
      {"@", "неизвестный препарат: @"},
      {"@acon:5", "степень препарата должна быть от 1 до 4: @acon:5"},
      {"@acon:0", "степень препарата должна быть от 1 до 4: @acon:0"},
      {"@acon:x", "степень препарата должна быть от 1 до 4: @acon:x"},
      {"@acon:", "степень препарата должна быть от 1 до 4: @acon:"},
  };
  for (const Case& c : cases) {
    const WordSearchResult r = index.search(cp(c.query));
    EXPECT_EQ(utf(r.error), c.error) << c.query;
    EXPECT_TRUE(r.hits.empty()) << c.query;
  }
}

TEST(WordSearch, HitsCarryTheirTextAndRemedyCount) {
  Small s;
  const WordIndex index(s.m.root);
  const WordSearchResult r = index.search("morning");
  ASSERT_EQ(r.hits.size(), 2u);
  EXPECT_EQ(r.hits[0], (WordHit{0, 0, 0, 1}));
  EXPECT_EQ(r.hits[1], (WordHit{0, 2, 0, 2}));
  EXPECT_EQ(index.searchedText(r.hits[0]), "MIND ABSENT-MINDED (See Forgetful) morning");
  EXPECT_EQ(index.searchedText(r.hits[1]), "MIND WORSE morning, on waking");
  EXPECT_EQ(index.searchedText({0, 4, -1, 1}), "MIND DULLness, 11 a.m.");
  EXPECT_EQ(index.searchedText({0, 9, -1, 0}), "");
  EXPECT_EQ(index.searchedText({0, 4, 0, 0}), "");
}

TEST(WordSearch, RebuiltWhenTheRepertoryChanges) {
  Small s;
  WordIndex index;
  EXPECT_FALSE(index.isBuilt());
  EXPECT_EQ(positions(index.search("morning")), "");
  index.build(s.m.root);
  EXPECT_EQ(positions(index.search("waking")), "0:2:0");

  Chapter* mind = s.m.root.chapters->chapter(0);
  s.m.sub(mind->rubric(3), "waking, on", {});
  index.build(s.m.root);
  EXPECT_EQ(positions(index.search("waking")), "0:2:0 0:3:0");

  // An index left over a cleared repertory neither fails nor reads past it.
  s.m.root.clearModel();
  const WordSearchResult stale = index.search("waking @acon");
  EXPECT_TRUE(stale.hits.empty());
  EXPECT_EQ(index.searchedText({0, 2, 0, 2}), "");
  index.clear();
  EXPECT_FALSE(index.isBuilt());
  EXPECT_EQ(index.symptomCount(), 0);
  EXPECT_EQ(positions(index.search("waking")), "");
}

// ---- the bundled repertory ----

const Repertory& bundled() {
  static const Repertory* root = [] {
    auto* r = new Repertory;
    importTextSources(r, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    return r;
  }();
  return *root;
}

// The words of a searched text, lower-cased with ё as е, by a plain reading
// of the rules (the text has its tags removed already).
std::vector<std::string> plainWords(const std::string& text) {
  std::vector<std::string> out(1);
  for (char ch : cp1251::toLower(text)) {
    const unsigned char b = static_cast<unsigned char>(ch);
    const bool letter = (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b >= 0xC0 || b == 0xB8;
    if (letter) out.back().push_back(b == 0xB8 ? static_cast<char>(0xE5) : ch);
    else if (!out.back().empty()) out.emplace_back();
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

TEST(WordSearch, BundledRepertory) {
  const WordIndex index(bundled());
  const ChapterList& list = *bundled().chapters;

  // Every symptom is indexed.
  int32_t symptoms = 0;
  for (int32_t c = 0; c < list.chapterCount(); ++c)
    for (int32_t r = 0; r < list.chapter(c)->rubricCount(); ++r) symptoms += 1 + list.chapter(c)->rubric(r)->subRubricCount();
  EXPECT_EQ(index.symptomCount(), symptoms);

  // "thirst" is found in the stomach chapter without knowing it.
  const WordSearchResult thirst = index.search("thirst");
  ASSERT_FALSE(thirst.hits.empty());
  bool inStomach = false;
  for (const WordHit& h : thirst.hits) inStomach |= h.chapter == 13 && h.sub == -1;
  EXPECT_TRUE(inStomach);

  const WordSearchResult absent = index.search("absent-minded");
  ASSERT_FALSE(absent.hits.empty());
  EXPECT_EQ(absent.hits[0], (WordHit{0, 2, -1, 111}));

  // Against a plain scan of every searched text: a common word, and a query
  // with a prefix and an exclusion.
  WordSearchResult all;
  for (int32_t c = 0; c < list.chapterCount(); ++c)
    for (int32_t r = 0; r < list.chapter(c)->rubricCount(); ++r)
      for (int32_t s = -1; s < list.chapter(c)->rubric(r)->subRubricCount(); ++s) all.hits.push_back({c, r, s, 0});
  const WordSearchResult morning = index.search("morning");
  const WordSearchResult mixed = index.search("pain morn* -night");
  std::string expectMorning, expectMixed;
  for (const WordHit& h : all.hits) {
    const std::vector<std::string> words = plainWords(index.searchedText(h));
    bool hasMorning = false, hasPain = false, hasMorn = false, hasNight = false;
    for (const std::string& w : words) {
      hasMorning |= w == "morning";
      hasPain |= w == "pain";
      hasMorn |= w.starts_with("morn");
      hasNight |= w == "night";
    }
    const std::string at = std::to_string(h.chapter) + ':' + std::to_string(h.rubric) + ':' + std::to_string(h.sub) + ' ';
    if (hasMorning) expectMorning += at;
    if (hasPain && hasMorn && !hasNight) expectMixed += at;
  }
  auto listed = [](const WordSearchResult& r) {
    std::string out;
    for (const WordHit& h : r.hits)
      out += std::to_string(h.chapter) + ':' + std::to_string(h.rubric) + ':' + std::to_string(h.sub) + ' ';
    return out;
  };
  EXPECT_GT(morning.hits.size(), 2000u);
  EXPECT_EQ(listed(morning), expectMorning);
  EXPECT_GT(mixed.hits.size(), 500u);
  EXPECT_EQ(listed(mixed), expectMixed);
}

}  // namespace
