// The Russian glossary in the windows: Russian words typed into the word
// search, the «Перевод» column and its box, and the Russian line of the
// rubric tooltips in the browser and the case table, with the glossary
// beside the repertory, and without it.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <filesystem>

#include "analysis/caseengine.h"
#include "platform/drawgrid.h"
#include "ui/AnalysisReport.h"
#include "ui/AnalysisWindow.h"
#include "ui/Browser.h"
#include "ui/CaseTable.h"
#include "ui/ReportCommands.h"
#include "ui/AppSettings.h"
#include "ui/MainWindow.h"
#include "ui/SearchWindow.h"
#include "ui/cross/ArmWindow.h"
#include "ui/cross/CrossResultWindow.h"
#include "ui/cross/CrossWorkspace.h"

#include "gui_fixture.h"

namespace {

// The order of these two chapters gives the positions the tests pass on: 0 is Желудок, which
// rubric() searches by default, and 1 is Психика, the first argument of showSymptom(1, ...).
const char* const kTree = "Желудок\nПсихика\n";
// A line with <i> is a sub-rubric of the rubric above it, so "night" is sub-rubric 0 of THIRST.
// The rubric texts are English, so a Russian word can find them only through the glossary; the
// search counts and the (chapter, rubric, sub-rubric) positions in the tests depend on this list.
const char* const kRubrics =
    "Желудок\n"
    "THIRST: Acon, Bell\n"
    "<i>night: Ars\n"
    "<i>morning: Puls\n"
    "THIRSTLESS: Puls\n"
    "Психика\n"
    "FEAR: Acon\n"
    "<i>death, of: Ars\n"
    "ANXIETY, nocturnal: Ars\n";

class GlossaryWindowsTest : public guitest::MainWindowFixture {
 protected:
  // Writes the sources, builds the main window on them and opens the word search with Ctrl+F. A
  // test may call it again to stand for the next start of the program: the directory and the
  // settings stay, while the main window is new, so pointers taken from the old one must be
  // fetched again.
  void open(bool withGlossary) {
    writeSources(kTree, kRubrics);
    // The glossary has to lie in the directory before the main window is built there. Overwriting
    // is allowed because a second open() in one test finds the copy of the first, and copy_file
    // would otherwise throw.
    if (withGlossary)
      std::filesystem::copy_file(TARVO_SOURCE_DIR "/tests/core/glossary-ru.txt", dir / "glossary-ru.txt",
                                 std::filesystem::copy_options::overwrite_existing);
    openMainWindow();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    settle();
    window = form->searchWindow();
    ASSERT_NE(window, nullptr);
  }

  // Types the query as key events, then waits a little longer than the window's typing pause,
  // since the search runs only after it. settle() paints just the browser's grids, so the result
  // grid is repainted here before a test reads its cells.
  void search(const char* utf8) {
    window->queryEdit()->clear();
    window->queryEdit()->setFocus();
    type(window->queryEdit(), QString::fromUtf8(utf8));
    QTest::qWait(SearchWindow::kTypingPauseMs + 50);
    settle();
    window->resultGrid()->repaintNow();
  }

  QString count() const { return window->countLabel()->text(); }

