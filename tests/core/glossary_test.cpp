// The Russian glossary: its reader, the rendering of a symptom's text and
// the coverage of a repertory's words.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "analysis/glossary.h"
#include "fixture.h"
#include "text/cp1251.h"

namespace {

std::string cp(std::string_view utf8) { return cp1251::fromUtf8(utf8); }
std::string utf(std::string_view bytes) { return cp1251::toUtf8(bytes); }

const Glossary& testGlossary() {
  static const Glossary* g = [] {
    auto* out = new Glossary;
    EXPECT_TRUE(out->load(TARVO_SOURCE_DIR "/tests/core/glossary-ru.txt"));
    return out;
  }();
  return *g;
}

// The equivalents of an entry, "|"-joined, "?" in front when uncertain; "-"
// for a word without an entry.
std::string entryText(const Glossary& g, std::string_view word) {
  const GlossaryEntry* e = g.find(word);
  if (!e) return "-";
  std::string out = e->uncertain ? "?" : "";
  for (std::size_t i = 0; i < e->equivalents.size(); ++i) out += (i ? "|" : "") + utf(e->equivalents[i]);
  return out;
}

TEST(Glossary, ReadsLinesAndSkipsDamagedOnes) {
  const Glossary g = Glossary::parse(
      "\xEF\xBB\xBF# a comment\n"                 // 1: a byte-order mark, then a comment
      "thirst\tжажда\n"                           // 2
      "\n"                                        // 3
      "thirstless\tотсутствие жажды\n"            // 4: several words
      "vexation\tогорчение;  досада ; \n"         // 5: blanks around, an empty last item
      "of\t\n"                                    // 6: a function word
      "in\t?\n"                                   // 7: an uncertain function word
      "menses\t?менструация; месячные; ёж\r\n"    // 8: uncertain, CR LF
      "Thirst\tжажда\n"                           // 9: not lower case
      "ache\n"                                    // 10: no TAB
      "thirst\tжажды\n"                           // 11: given twice
      "pain\tбол\xff\n"                           // 12: not UTF-8
      "sore\t\xe2\x9c\x93\n"                      // 13: no cp1251 form
      "two words\tдва\n"                          // 14: not one word
      "\tпусто\n"                                 // 15: no word
      "3rd\tтретий");                             // 16: no line end at the end
  EXPECT_EQ(g.size(), 7u);
  EXPECT_EQ(g.skippedLines(), (std::vector<int32_t>{9, 10, 11, 12, 13, 14, 15}));
  struct Case {
    const char* word;
    const char* entry;
  } cases[] = {
      {"thirst", "жажда"},       {"thirstless", "отсутствие жажды"}, {"vexation", "огорчение|досада"},
      {"of", ""},                {"in", "?"},                        {"menses", "?менструация|месячные|ёж"},
      {"3rd", "третий"},         {"ache", "-"},                      {"pain", "-"},
      {"Thirst", "-"},           {"sore", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(entryText(g, c.word), c.entry) << c.word;
}

TEST(Glossary, MissingFileIsAnErrorAndEmpty) {
  fixture::TempDir dir;
  Glossary g = Glossary::parse("thirst\tжажда\n");
  std::string error;
  EXPECT_FALSE(g.load(dir.file("none.txt"), &error));
  EXPECT_TRUE(g.empty());
  EXPECT_NE(utf(error).find("none.txt"), std::string::npos) << utf(error);
  EXPECT_FALSE(g.load(dir.path().string(), &error));  // a directory
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(g.render(cp("FEAR of death")), cp("FEAR of death"));
}

TEST(Glossary, RendersWordByWord) {
  const Glossary& g = testGlossary();
  struct Case {
    const char* text;  // UTF-8
    const char* rendered;
  } cases[] = {
      {"FEAR death, of, alone, when", "СТРАХ смерть, одиночество, когда"},
      {"<B>Fear<I> of death", "Страх смерть"},               // tags removed, the capital carried over
      {"THIRSTLESS", "ОТСУТСТВИЕ ЖАЖДЫ"},                     // several words, upper case
      {"Thirst, agg. in morning", "Жажда, хуже. утро"},       // punctuation kept
      {"death, of", "смерть"},                                // a function word at the end
      {"death, of.", "смерть."},
      {"pain of (see Head)", "боль (see Голова)"},            // a bracket stays
      {"of in", ""},
      {"ANXIETY, nocturnal", "ANXIETY, ночной"},              // other words kept as they are
      {"ёлка, 11 a.m.", "ёлка, 11 a.m."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf(g.render(cp(c.text))), c.rendered) << c.text;

  // An uncertain line's equivalent is a piece of its own.
  const std::vector<GlossPiece> pieces = g.renderPieces("nocturnal fear, night");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(utf(pieces[0].text), "ночной");
  EXPECT_TRUE(pieces[0].uncertain);
  EXPECT_EQ(utf(pieces[1].text), " страх, ночь");
  EXPECT_FALSE(pieces[1].uncertain);
}

TEST(Glossary, CoverageCountsSymptomWords) {
  fixture::Model m;
  Chapter* c = m.chapter("MIND Zzz");                               // chapter names do not count
  Rubric* r = m.rubric(c, "FEAR death, of, 11 a.m., x", {});      // numbers and single letters do not count
  m.sub(r, "<I>rubbing, agg. rubbing", {});
  m.rubric(c, cp("ПАМЯТЬ zinc, боль"), {});                        // Cyrillic words do not count
  const GlossaryCoverage cov = glossaryCoverage(m.root, testGlossary());
  EXPECT_EQ(cov.occurrences, 7);  // fear death of rubbing agg rubbing zinc
  EXPECT_EQ(cov.covered, 4);
  ASSERT_EQ(cov.uncovered.size(), 2u);
  EXPECT_EQ(cov.uncovered[0], (std::pair<std::string, int64_t>{"rubbing", 2}));
  EXPECT_EQ(cov.uncovered[1], (std::pair<std::string, int64_t>{"zinc", 1}));
  EXPECT_NEAR(cov.percent(), 400.0 / 7, 1e-9);
}

}  // namespace
