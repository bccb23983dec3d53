/*
 * Checks the report command against the table command and against its own error rules. One case is
 * run through both, and the table's text is rewritten as CSV to serve as the expected report, so
 * that numbers, order and row limit need not be repeated by hand. HTML and RTF are checked by a
 * few marks only. The error test follows one output path through a chain of failures, where the
 * order matters: first the file must never appear, then an existing one must stay unchanged. What
 * is expected of PDF depends on how the program was built.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

using fixture::CliRun;
using fixture::tarvoCli;

namespace {

// Голова: r0 (A4 B3 "D, d"1, sub-rubric s0: B3 A1), r1 (C2 A2).
std::string saveSmallDatabase(const fixture::TempDir& dir) {
  fixture::Model m;
  Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
  // The name with a comma is there to force quoting in the CSV.
  Rubric* r0 = m.rubric(c, "r0", {{"A", 4}, {"B", 3}, {"D, d", 1}});
  m.sub(r0, "s0", {{"B", 3}, {"A", 1}});
  m.rubric(c, "r1", {{"C", 2}, {"A", 2}});
  const std::string db = dir.file("small.dat");
  m.root.saveDatabase(db);
  return db;
}

// The table's rows as CSV rows (its names hold no quotes): tabs to commas,
// a name with a comma quoted; at most `rows` remedies.
std::string tableAsCsv(const std::string& table, std::size_t rows) {
  // Each line of the table has to end in '\n', because the next one is taken to start right behind
  // it.
  std::string out;
  std::size_t start = 0, row = 0;
  // Row 0 is the header, so <= lets through the header and `rows` remedies: with 2, three lines
  // are copied.
  while (start < table.size() && row <= rows) {
    const std::size_t end = table.find('\n', start);
    std::string line = table.substr(start, end - start);
    std::string csvLine;
    std::size_t field = 0;
    while (true) {
      const std::size_t tab = line.find('\t', field);
      const std::string cell = line.substr(field, tab - field);
      // The test on field covers an empty first cell: csvLine is still empty then, but the second
      // cell needs its comma.
      if (!csvLine.empty() || field) csvLine += ',';
      csvLine += cell.find(',') != std::string::npos ? "\"" + cell + "\"" : cell;
      // After the last tab, find gives npos, and the substr above has already taken the rest of
      // the line as the final cell.
      if (tab == std::string::npos) break;
      field = tab + 1;
    }
    out += csvLine + '\n';
    start = end + 1;
    ++row;
  }
  return out;
}

TEST(ReportCli, CsvHasTheTablesNumbersAndOrder) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  const std::string trv = dir.file("case.trv");
  const std::string files = "'" + db + "' '" + trv + "'";
  ASSERT_EQ(tarvoCli(dir, "mkcase " + files + " 0:0 0:0:0@8 0:1@2").status, 0);

  struct Case {
    std::string options;
    std::size_t top;
  };
  // top repeats the number given to --top, as the helper needs it. --top 0 means no limit, so 100
  // stands for more rows than the four remedies can fill.
  const Case cases[] = {{"", 20}, {"--sort 2", 20}, {"--off 2,0 --sort 1", 20}, {"--sort 1 --top 2", 2},
                        {"--top 0", 100}, {"--off 0,0,7 --top 1", 1}};
  for (const Case& x : cases) {
    std::string tableOptions = x.options;
    // Everything from --top on is cut off before the options go to table, so --top has to be the
    // last option in a row.
    if (const std::size_t t = tableOptions.find("--top"); t != std::string::npos) tableOptions.resize(t);
    const CliRun table = tarvoCli(dir, "table " + files + " " + tableOptions);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string out = dir.file("r.csv");
    const CliRun report = tarvoCli(dir, "report " + files + " '" + out + "' " + x.options);
    ASSERT_EQ(report.status, 0) << x.options << report.err;
    EXPECT_EQ(report.out, "");
    // The rows are the table's; the header names each line by its window.
    const std::string csv = fixture::readBytes(out), expected = tableAsCsv(table.out, x.top);
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF")) << x.options;
    // The first lines are left out here, because the report puts a mark such as [Л] before a
    // line's name and the table does not. The next check compares the headers up to the first line
    // name, the one after it the marks: @8 gives [Л] and @2 gives [О].
    EXPECT_EQ(csv.substr(csv.find('\n')), expected.substr(expected.find('\n'))) << x.options;
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" + expected.substr(0, expected.find("Голова")))) << x.options;
    EXPECT_NE(csv.substr(0, csv.find('\n')).find("[Л] Голова r0 s0,[О] Голова r1"), std::string::npos) << x.options;
  }

  // --format wins over the extension; the extension gives it otherwise.
  const CliRun html = tarvoCli(dir, "report " + files + " '" + dir.file("r.txt") + "' --format HTML --top 2");
  ASSERT_EQ(html.status, 0) << html.err;
  const std::string page = fixture::readBytes(dir.file("r.txt"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.find("case.trv"), std::string::npos);
  // A has 3 matches and B has 2; C and "D, d" have one each and fall outside the top 2.
  EXPECT_LT(page.find("<td>A</td>"), page.find("<td>B</td>"));
  EXPECT_EQ(page.find("<td>C</td>"), std::string::npos);  // cut at 2
  ASSERT_EQ(tarvoCli(dir, "report " + files + " '" + dir.file("r.rtf") + "'").status, 0);
  EXPECT_TRUE(fixture::readBytes(dir.file("r.rtf")).starts_with("{\\rtf1\\ansi\\ansicpg1251"));
}

TEST(ReportCli, ErrorsWriteNothing) {
  fixture::TempDir dir;
  const std::string db = saveSmallDatabase(dir);
  const std::string trv = dir.file("case.trv");
  const std::string files = "'" + db + "' '" + trv + "'";
  ASSERT_EQ(tarvoCli(dir, "mkcase " + files + " 0:0").status, 0);
  const std::string out = dir.file("out.csv");

#ifndef TARVO_CLI_WRITES_PDF
  // Built without the program's printing code, tarvo-cli has no PDF writer.
  const CliRun pdf = tarvoCli(dir, "report " + files + " '" + dir.file("r.pdf") + "'");
  // pdf is a known format that this build cannot write, hence status 1 and not the usage error
  // that doc gets below.
  EXPECT_EQ(pdf.status, 1);
  EXPECT_EQ(pdf.err.rfind("error: формат pdf ", 0), 0u) << pdf.err;
  const CliRun pdfFormat = tarvoCli(dir, "report " + files + " '" + out + "' --format pdf");
  EXPECT_EQ(pdfFormat.status, 1);
  EXPECT_FALSE(textfile::exists(out));
#else
  // tarvo-cli opens its PDF writer from the module beside it: a copy of the
  // executable without the module refuses the PDF and writes nothing.
  const std::string installed = std::string(TARVO_PDF_MODULE_DIR) + "/libtarvo-pdf.so";
  // Done only where no module is installed at that path, so that the lone copy has none to fall
  // back on.
  if (!std::filesystem::exists(installed)) {
    const std::string alone = dir.file("tarvo-cli");
    std::filesystem::copy_file(TARVO_CLI_PATH, alone);
    const std::string pdfOut = dir.file("r.pdf");
    const CliRun refused = fixture::runProgram(dir, alone, "report " + files + " '" + pdfOut + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("error: формат pdf ", 0), 0u);
    EXPECT_FALSE(textfile::exists(pdfOut));
  }
#endif

  const CliRun unknown = tarvoCli(dir, "report " + files + " '" + dir.file("r.doc") + "'");
  EXPECT_EQ(unknown.status, 2);
  // With an unknown extension the message points to --format, the way to choose the format without
  // renaming the file.
  EXPECT_NE(unknown.err.find("--format"), std::string::npos) << unknown.err;

  for (const std::string& args :
       {"report " + files, "report " + files + " '" + out + "' --top", "report " + files + " '" + out + "' --top -1",
        "report " + files + " '" + out + "' --top x", "report " + files + " '" + out + "' --sort 3",
        "report " + files + " '" + out + "' --format doc", "report " + files + " '" + out + "' --off 1,",
        "report " + files + " '" + out + "' --colour"}) {
    EXPECT_EQ(tarvoCli(dir, args).status, 2) << args;
  }
  // Covers all the calls above that name this path, the pdf one included. It has to stand before
  // the write below, which creates the file on purpose.
  EXPECT_FALSE(textfile::exists(out));

  // A case file that fails part way: no report of half a case, and a report
  // already there stays as it was.
  fixture::writeBytes(out, "old");
  fixture::writeBytes(trv, fixture::int32Bytes(2) + fixture::caseRecord(1, 0, 1, 0, 1) +
                               fixture::caseRecord(1, 9, 0, 0, 1));
  // table prints the first line of such a case before it fails; a report must be complete or not
  // written at all. The old content shows that the target is not emptied before the case has been
  // read.
  const CliRun partial = tarvoCli(dir, "report " + files + " '" + out + "'");
  EXPECT_EQ(partial.status, 1);
  EXPECT_EQ(partial.err, "error: Ошибка в файле\n");
  EXPECT_EQ(fixture::readBytes(out), "old");

  // Puts a good case back, so that the missing directory is the only thing left to fail.
  ASSERT_EQ(tarvoCli(dir, "mkcase " + files + " 0:0").status, 0);
  const CliRun unwritable = tarvoCli(dir, "report " + files + " '" + dir.file("no/such/r.csv") + "'");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("no/such/r.csv"), std::string::npos) << unwritable.err;
}

}  // namespace
