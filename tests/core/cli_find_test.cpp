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
  fixture::Model m;
  Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
  Rubric* r0 = m.rubric(c, cp1251::fromUtf8("<B>Боль, утром"), {{"A", 4}, {"B", 3}});
  m.sub(r0, cp1251::fromUtf8("<I>ёлка, worse"), {{"B", 3}});
  m.rubric(c, "Pain", {{"C", 2}});
  const std::string db = dir.file("small.dat");
  m.root.saveDatabase(db);
  return db;
}

TEST(FindCli, MatchesInRepertoryOrder) {
  fixture::TempDir dir;
  // The shell quotes are part of the string, so it can be pasted into each command line as it is.
  const std::string db = "'" + saveSmallDatabase(dir) + "'";
  // An output line holds the chapter, rubric and sub-rubric indices, the number of remedies and
  // the full heading without its markup. The sub-rubric index is -1 for the rubric itself. A query
  // is matched against the full heading, so "голова" finds all three entries, and ЕЛКА finds ёлка
  // because case and ё/е make no difference.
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
  // These queries have the right number of arguments, so they end with status 1, not 2. In the
  // last one the bad grade is reported although the query has no search word either.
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

  // One path has no file and the other has a file of the wrong content; both must end in an error,
  // not in an empty result.
  fixture::writeBytes(dir.file("bad.dat"), "not a database");
  for (const std::string& missing : {dir.file("none.dat"), dir.file("bad.dat")}) {
    CliRun r = tarvoCli(dir, "find '" + missing + "' pain");
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
  }

  // The first element is spelled as std::string because a braced list in a range for needs all its
  // elements to have one type.
  for (const std::string& args : {std::string("find"), "find " + db}) {
    CliRun r = tarvoCli(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

}  // namespace
