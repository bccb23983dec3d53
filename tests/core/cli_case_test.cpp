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

// Голова: r0 (A4 B3, sub-rubric s0: B3 A1), r1 (C2 A2).
std::string saveSmallDatabase(const fixture::TempDir& dir) {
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
  const Case cases[] = {
      {"", head + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n"},
      {"--sort 2", head + "B\t2\t6\t8\t3\t3\t0\nA\t3\t7\t3\t4\t1\t2\nC\t1\t2\t1\t0\t0\t2\n"},
      {"--off 2,0 --sort 1", head + "B\t1\t3\t1\t3\t3\t0\nA\t1\t1\t1\t4\t1\t2\n"},
      {"--off 0,0,7", head + "A\t3\t7\t3\t4\t1\t2\nB\t2\t6\t8\t3\t3\t0\nC\t1\t2\t1\t0\t0\t2\n"},
  };
  for (const Case& x : cases) {
    CliRun t = tarvoCli(dir, "table " + files + " " + x.options);
    EXPECT_EQ(t.status, 0) << x.options << t.err;
    EXPECT_EQ(t.out, x.table) << x.options;
  }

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