  // Set by open() and null before it, so search() and count() need open() first.
  SearchWindow* window = nullptr;
};

TEST_F(GlossaryWindowsTest, RussianQueryFindsMarksAndShowsTheTranslation) {
  open(true);
  ASSERT_NE(window->glossBox(), nullptr);
  EXPECT_TRUE(window->glossBox()->isChecked());
  EXPECT_TRUE(window->glossShown());
  EXPECT_EQ(window->resultGrid()->colCount(), static_cast<int>(SearchWindow::kColumnCount));

  // The query is an inflected form, while the rendering has ЖАЖДА: words are matched across their
  // grammatical forms, not letter by letter.
  search("жаждой");
  EXPECT_EQ(count(), QStringLiteral("Найдено: 4"));  // THIRST, its two sub-rubrics, THIRSTLESS
  // The quotes belong to the query. Its words stand in another order and form than in the
  // rendering "ЖАЖДА ночь", yet that line is found, and "morning" is not.
  search("\"ночью жажда\"");
  ASSERT_EQ(count(), QStringLiteral("Найдено: 1"));

  // Space on the result marks THIRST night: one line in the case.
  window->resultGrid()->setFocus();
  // The only result is in row 1 of this grid, not row 0; the case table below counts its lines
  // from 0.
  window->resultGrid()->setCurrent(SearchWindow::kRubricCol, 1);
  key(window->resultGrid(), Qt::Key_Space);
  ASSERT_EQ(engine().lineCount(), 1);
  Rubric* thirst = rubric("THIRST");
  // Compares the objects, not their texts: the case line must refer to the very sub-rubric of the
  // loaded repertory. Index 0 is "night", the first <i> line under THIRST.
  EXPECT_EQ(engine().line(0)->lineSubRubric, thirst->subRubric(0));
  EXPECT_EQ(engine().line(0)->mark, 1);

  // The case table's line title has the Russian line in its tooltip.
  CaseTable* table = CaseTable::of(form.get());
  // The case table is not among the grids settle() paints, so it is painted here before its hint
  // is asked for.
  table->caseLines()->repaintNow();
  const QString lineHint = table->caseLines()->onCellHint(2, 0);
  EXPECT_TRUE(lineHint.contains(QStringLiteral("ЖАЖДА ночь"))) << lineHint.toStdString();

  // The «Перевод» column's text, cut or not, is the rendering; the box
  // takes the column away and brings it back.
  window->resultGrid()->setColWidth(SearchWindow::kGlossCol, 20);
  const QString cut = window->resultGrid()->onCellHint(SearchWindow::kGlossCol, 1);
  EXPECT_TRUE(cut.contains(QStringLiteral("ЖАЖДА ночь"))) << cut.toStdString();
  window->glossBox()->click();
  EXPECT_FALSE(window->glossShown());
  // The translation is the last column, so its index is also the number of columns left when it is
  // hidden.
  EXPECT_EQ(window->resultGrid()->colCount(), static_cast<int>(SearchWindow::kGlossCol));
  window->glossBox()->click();
  EXPECT_TRUE(window->glossShown());
}

TEST_F(GlossaryWindowsTest, BrowserTooltipsCarryTheRussianLineWhileSwitchedOn) {
  open(true);
  QAction* inHints = form->action(QStringLiteral("glossHintsAction"));
  ASSERT_NE(inHints, nullptr);
  EXPECT_EQ(inHints->text(), QStringLiteral("Перевод в подсказках"));
  EXPECT_TRUE(inHints->isChecked());
  EXPECT_TRUE(inHints->isEnabled());

  // The rubric row "FEAR" and its sub-rubric "death, of".
  form->setMethod(Method::DoubleRepertorization);
  // Chapter 1, rubric 0, sub-rubric 0: Психика, FEAR, "death, of". Further down -1 stands for no
  // sub-rubric, so (1, 1, -1) is ANXIETY alone.
  form->browser()->showSymptom(1, 0, 0);
  settle();
  DrawGrid* rubrics = form->browser()->rubricGrid();
  DrawGrid* subs = form->browser()->subRubricGrid();
  // The row is asked of the grid after settle(), since painting brings the grid into line with the
  // model and the browser decides where the shown rubric stands.
  const QString rubricHint = rubrics->onCellHint(1, rubrics->row());
  EXPECT_TRUE(rubricHint.contains(QStringLiteral("FEAR<br>СТРАХ"))) << rubricHint.toStdString();
  const QString subHint = subs->onCellHint(1, 0);
  EXPECT_TRUE(subHint.contains(QStringLiteral("death, of<br>смерть"))) << subHint.toStdString();

  // An uncertain equivalent is lighter.
  form->browser()->showSymptom(1, 1, -1);
  settle();
  const QString anxiety = rubrics->onCellHint(1, rubrics->row());
  EXPECT_TRUE(anxiety.contains(QStringLiteral("<span style=\"color:#8c8c8c\">ночной</span>"))) << anxiety.toStdString();

  // Switched off, a text that fits has no tooltip, as before.
  inHints->trigger();
  EXPECT_FALSE(inHints->isChecked());
  // The same cell gave a hint a moment ago, so the switch acts at once, without a repaint or a new
  // choice of rubric.
  EXPECT_TRUE(rubrics->onCellHint(1, rubrics->row()).isEmpty());
  inHints->trigger();
  EXPECT_FALSE(rubrics->onCellHint(1, rubrics->row()).isEmpty());

  // Switched off, it stays off at the next start.
  inHints->trigger();
  // This destroys the window that inHints, rubrics and subs came from; from here on everything is
  // fetched anew through form.
  openMainWindow();
  EXPECT_FALSE(form->action(QStringLiteral("glossHintsAction"))->isChecked());
  form->setMethod(Method::DoubleRepertorization);
  form->browser()->showSymptom(1, 0, -1);
  settle();
  EXPECT_TRUE(form->browser()->rubricGrid()->onCellHint(1, form->browser()->rubricGrid()->row()).isEmpty());
}

// The «Перевод» column stays off in the next run once switched off, and a
// column switched off keeps the width it was last noted with (not none).
TEST_F(GlossaryWindowsTest, TheTranslationColumnStaysAsTheUserLeftIt) {
  // Reads the settings at each call, so it sees what the latest noteColumns() left there. A width
  // that was not noted would come back as a default value and fail the comparison with 180.
  auto notedWidth = [] {
    return appsettings::current().columns.value(QStringLiteral("search")).value(SearchWindow::kGlossCol);
  };
  open(true);
  window->resultGrid()->setColWidth(SearchWindow::kGlossCol, 180);
  window->noteColumns();
  window->glossBox()->click();
  ASSERT_FALSE(window->glossShown());
  // Noted a second time while the grid no longer has the column: the 180 of the first noting must
  // survive, though there is no width to read now.
  window->noteColumns();
  EXPECT_EQ(notedWidth(), 180);
  ASSERT_TRUE(appsettings::save());

  open(true);
  EXPECT_FALSE(window->glossBox()->isChecked());
  EXPECT_FALSE(window->glossShown());
  // The way back is tried as well: switched on and saved, the column must be there at the third
  // start, so the box is remembered in both states.
  window->glossBox()->click();
  EXPECT_TRUE(window->glossShown());
  ASSERT_TRUE(appsettings::save());
  open(true);
  EXPECT_TRUE(window->glossBox()->isChecked());
  EXPECT_TRUE(window->glossShown());
}

TEST_F(GlossaryWindowsTest, WithoutTheGlossaryTheWindowsAreAsBefore) {
  open(false);
  EXPECT_EQ(window->glossBox(), nullptr);
  // Without a glossary the menu action still exists but is disabled, whereas the search window has
  // no box at all.
  EXPECT_FALSE(form->action(QStringLiteral("glossHintsAction"))->isEnabled());
  EXPECT_FALSE(window->glossShown());
  EXPECT_EQ(window->resultGrid()->colCount(), static_cast<int>(SearchWindow::kGlossCol));
  search("жажда");
  EXPECT_EQ(count(), QStringLiteral("Найдено: 0"));
  // The English search works without the glossary: THIRST and its two sub-rubrics make 3.
  // THIRSTLESS is not counted, as "thirst" is only the beginning of that word.
  search("thirst");
  EXPECT_EQ(count(), QStringLiteral("Найдено: 3"));
  form->setMethod(Method::DoubleRepertorization);
  form->browser()->showSymptom(1, 0, -1);
  settle();
  EXPECT_TRUE(form->browser()->rubricGrid()->onCellHint(1, form->browser()->rubricGrid()->row()).isEmpty());
}

// Does without open(), because the cross windows must exist before the main window, which gets
// them at its construction. The test deletes both itself, so `window` stays null here.
TEST_F(GlossaryWindowsTest, ArmTooltipsCarryTheRussianLine) {
  writeSources(kTree, kRubrics);
  std::filesystem::copy_file(TARVO_SOURCE_DIR "/tests/core/glossary-ru.txt", dir / "glossary-ru.txt");
  auto* workspace = new CrossWorkspace();
  workspace->createArms();
  auto* result = new CrossResultWindow();
  openMainWindow({workspace, result, nullptr, nullptr});
  workspace->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace));
  workspace->arrangeArms();
  ArmWindow* arm = workspace->armByBit(ArmWindow::kMainSymptom);
  ASSERT_NE(arm, nullptr);
  // Handling one event can post others, so the queue is run several times before the arm's grid is
  // painted and read.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  arm->rubricGrid()->repaintNow();
  const QString hint = arm->rubricGrid()->onCellHint(1, 0);
  EXPECT_TRUE(hint.contains(QStringLiteral("THIRST<br>ЖАЖДА"))) << hint.toStdString();
  form.reset();  // the main window goes first
  delete result;
  delete workspace;
}

