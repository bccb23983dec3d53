// tarvo-cli find: the word search on a database file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

using fixture::CliRun;
using fixture::tarvoCli;

namespace {

// Голова: "<B>Боль, утром" (A4 B3, sub-rubric "<I>ёлка, worse": B3), "Pain" (C2).
std::string saveSmallDatabase(const fixture::TempDir& dir) {
  // The names start with markup so that the expected paths show it is left out of the output, and
  // ёлка has a ё so that a query with е can be tried on it.
  fixture::Model m;
  Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
  Rubric* r0 = m.rubric(c, cp1251::fromUtf8("<B>Боль, утром"), {{"A", 4}, {"B", 3}});
  m.sub(r0, cp1251::fromUtf8("<I>ёлка, worse"), {{"B", 3}});
  m.rubric(c, "Pain", {{"C", 2}});
  const std::string db = dir.file("small.dat");
  m.root.saveDatabase(db);
  return db;
}

// An output line holds the chapter, rubric and sub-rubric index, the number of remedies and the
// full path, with tabs between them. The sub-rubric index is -1 when the hit is the rubric itself.
TEST(FindCli, MatchesInRepertoryOrder) {
  fixture::TempDir dir;
  const std::string db = "'" + saveSmallDatabase(dir) + "'";
  struct Case {
    std::string args, out;
  } cases[] = {
      {"голова", "0\t0\t-1\t2\tГолова Боль, утром\n0\t0\t0\t1\tГолова Боль, утром ёлка, worse\n0\t1\t-1\t1\tГолова Pain\n"},
      {"ЕЛКА", "0\t0\t0\t1\tГолова Боль, утром ёлка, worse\n"},
      {"'утром ёлка'", "0\t0\t0\t1\tГолова Боль, утром ёлка, worse\n"},  // the words are joined by blanks
      {"утром -ёлка", "0\t0\t-1\t2\tГолова Боль, утром\n"},
      {"'\"утром ёлка\"' @b:3", "0\t0\t0\t1\tГолова Боль, утром ёлка, worse\n"},
      {"pain", "0\t1\t-1\t1\tГолова Pain\n"},
      {"nothing", ""},
  };
  // Words are looked for in the whole path, so голова hits every line and утром also hits the
  // sub-rubric below it. Letter case does not matter, nor does ё against е. The quoted phrase runs
  // across the border from rubric to sub-rubric, and @b:3 asks for B at grade 3, which that line
  // has. No hit is still status 0.
  for (const Case& c : cases) {
    CliRun r = tarvoCli(dir, "find " + db + " " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
  }
}

TEST(FindCli, ErrorsAndUsage) {
  fixture::TempDir dir;
  const std::string db = "'" + saveSmallDatabase(dir) + "'";
  // These command lines are well formed and fail only when the query is read, hence status 1. An
  // excluded word alone leaves nothing to look for.
  struct Case {
    std::string args, err;
  } errors[] = {
      {"find " + db + " -pain", "error: в запросе нет слов для поиска\n"},
      {"find " + db + " pain @x", "error: неизвестный препарат: x\n"},
      {"find " + db + " @a:7", "error: степень препарата должна быть от 1 до 4: @a:7\n"},
  };
  for (const Case& c : errors) {
    CliRun r = tarvoCli(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }

  fixture::writeBytes(dir.file("bad.dat"), "not a database");
  // One path does not exist and the other holds something else; both must end in an error message,
  // not in an empty result with status 0.
  for (const std::string& missing : {dir.file("none.dat"), dir.file("bad.dat")}) {
    CliRun r = tarvoCli(dir, "find '" + missing + "' pain");
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
  }

  for (const std::string& args : {std::string("find"), "find " + db}) {
    CliRun r = tarvoCli(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

// ЖЕЛУДОК: "THIRST" (A3, sub-rubric "night": A2), "THIRSTLESS" (B1), "Pain, of head, zinc" (C1).
std::string saveEnglishDatabase(const fixture::TempDir& dir) {
  // THIRSTLESS begins with THIRST to tell whole-word matching from prefix matching, and zinc is a
  // word the test glossary does not cover.
  fixture::Model m;
  Chapter* c = m.chapter(cp1251::fromUtf8("ЖЕЛУДОК"));
  Rubric* r0 = m.rubric(c, "THIRST", {{"A", 3}});
  m.sub(r0, "night", {{"A", 2}});
  m.rubric(c, "THIRSTLESS", {{"B", 1}});
  m.rubric(c, "Pain, of head, zinc", {{"C", 1}});
  const std::string db = dir.file("english.dat");
  m.root.saveDatabase(db);
  return db;
}

// The macro is joined to the path as adjacent literals, so the build has to define it as a quoted
// string.
const std::string kTestGlossary = TARVO_SOURCE_DIR "/tests/core/glossary-ru.txt";

TEST(FindCli, RussianWordsWithTheGlossaryBesideTheDatabase) {
  fixture::TempDir dir;
  const std::string db = "'" + saveEnglishDatabase(dir) + "'";
  // No glossary: the Russian word is looked for as it is.
  CliRun none = tarvoCli(dir, "find " + db + " жажда");
  // This run has to come before the glossary is written, because find picks up glossary-ru.txt
  // beside the database by itself.
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");

  fixture::writeBytes(dir.file("glossary-ru.txt"), fixture::readBytes(kTestGlossary) + "Bad line\n");
  struct Case {
    std::string args, out;
  } cases[] = {
      {"жажда", "0\t0\t-1\t1\tЖЕЛУДОК THIRST\n0\t0\t0\t1\tЖЕЛУДОК THIRST night\n0\t1\t-1\t1\tЖЕЛУДОК THIRSTLESS\n"},
      {"--gloss жаждой ночью",
       "0\t0\t0\t1\tЖЕЛУДОК THIRST night\tЖЕЛУДОК ЖАЖДА ночь\n"},
      {"'\"голова боль\"' --gloss", "0\t2\t-1\t1\tЖЕЛУДОК Pain, of head, zinc\tЖЕЛУДОК Боль, голова, zinc\n"},
      {"thirst -night", "0\t0\t-1\t1\tЖЕЛУДОК THIRST\n"},
  };
  // жажда reaches THIRSTLESS through the glossary, while the English thirst in the last row does
  // not match it. Other word forms are accepted (жаждой, ночью), and the phrase голова боль finds
  // Pain, of head in spite of the order. --gloss adds the translated path as a last column, where
  // zinc stays as it is.
  for (const Case& c : cases) {
    CliRun r = tarvoCli(dir, "find " + db + " " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
    // A damaged line is named and the rest of the glossary used.
    EXPECT_NE(r.err.find("1 damaged line(s) skipped: 19"), std::string::npos) << r.err;
  }
  // Another glossary named on the command line; one that cannot be read is an error.
  fixture::writeBytes(dir.file("other.txt"), "thirstless\tбез жажды\n");
  CliRun other = tarvoCli(dir, "find " + db + " --glossary '" + dir.file("other.txt") + "' жажда");
  EXPECT_EQ(other.status, 0) << other.err;
  // The named glossary is used instead of the one beside the database. It knows only thirstless,
  // so THIRST is no longer found, and жажда matches its form жажды.
  EXPECT_EQ(other.out, "0\t1\t-1\t1\tЖЕЛУДОК THIRSTLESS\n");
  CliRun missing = tarvoCli(dir, "find " + db + " --glossary '" + dir.file("none.txt") + "' жажда");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
  // An option does not count as a query, and --glossary needs a file name after it.
  EXPECT_EQ(tarvoCli(dir, "find " + db + " --gloss").status, 2);
  EXPECT_EQ(tarvoCli(dir, "find " + db + " жажда --glossary").status, 2);
}

TEST(GlossaryCli, PrintsTheCoverageAndTheUncoveredWords) {
  fixture::TempDir dir;
  const std::string db = "'" + saveEnglishDatabase(dir) + "'";
  // thirst night thirstless pain of head zinc: 6 of 7 covered
  const std::string expected = "coverage: 85.71% (6 of 7 word occurrences)\nuncovered: 1 words, 1 occurrences\nzinc\t1\n";
  // 6 / 7 = 0.85714, printed as 85.71%. The chapter name is not counted; with ЖЕЛУДОК there would
  // be eight words.
  CliRun named = tarvoCli(dir, "glossary " + db + " '" + kTestGlossary + "'");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, expected);
  EXPECT_EQ(named.err, "");

  // find manages without a glossary, but here a missing one is an error. The run must stay ahead
  // of the write below, which puts the file in place.
  CliRun absent = tarvoCli(dir, "glossary " + db);
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.out, "");
  EXPECT_NE(absent.err.find("glossary-ru.txt"), std::string::npos) << absent.err;
  fixture::writeBytes(dir.file("glossary-ru.txt"), fixture::readBytes(kTestGlossary));
  CliRun beside = tarvoCli(dir, "glossary " + db);
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(beside.out, expected);

  EXPECT_EQ(tarvoCli(dir, "glossary '" + dir.file("none.dat") + "'").status, 1);
  EXPECT_EQ(tarvoCli(dir, "glossary").status, 2);
  EXPECT_EQ(tarvoCli(dir, "glossary " + db + " a b").status, 2);
}

}  // namespace
