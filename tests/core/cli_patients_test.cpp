// tarvo-cli patients: the card index from the command line.
#include <gtest/gtest.h>

#include <string>

#include "analysis/casefile.h"
#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

using fixture::CliRun;
using fixture::tarvoCli;

namespace {

// Gives each test a fresh directory with a database, a case of two lines and a path for the card
// index. dir must be declared before file, since members are initialised in declaration order and
// file is built from it. file already carries its quotes; db and trv do not, so that they can also
// be passed to the library, and the commands add them.
struct CardIndex {
  fixture::TempDir dir;
  std::string file = "'" + dir.file("patients.sqlite") + "'";
  std::string db, trv;

  CardIndex() {
    fixture::Model m;
    Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
    Rubric* r0 = m.rubric(c, cp1251::fromUtf8("Боль"), {{"Bell.", 3}, {"Nux-v.", 1}});
    m.sub(r0, cp1251::fromUtf8("утром"), {{"Nux-v.", 3}});
    m.rubric(c, "Heat", {{"Sulph.", 2}});
    db = dir.file("small.dat");
    m.root.saveDatabase(db);
    // Only Боль and its sub-rubric go into the case. Nux-v. is in both lines and Bell. in one,
    // which gives the order of the leading remedies in the show test; Sulph. from Heat must not
    // turn up there.
    m.mark(r0, 1);
    m.mark(r0->subRubric(0), 1);
    trv = dir.file("case.trv");
    // An empty string means the case was saved. gtest's fatal ASSERT macros cannot be used in a
    // constructor, so a failure is recorded here and the test goes on.
    EXPECT_EQ(saveCase(&m.engine(), trv, &m.root), "");
  }
  // Nothing is checked here: a caller that drops the result will notice a failed command only
  // through later expectations.
  CliRun run(const std::string& args) { return tarvoCli(dir, "patients " + file + " " + args); }
};

TEST(PatientsCli, AddListAndSearch) {
  CardIndex c;
  EXPECT_EQ(c.run("add --surname 'Ёлкин' --name 'Пётр' --patronymic 'Семёнович' --born 1970-05-06 --sex m "
                  "--phone '+7 912 123' --email e@x.ru --notes 'аллергия'").out,
            "1\n");
  EXPECT_EQ(c.run("add --surname 'Абрамова' --name 'Анна'").out, "2\n");
  // C++ turns the escapes into a real tab and a real line break before the command is run. list
  // prints the tab as a blank, which keeps its columns and rows intact.
  EXPECT_EQ(c.run("add --surname 'Tab\tName' --notes 'line\nnext'").out, "3\n");
  struct Case {
    std::string query, out;
  } cases[] = {
      {"", "3\tTab Name\t\t\t\t\n2\tАбрамова\tАнна\t\t\t\n1\tЁлкин\tПётр\tСемёнович\t1970-05-06\t\n"},
      {"ЕЛКИН", "1\tЁлкин\tПётр\tСемёнович\t1970-05-06\t\n"},
      {"'петр семенович'", "1\tЁлкин\tПётр\tСемёнович\t1970-05-06\t\n"},
      {"петр семенович", "1\tЁлкин\tПётр\tСемёнович\t1970-05-06\t\n"},
      {"аллерг", "1\tЁлкин\tПётр\tСемёнович\t1970-05-06\t\n"},
      {"\"'; DROP TABLE patients; --\"", ""},
      {"nobody", ""},
  };
  // The six columns are id, surname, name, patronymic, birth date and the date of a consultation,
  // empty so far. Rows are ordered by surname and not by id. Two words may come as one argument or
  // two, е finds ё, and аллерг matches the start of a word in the notes. The row with SQL in it
  // must be treated as plain text and find nothing.
  for (const Case& k : cases) {
    const CliRun r = c.run("list " + k.query);
    EXPECT_EQ(r.status, 0) << k.query << r.err;
    EXPECT_EQ(r.out, k.out) << k.query;
  }
  // Run after the SQL query to see that the three cards are still there; comparing the lengths is
  // enough for that.
  EXPECT_EQ(c.run("list").out.size(), cases[0].out.size());
}

TEST(PatientsCli, CaseShowExportAndBackup) {
  CardIndex c;
  c.run("add --surname 'Ёлкин' --name 'Пётр'");
  const CliRun added = c.run("add-case 1 '" + c.db + "' '" + c.trv +
                             "' --date 2026-12-30 --notes 'мигрень\nпо утрам' --prescription 'Nux-v. 30C'");
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "1\n");
  // мигр stands only in the notes of the consultation, so the search covers these as well as the
  // card. The last column now has the consultation's date.
  EXPECT_EQ(c.run("list мигр").out, "1\tЁлкин\tПётр\t\t\t2026-12-30\n");
  const CliRun shown = c.run("show 1");
  EXPECT_EQ(shown.status, 0);
  // The two time stamps change with each run, so their 19 characters are cut from the output
  // itself and put into the expected text. This checks their place and length, not their value. A
  // --date without a time is shown as 00:00, and further lines of the notes are indented by four
  // blanks.
  EXPECT_EQ(shown.out,
            "id: 1\nsurname: Ёлкин\nname: Пётр\ncreated: " + shown.out.substr(shown.out.find("created: ") + 9, 19) +
                "\nchanged: " + shown.out.substr(shown.out.find("changed: ") + 9, 19) +
                "\n\nconsultation 1: 2026-12-30 00:00\n  notes: мигрень\n    по утрам\n"
                "  prescription: Nux-v. 30C\n  leading remedies: Nux-v., Bell.\n"
                "  line 1: 1\tГолова Боль\n  line 2: 1\tГолова Боль утром\n");