TEST_F(GlossaryWindowsTest, TheReportGivesTheLinesRenderingsWhenAsked) {
  open(true);
  search("\"ночью жажда\"");
  window->resultGrid()->setFocus();
  window->resultGrid()->setCurrent(SearchWindow::kRubricCol, 1);
  key(window->resultGrid(), Qt::Key_Space);
  ASSERT_EQ(engine().lineCount(), 1);

  AnalysisWindow* analysis = form->reportCommands()->analysisWindow();
  // The line was marked in the search window; the analysis is refreshed to take it in before its
  // lines are counted.
  analysis->refresh();
  QCheckBox* box = analysis->glossLinesBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Перевод строк"));
  EXPECT_FALSE(box->isChecked()) << "off at first";
  ASSERT_EQ(analysis->reportAnalysis().lines.size(), 1u);
  EXPECT_EQ(analysis->reportAnalysis().lines[0].rendering, "");
  box->click();
  // The rendering is kept in cp1251, hence cp(). It covers the whole line: chapter, rubric and
  // sub-rubric.
  EXPECT_EQ(analysis->reportAnalysis().lines[0].rendering, guitest::cp("Желудок ЖАЖДА ночь"));
  EXPECT_EQ(analysis->analysis().lines[0].rendering, "") << "the window's own analysis stays as it is";

  // The PDF has it under the line.
  const std::string pdf = (dir / "a.pdf").string();
  // writePdf returns an error text, so an empty string means success.
  ASSERT_EQ(analysisreport::writePdf(analysis->reportAnalysis(), analysis->heading(), pdf), "");
  QProcess text;
  // Needs the pdftotext program on the path; "-" sends the text to standard output. If it cannot
  // be started, waitForFinished gives false and the test fails there.
  text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString body = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(body.contains(QStringLiteral("Желудок ЖАЖДА ночь"))) << body.toStdString();
}

TEST_F(GlossaryWindowsTest, NoReportBoxWithoutTheGlossary) {
  open(false);
  EXPECT_EQ(form->reportCommands()->analysisWindow()->glossLinesBox(), nullptr);
}

}  // namespace
