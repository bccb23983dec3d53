// The remedies' full names: the names file and the word search's @ terms
// by the start of a full name.
#include "analysis/fullnames.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "analysis/wordsearch.h"
#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

// Checks how lines of an abbreviation, a TAB and a full name become lookups, and how the word
// search uses them. Text goes in through loadText or load and is read back with of, count and
// skippedLines; full names come back in cp1251, so an expected name outside ASCII passes through
// cp first. The last test attaches a loaded table to a WordIndex over a small hand-built repertory
// and compares searches before and after. Each test builds its own table, so their order does not
// matter.
std::string cp(std::string_view utf8) { return cp1251::fromUtf8(utf8); }

TEST(FullNames, ReadsGoodLinesAndSkipsDamagedOnes) {
  struct Line {
    const char* what;
    std::string text;
    bool kept;
  };
  const Line lines[] = {
      {"plain", "nux-v\tNux vomica", true},
      {"blanks around", "  ars \t Arsenicum album  ", true},
      {"a CR at the end", "calc\tCalcarea carbonica\r", true},
      {"a letter outside ASCII", "bell\tBelladonna \xE2\x80\x93 \xD0\xB1", true},  // "– б", both in cp1251
      {"no TAB", "sulph Sulphur", false},
      {"two TABs", "sep\tSepia\tofficinalis", false},
      {"no name", "lyc\t", false},
      {"blank name", "lyc\t   ", false},
      {"no abbreviation", "\tLycopodium", false},
      {"a blank in the abbreviation", "lyc c\tLycopodium", false},
      {"a control character", "puls\tPulsa\x01tilla", false},
      {"bytes that are not UTF-8", "graph\tGraph\xFFites", false},
      {"a character outside cp1251", "sil\tSilicea \xE2\x82\xBF", false},  // ₿
      {"too long", "phos\t" + std::string(300, 'P'), false},
      {"an abbreviation read before", "NUX-V.\tNux vomica again", false},
  };
  // The byte-order mark, the comment and the empty line must not count as skipped, or the total
  // checked below would be too high.
  std::string text = "\xEF\xBB\xBF# a comment\n\n";
  for (const Line& l : lines) text += l.text + "\n";
  text += "last\tWithout line end";
  RemedyFullNames names;
  names.loadText(text);
  EXPECT_EQ(names.of("nux-v"), "Nux vomica");
  EXPECT_EQ(names.of("Nux-v."), "Nux vomica") << "case and a final dot ignored";
  EXPECT_EQ(names.of("ars"), "Arsenicum album");
  EXPECT_EQ(names.of("calc"), "Calcarea carbonica");
  EXPECT_EQ(names.of("bell"), cp("Belladonna – б"));
  EXPECT_EQ(names.of("last"), "Without line end");
  for (const char* abbreviation : {"sulph", "sep", "lyc", "puls", "graph", "sil", "phos", "# a comment", "lyc c"})
    EXPECT_EQ(names.of(abbreviation), "") << abbreviation;
  // The expected total comes from the kept flags, so a new row needs no other change here: 11 of
  // the 15 rows are damaged.
  int skipped = 0;
  for (const Line& l : lines) skipped += !l.kept;
  EXPECT_EQ(names.skippedLines(), skipped);
  // Four kept rows and the line "last" make 5; the repeated NUX-V. neither adds an entry nor
  // replaces the first name.
  EXPECT_EQ(names.count(), 5);
}

