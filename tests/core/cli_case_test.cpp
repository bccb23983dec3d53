/*
 * Runs the command-line program on a one-chapter database and checks the exact output and exit
 * status of mkcase, table, cross, report and names. A test saves the database in its own temporary
 * directory, lets mkcase write a case file or writes the bytes by hand, and has the other commands
 * read both files back. The runs are tied together only by these files, so a successful mkcase
 * replaces the case that later commands see. Status 0 means success, 1 a file or its data could
 * not be used, and 2 wrong arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

using fixture::CliRun;
using fixture::tarvoCli;

namespace {

// Голова: r0 (A4 B3, sub-rubric s0: B3 A1), r1 (C2 A2).
std::string saveSmallDatabase(const fixture::TempDir& dir) {
  // mkcase addresses lines by index as chapter:rubric[:sub-rubric]: r0 is 0:0, s0 is 0:0:0 and r1
  // is 0:1. Another chapter, rubric or sub-rubric here would make 1:0, 0:2 or 0:0:1 valid and
  // break the usage checks of ErrorsAndUsage.
  fixture::Model m;
  Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
  Rubric* r0 = m.rubric(c, "r0", {{"A", 4}, {"B", 3}});
  m.sub(r0, "s0", {{"B", 3}, {"A", 1}});
  m.rubric(c, "r1", {{"C", 2}, {"A", 2}});
  const std::string db = dir.file("small.dat");
  m.root.saveDatabase(db);
  return db;
}

TEST(CaseCli, MakeACaseThenItsTableAndCross) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  const std::string trv = dir.file("case.trv");
  const std::string files = "'" + db + "' '" + trv + "'";

  CliRun made = tarvoCli(dir, "mkcase " + files + " 0:0 0:0:0@8 0:1@2 0:1@2");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");

  const std::string head =
      "Препараты\tКоличество совпадений\tЗначение\tГрадиентная сумма\tГолова r0\tГолова r0 s0\tГолова r1\n";
  struct Case {
    std::string options, table;
  };
  // The gradient sums fit this rule: add up the line weights for each grade, raise each total to
  // the power of the grade, and add the results. B has grade 3 in two lines, so 2^3 = 8; A has 4,
  // 1 and 2 once each, so 1 + 1 + 1 = 3. With --off 2,0 only s0 counts and C drops out, yet the
  // three grade columns stay. In --off 0,0,7 the two zeros cancel and 7 matches no line.
  const Case cases[] = {
      {"", head + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n"},
      {"--sort 2", head + "B\t2\t6\t8\t3\t3\t0\nA\t3\t7\t3\t4\t1\t2\nC\t1\t2\t1\t0\t0\t2\n"},
      {"--off 2,0 --sort 1", head + "B\t1\t3\t1\t3\t3\t0\nA\t1\t1\t1\t4\t1\t2\n"},
      {"--off 0,0,7", head + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n"},
  };
  // Without --sort the number of matches ranks the rows (A 3, B 2, C 1); --sort 1 ranks by value
  // and --sort 2 by gradient sum, where B with 8 passes A with 3.
  for (const Case& x : cases) {
    CliRun t = tarvoCli(dir, "table " + files + " " + x.options);
    EXPECT_EQ(t.status, 0) << x.options << t.err;
    EXPECT_EQ(t.out, x.table) << x.options;
  }

  // cross keeps the remedies found in every line that is on and prints their gradient sum. B is
  // missing from r1 and C from r0, so only A is left.
  CliRun cross = tarvoCli(dir, "cross " + files);
  EXPECT_EQ(cross.status, 0) << cross.err;
  EXPECT_EQ(cross.out, "A\t3\n");
  // The switched-off line takes no part: A has grades 4 and 2 in the others.
  CliRun crossOff = tarvoCli(dir, "cross " + files + " --off 1");
  EXPECT_EQ(crossOff.status, 0) << crossOff.err;
  EXPECT_EQ(crossOff.out, "A\t2\n");
}

TEST(CaseCli, ErrorsAndUsage) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  const std::string trv = dir.file("case.trv");

  // A case file that fails in its second record: the first line is shown.
  fixture::writeBytes(trv, fixture::int32Bytes(2) + fixture::caseRecord(1, 0, 1, 0, 1) +
                               fixture::caseRecord(1, 9, 0, 0, 1));
  // Only r1 was read before the failure, giving A and C grade 2. The rows still go to stdout, so
  // the status and stderr are what tell a caller that the table is incomplete.
  CliRun partial = tarvoCli(dir, "table '" + db + "' '" + trv + "'");
  EXPECT_EQ(partial.status, 1);
  EXPECT_EQ(partial.out,
            "Препараты\tКоличество совпадений\tЗначение\tГрадиентная сумма\tГолова r1\n"
            "A\t1\t2\t1\t2\nC\t1\t2\t1\t2\n");
  EXPECT_EQ(partial.err, "error: Ошибка в файле\n");
  CliRun partialCross = tarvoCli(dir, "cross '" + db + "' '" + trv + "'");
  EXPECT_EQ(partialCross.status, 1);
  EXPECT_EQ(partialCross.out, "A\t1\nC\t1\n");
  EXPECT_EQ(partialCross.err, "error: Ошибка в файле\n");

  CliRun noDb = tarvoCli(dir, "table '" + dir.file("none.dat") + "' '" + trv + "'");
  EXPECT_EQ(noDb.status, 1);
  EXPECT_EQ(noDb.out, "");
  EXPECT_EQ(noDb.err.rfind("error: ", 0), 0u) << noDb.err;

  const std::string files = "'" + db + "' '" + trv + "'";
  // An index outside the database counts as wrong usage, status 2, just like a malformed option.
  // cross takes --off but refuses --sort.
  for (const std::string& args :
       {"table " + files + " --sort 3", "table " + files + " --sort", "table " + files + " --off 1,x",
        "table '" + db + "'", "cross " + files + " --sort 1", "mkcase " + files + " 0:2",
        "mkcase " + files + " 0:0:1", "mkcase " + files + " 1:0", "mkcase " + files + " 0:0@3",
        "mkcase " + files + " 0", "mkcase '" + db + "'"}) {
    CliRun bad = tarvoCli(dir, args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(bad.out, "") << args;
  }

  CliRun unwritable = tarvoCli(dir, "mkcase '" + db + "' '" + dir.file("no/such/dir.trv") + "' 0:0");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("no/such/dir.trv"), std::string::npos) << unwritable.err;
}

}  // namespace

namespace {

const std::string kHead =
    "Препараты\tКоличество совпадений\tЗначение\tГрадиентная сумма\tГолова r0\tГолова r0 s0\tГолова r1\n";

}  // namespace

TEST(CaseCli, WeightsEliminativeAndSwitchedOffLinesFromMkcase) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  const std::string trv = dir.file("case.trv");
  const std::string files = "'" + db + "' '" + trv + "'";
  // symptoms and options are pasted into the command as they stand, so a row brings its own shell
  // quotes. After the index come @number, *weight, ! for eliminative and ~ for switched off.
  struct Case {
    const char* what;
    std::string symptoms, options, table, cross;
  };
  // r0: A4 B3; s0: B3 A1; r1: C2 A2.
  const Case cases[] = {
      {"plain", "0:0 0:0:0@8 0:1@2", "", kHead + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n",
       "A\t3\n"},
      {"r1 weighs 3", "0:0 0:0:0@8 0:1@2*3", "",
       kHead + "A\t5\t11\t11\t4\t1\t2\nC\t3\t6\t9\t0\t0\t2\nB\t2\t6\t8\t3\t3\t0\n", "A\t11\n"},
      {"s0 eliminative", "0:0 '0:0:0@8!' 0:1@2", "", kHead + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\n", "A\t3\n"},
      {"r1 eliminative and weighing 4", "0:0 0:0:0@8 '0:1@2*4!'", "--sort 2",
       kHead + "A\t6\t13\t18\t4\t1\t2\nC\t4\t8\t16\t0\t0\t2\n", "A\t18\n"},
      {"s0 off", "0:0 '0:0:0@8~' 0:1@2", "", kHead + "A\t2\t6\t2\t4\t1\t2\nB\t1\t3\t1\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n",
       "A\t2\n"},
      {"--off switches a line that is off back on", "0:0 '0:0:0@8~' 0:1@2", "--off 1",
       kHead + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n", "A\t3\n"},
      {"all at once", "'0:0*2!~' '0:0:0@8*4!' 0:1@2*3~", "",
       kHead + "B\t4\t12\t64\t3\t3\t0\nA\t4\t4\t4\t4\t1\t2\n", "B\t64\nA\t4\n"},
  };
  // With r1 at weight 3, A has 1 + 1 + 3 = 5 matches, a value of 4 + 1 + 2 * 3 = 11 and a gradient
  // sum of 1 + 1 + 3^2 = 11. An eliminative line removes the remedies it lacks: s0 drops C, r1
  // drops B. In the last row only s0 is on, so B gets 4^3 = 64 and A 4^1 = 4.
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    CliRun made = tarvoCli(dir, "mkcase " + files + " " + x.symptoms);
    // Fatal, because after a failed mkcase the commands below would read the case of the previous
    // row.
    ASSERT_EQ(made.status, 0) << made.err;
    CliRun t = tarvoCli(dir, "table " + files + " " + x.options);
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.out, x.table);
    // cross would reject --sort with status 2, so only rows starting with --off hand their options
    // on. A row that put --sort after --off would pass both.
    CliRun c = tarvoCli(dir, "cross " + files + (x.options.starts_with("--off") ? " " + x.options : ""));
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, x.cross);
  }

  // A plain case is written without the block: 4 + 3 * 17 bytes.
  ASSERT_EQ(tarvoCli(dir, "mkcase " + files + " 0:0 0:0:0@8 0:1@2").status, 0);
  EXPECT_EQ(fixture::readBytes(trv).size(), 55u);
  ASSERT_EQ(tarvoCli(dir, "mkcase " + files + " 0:0 0:0:0@8 0:1@2*2").status, 0);
  // One weight is enough to add the block for all lines: 12 bytes, then 2 for each of the three
  // lines. The damaged block in the next test has the same layout: four letters, two int32 and two
  // bytes for its single line.
  EXPECT_EQ(fixture::readBytes(trv).size(), 55u + 12 + 6);

  // Suffixes out of order or out of range are usage errors.
  for (const char* bad : {"'0:0*5'", "'0:0*0'", "'0:0*'", "'0:0~!'", "'0:0*2@8'", "'0:0!*2'", "'0:0**2'"}) {
    // The order is fixed: @, then *, then !, then ~. Weights 0 and 5 are refused, while 4 is
    // accepted above.
    CliRun r = tarvoCli(dir, "mkcase " + files + " " + bad);
    EXPECT_EQ(r.status, 2) << bad;
  }
}

TEST(CaseCli, ADamagedWeightBlockFailsEveryCaseCommand) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  const std::string trv = dir.file("case.trv");
  // The record is the one that reads well in ErrorsAndUsage, so the failure comes from the block
  // behind it. The final zero byte needs std::string(1, '\0'), as a literal would end at the zero
  // and add nothing.
  fixture::writeBytes(trv, fixture::int32Bytes(1) + fixture::caseRecord(1, 0, 1, 0, 1) + "TRVX" +
                               fixture::int32Bytes(1) + fixture::int32Bytes(1) + "\x07" + std::string(1, '\0'));
  const std::string files = "'" + db + "' '" + trv + "'";
  for (const std::string& command : {"table " + files, "cross " + files, "report " + files + " '" + dir.file("r.csv") + "'"}) {
    CliRun r = tarvoCli(dir, command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, "error: Ошибка в файле\n") << command;
    // A bad record lets the lines before it through, but a bad block must hold back all of them,
    // since their weights are unknown.
    EXPECT_EQ(r.out.find("Голова"), std::string::npos) << "no line of a damaged file is shown: " << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("r.csv")));
}

TEST(CaseCli, NamesListsEveryRemedyWithItsFullName) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  CliRun none = tarvoCli(dir, "names '" + db + "'");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "A\t\nB\t\nC\t\n");

  fixture::writeBytes(dir.file("remedies.txt"), "a\tAlpha remedy\nc\tGamma\nbad line\n");
  // remedies.txt is picked up from the database's directory without being named. Its lower-case a
  // and c still match A and C, and the line without a tab does not stop the others.
  CliRun beside = tarvoCli(dir, "names '" + db + "'");
  EXPECT_EQ(beside.out, "A\tAlpha remedy\nB\t\nC\tGamma\n");

  fixture::writeBytes(dir.file("other.txt"), "b\tBeta\n");
  CliRun given = tarvoCli(dir, "names '" + db + "' '" + dir.file("other.txt") + "'");
  // A named file replaces the one beside the database instead of adding to it: A and C lose their
  // names.
  EXPECT_EQ(given.out, "A\t\nB\tBeta\nC\t\n");

  // report reads the names beside the database too.
  const std::string trv = dir.file("case.trv");
  ASSERT_EQ(tarvoCli(dir, "mkcase '" + db + "' '" + trv + "' '0:1*2'").status, 0);
  ASSERT_EQ(tarvoCli(dir, "report '" + db + "' '" + trv + "' '" + dir.file("r.csv") + "'").status, 0);
  // r1 at weight 2 gives A and C 2 matches, a value of 2 * 2 = 4 and a gradient sum of 2^2 = 4;
  // the last column keeps the plain grade 2.
  EXPECT_EQ(fixture::readBytes(dir.file("r.csv")),
            "\xEF\xBB\xBFПрепараты,Полное название,Количество совпадений,Значение,Градиентная сумма,Голова r1 (вес 2)\n"
            "A,Alpha remedy,2,4,4,2\nC,Gamma,2,4,4,2\n");

  // A list that was asked for by name has to exist, unlike the one beside the database.
  CliRun missing = tarvoCli(dir, "names '" + db + "' '" + dir.file("missing.txt") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.txt"), std::string::npos) << missing.err;
  EXPECT_EQ(tarvoCli(dir, "names").status, 2);
  EXPECT_EQ(tarvoCli(dir, "names a b c").status, 2);
}