  const CliRun html = c.run("export 1 '" + c.db + "' '" + c.dir.file("out.html") + "'");
  EXPECT_EQ(html.status, 0) << html.err;
  // The line break in the notes has to become <br>, or the browser would run both lines together.
  const std::string page = fixture::readBytes(c.dir.file("out.html"));
  for (const char* part : {"<h1>Ёлкин Пётр</h1>", "мигрень<br>по утрам", "Nux-v. 30C", "Голова Боль утром", "<svg"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
#ifdef TARVO_CLI_WRITES_PDF
  const CliRun pdf = c.run("export 1 '" + c.db + "' '" + c.dir.file("out.pdf") + "'");
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(fixture::readBytes(c.dir.file("out.pdf")).substr(0, 5), "%PDF-");
#endif
  EXPECT_EQ(c.run("backup '" + c.dir.file("copy.sqlite") + "'").status, 0);
  // Listing from the copy shows that the backup is a card index in its own right and includes the
  // consultation.
  EXPECT_EQ(tarvoCli(c.dir, "patients '" + c.dir.file("copy.sqlite") + "' list").out,
            "1\tЁлкин\tПётр\t\t\t2026-12-30\n");
}

// The remedies' table of an analysis page: its header and rows, in order.
std::string remedyRows(const std::string& page) {
  // The search starts at the № heading and goes back to the <tr> that opens its row, so other
  // tables before it are passed over. Without that heading the result is empty, which callers must
  // rule out before comparing two pages.
  const std::size_t header = page.find("<th>№</th>");
  if (header == std::string::npos) return "";
  const std::size_t from = page.rfind("<tr>", header);
  return page.substr(from, page.find("</table>", from) - from);
}

// Weight 4 on "Heat", "Chill" eliminative (Ars. leaves), "Thirst" off.
TEST(PatientsCli, ExportRanksAWeightedCaseAsTheReportDoes) {
  // Counted as in the case tests, Calc. has 1 + 4 + 1 = 6 matches, Dulc. 4 + 1 = 5 and Bell. 1 + 1
  // = 2. Without the weight Dulc. and Bell. would be level at 2, and with Thirst on Bell. would
  // gain one, so an export that ignored any of this would show other rows.
  CardIndex c;
  fixture::Model m;
  Chapter* ch = m.chapter(cp1251::fromUtf8("Голова"));
  m.rubric(ch, "Pain", {{"Ars.", 1}, {"Bell.", 3}, {"Calc.", 2}});
  m.rubric(ch, "Heat", {{"Ars.", 3}, {"Calc.", 1}, {"Dulc.", 2}});
  m.rubric(ch, "Chill", {{"Bell.", 1}, {"Calc.", 1}, {"Dulc.", 4}});
  m.rubric(ch, "Thirst", {{"Bell.", 4}});
  const std::string db = c.dir.file("weights.dat"), trv = c.dir.file("weights.trv");
  m.root.saveDatabase(db);
  const std::string files = "'" + db + "' '" + trv + "'";
  ASSERT_EQ(tarvoCli(c.dir, "mkcase " + files + " 0:0 0:1*4 0:2! 0:3~").status, 0);
  const CliRun report = tarvoCli(c.dir, "report " + files + " '" + c.dir.file("report.html") + "'");
  ASSERT_EQ(report.status, 0) << report.err;
  c.run("add --surname 'Ёлкин'");
  ASSERT_EQ(c.run("add-case 1 " + files).status, 0);
  const CliRun exported = c.run("export 1 '" + db + "' '" + c.dir.file("out.html") + "'");
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string expected = remedyRows(fixture::readBytes(c.dir.file("report.html")));
  // Two pages without a table would compare equal as empty strings; finding Calc. excludes that.
  // Ars. must be gone because Chill is eliminative and lacks it.
  EXPECT_NE(expected.find("<td>Calc.</td>"), std::string::npos);
  EXPECT_EQ(expected.find("<td>Ars.</td>"), std::string::npos);
  EXPECT_EQ(remedyRows(fixture::readBytes(c.dir.file("out.html"))), expected);
}

TEST(PatientsCli, UsageAndErrors) {
  CardIndex c;
  c.run("add --surname 'Ёлкин'");
  // Status 2 is for a command line that cannot be understood: a missing, repeated or unknown
  // option, or an id that is not a number from 1 up. Status 1 is for values that are refused after
  // that, such as February 30, a blank surname or an id with no card. Only card 1 exists here, so
  // 9 is unknown.
  struct Case {
    std::string args;
    int status;
    std::string error;  // part of the message, "" for usage
  } cases[] = {
      {"", 2, ""},
      {"frobnicate", 2, ""},
      {"add --name 'Без фамилии'", 2, ""},
      {"add --surname A --surname B", 2, ""},
      {"add --surname A --colour red", 2, ""},
      {"show", 2, ""},
      {"show x", 2, ""},
      {"show 0", 2, ""},
      {"add-case 1 db", 2, ""},
      {"export 1 db out.rtf", 2, "html"},
      {"add --surname A --born 1970-02-30", 1, "Дата рождения"},
      {"add --surname A --sex x", 1, "Пол"},
      {"add --surname ' '", 1, "фамилия"},
      {"show 9", 1, "нет в картотеке"},
      {"add-case 9 '" + c.db + "' '" + c.trv + "'", 1, "нет в картотеке"},
      {"add-case 1 '" + c.db + "' '" + c.dir.file("none.trv") + "'", 1, "Ошибка в файле"},
      {"add-case 1 '" + c.db + "' '" + c.trv + "' --date 2026-13-01", 1, "Дата консультации"},
      {"add-case 1 '" + c.dir.file("none.dat") + "' '" + c.trv + "'", 1, "none.dat"},
      {"backup '" + c.dir.file("no/such/copy.sqlite") + "'", 1, "Резервная копия"},
  };
  for (const Case& k : cases) {
    const CliRun r = c.run(k.args);
    EXPECT_EQ(r.status, k.status) << k.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << k.args;
    // An empty error stands for the usage text; otherwise the message has to name what was wrong,
    // whatever the status.
    if (k.error.empty())
      EXPECT_NE(r.err.find("usage:"), std::string::npos) << k.args;
    else
      EXPECT_NE(r.err.find(k.error), std::string::npos) << k.args << "\n" << r.err;
  }
  // A file that is no card index is refused and left as it was.
  const std::string text = c.dir.file("notes.txt");
  fixture::writeBytes(text, "просто текст");
  const CliRun foreign = tarvoCli(c.dir, "patients '" + text + "' list");
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("не картотека"), std::string::npos) << foreign.err;
  // Compared byte for byte, since opening a file as a card index must not turn it into one.
  EXPECT_EQ(fixture::readBytes(text), "просто текст");
  const CliRun missing = tarvoCli(c.dir, "patients '" + c.dir.file("no/p.sqlite") + "' list");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("не найдена"), std::string::npos) << missing.err;
}

}  // namespace