TEST(FullNames, AMissingOrOversizedFileGivesNoNames) {
  fixture::TempDir dir;
  RemedyFullNames names;
  fixture::writeBytes(dir.file("remedies.txt"), "acon\tAconitum napellus\n");
  // An assertion, because the checks for vanished names mean something only after a successful
  // load.
  ASSERT_TRUE(names.load(dir.file("remedies.txt")));
  EXPECT_EQ(names.of("acon"), "Aconitum napellus");

  EXPECT_FALSE(names.load(dir.file("missing.txt")));
  EXPECT_EQ(names.count(), 0) << "the names read before are gone";
  EXPECT_FALSE(names.load(dir.path().string()));  // a directory
  // The file starts with a good line and exceeds the limit by that line's 23 bytes, so an empty
  // lookup shows that nothing is kept from its beginning.
  fixture::writeBytes(dir.file("big.txt"), "acon\tAconitum napellus\n" + std::string(RemedyFullNames::kMaxFileBytes, '#'));
  EXPECT_FALSE(names.load(dir.file("big.txt")));
  EXPECT_EQ(names.of("acon"), "");

  EXPECT_EQ(RemedyFullNames::besideDatabase("/usr/lib/tarvo/dat.dat"), "/usr/lib/tarvo/remedies.txt");
  EXPECT_EQ(RemedyFullNames::besideDatabase("dat.dat"), "remedies.txt");
}

// The bundled names file: every line good, every abbreviation one of the
// repertory's.
TEST(FullNames, TheBundledFileNamesRemediesOfTheRepertory) {
  const std::string text = fixture::readBytes(TARVO_SOURCE_DIR "/data/kent/remedies.txt");
  // readBytes returns an empty string for a file it cannot open, and that would pass the check for
  // zero skipped lines.
  ASSERT_FALSE(text.empty());
  RemedyFullNames names;
  names.loadText(text);
  EXPECT_EQ(names.skippedLines(), 0);
  EXPECT_GT(names.count(), 500);
  EXPECT_EQ(names.of("nux-v"), "Nux vomica");
  EXPECT_EQ(names.of("ars"), "Arsenicum album");
}

TEST(FullNames, WordSearchTakesTheStartOfAFullName) {
  fixture::Model m;
  Chapter* mind = m.chapter("MIND");
  m.rubric(mind, "ANXIETY", {{"Ars.", 3}, {"Nux-v.", 1}});
  m.rubric(mind, "FEAR", {{"Ars-i.", 2}});
  m.rubric(mind, "SADNESS", {{"Nux-m.", 2}, {"Ars.", 1}});
  m.rubric(mind, "WEEPING", {{"Sulph.", 4}});
  RemedyFullNames names;
  names.loadText(
      "ars\tArsenicum album\nars-i\tArsenicum iodatum\nnux-v\tNux vomica\nnux-m\tNux moschata\n"
      "sul\tSulphur bogus\n");
  WordIndex index(m.root);
  // Joins any error text and the rubric numbers of the hits, so "02" means rubrics 0 and 2, and an
  // empty string means neither hits nor an error. One digit per hit stays readable only up to ten
  // rubrics.
  auto found = [&](std::string_view query) {
    const WordSearchResult r = index.search(query);
    std::string out = r.error;
    for (const WordHit& h : r.hits) out += std::to_string(h.rubric);
    return out;
  };
  // Without names, only abbreviations.
  EXPECT_EQ(found("@arsenicum"), std::string(kUnknownRemedy) + "arsenicum");
  index.setFullNames(&names);
  // "@arsenicum" covers Ars. and Ars-i., hence rubrics 0, 1 and 2; ":2" drops rubric 2, where Ars.
  // has only grade 1. "@nux" finds rubrics 0 and 2, and excluding "@nux vomica" leaves 2.
  const struct {
    const char* query;
    std::string found;
  } cases[] = {
      {"@arsenicum", "012"},
      {"@ARSENICUM:2", "01"},
      {"@arsenicum iod", ""},  // two terms, and no word "iod"
      {"\"@arsenicum   iod\"", "1"},                                  // quoted, blanks folded
      {"\"@nux vomica\"", "0"},
      {"@\"nux vomica\"", "0"},
      {"-\"@nux vomica\" @nux", "2"},
      {"@nux", "02"},
      {"@ars", "02"},  // an abbreviation means that remedy only
      {"@sul", std::string(kUnknownRemedy) + "sul"},  // a name the repertory has no remedy for
      {"@sulph", "3"},
      {"@vomica", std::string(kUnknownRemedy) + "vomica"},  // the start of the name only
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.query), c.found) << c.query;
}

}  // namespace
