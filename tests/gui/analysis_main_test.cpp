// The analysis window as the user reaches it from the main window, on a case
// of the bundled repertory: the menu item, the key and both tool buttons
// open it beside the main window; a mark in the browser and a sort mode of
// the case table change its chart at once; its CSV holds the numbers of
// tarvo-cli's table, its PDF the case table's ranking; the main menu saves
// and prints it unopened; the menu's keys work from it.
#include <gtest/gtest.h>

#include <QAction>
#include <QFont>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <QStyle>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/casereport.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "model/repertory.h"
#include "platform/canvas.h"
#include "platform/drawgrid.h"
#include "text/cp1251.h"
#include "ui/AnalysisChart.h"
#include "ui/AnalysisPaint.h"
#include "ui/AnalysisWindow.h"
#include "ui/CaseTable.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/FontSizesDialog.h"

#include "gui_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace seam = dialogs::testing;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A program's standard output; a test failure when it fails.
std::string run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput().toStdString();
}

std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, by)) fields.push_back(field);
  return fields;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The remedy names of the report's ranked table as pdftotext lays it out
// (the rows below its header "Совпадения").
std::vector<std::string> pdfRanking(const std::string& path) {
  const std::string text =
      run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
  static const std::regex row(R"(^\s*(\d+)\s+(\S.*?)\s+(\d+)\s+(\d+)\s+(\d+)\s*$)");
  std::vector<std::string> names;
  bool inTable = false;
  std::smatch m;
  for (const std::string& line : lines(text)) {
    if (!inTable) {
      inTable = line.find("Совпадения") != std::string::npos;
      continue;
    }
    if (std::regex_match(line, m, row)) names.push_back(m[2]);
  }
  return names;
}

class AnalysisMainTest : public guitest::MainWindowFixture {
 public:  // the table of keys below reaches the fixture
  using MainWindowFixture::engine;
  using MainWindowFixture::form;

 protected:
  static void SetUpTestSuite() {
    store_ = new QTemporaryDir;
    run(QStringLiteral(TARVO_CLI_PATH),
        {QStringLiteral("compile"), QStringLiteral(TARVO_SOURCE_DIR "/data/kent/tree.txt"),
         QStringLiteral(TARVO_SOURCE_DIR "/data/kent/1.txt"), database()});
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  static QString database() { return store_->filePath(QStringLiteral("dat.dat")); }

  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::copy_file(database().toStdString(), dir / "dat.dat"));
    fs::copy_file(fs::path(TARVO_SOURCE_DIR) / "resources/runtime/Tarvo.html", dir / "Tarvo.html");
    openMainWindow();
    ASSERT_NE(form->reportCommands(), nullptr);
    // Rubrics of the first chapter with many remedies, shown by the method.
    Chapter* c = chapter(0);
    for (int32_t i = 0; i < c->rubricCount() && big.size() < 12; ++i) {
      const Rubric* r = c->rubric(i);
      if (!r->reference && r->remedies->entryCount() >= 25 && i % 3 == 0) big.push_back(i);
    }
    ASSERT_EQ(big.size(), 12u);
  }

  void TearDown() override {
    commands::setPrinterChoice({});
    MainWindowFixture::TearDown();
  }

  // Marks rubric big[k] of the first chapter as the user does: shown in the
  // browser, then a click on its mark column.
  void markInBrowser(std::size_t k) {
    ASSERT_TRUE(form->browser()->showSymptom(0, big[k], -1));
    settle();
    const int before = engine().lineCount();
    click(form->browser()->rubricGrid(), 0, form->browser()->rubricGrid()->row());
    ASSERT_EQ(engine().lineCount(), before + 1);
  }

  CaseAnalysis expected(int32_t top) const { return analyseCase(engine(), *form->dataRoot, top); }

  // The case table's ranking, cut to the window's number of remedies.
  std::vector<std::string> tableRanking(int top) const {
    std::vector<std::string> names;
    for (int32_t r = 0; r < std::min(top, engine().caseRemedyCount()); ++r) names.push_back(engine().cellText(r + 1, 0));
    return names;
  }
  static std::vector<std::string> names(const CaseAnalysis& a) {
    std::vector<std::string> out;
    for (const AnalysedRemedy& r : a.remedies) out.push_back(r.name);
    return out;
  }
  static std::vector<std::string> utf8(const std::vector<std::string>& cp1251Names) {
    std::vector<std::string> out;
    for (const std::string& n : cp1251Names) out.push_back(cp1251::toUtf8(n));
    return out;
  }

  // The chart shows the analysis: one bar per remedy, each the height of
  // its ranking value.
  void expectChartShows(const CaseAnalysis& a) {
    AnalysisWindow* w = form->reportCommands()->analysisWindow();
    const analysispaint::ChartLayout layout = w->chart()->currentLayout();
    ASSERT_EQ(layout.bars.size(), a.remedies.size());
    for (std::size_t i = 0; i < a.remedies.size(); ++i)
      EXPECT_NEAR(layout.bars[i].whole.height(), a.remedies[i].rankValue * layout.plot.height() / layout.maxValue, 0.01)
          << i;
  }

  std::string path(const char* name) const { return (dir / name).string(); }

  static QTemporaryDir* store_;
  std::vector<int32_t> big;
};

QTemporaryDir* AnalysisMainTest::store_ = nullptr;

TEST_F(AnalysisMainTest, MenuKeyAndBothToolButtonsOpenTheWindowOnTheCase) {
  for (std::size_t k = 0; k < 5; ++k) markInBrowser(k);
  for (const char* way : {"menu", "Ctrl+Alt+A", "analysisSmallButton", "analysisLargeButton"}) {
    SCOPED_TRACE(way);
    if (AnalysisWindow* open = form->reportCommands()->analysisWindow()) open->hide();
    const QString how = QString::fromLatin1(way);
    if (how == u("menu")) {
      form->action("analysisAction")->trigger();
    } else if (auto* button = form->findChild<QToolButton*>(how)) {
      if (!button->isVisible()) form->action("largeToolBarAction")->trigger();
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      form->activateWindow();
      form->raise();
      ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
      QApplication::processEvents();
      QTest::keySequence(form->browser()->rubricGrid(), QKeySequence(how));
    }
    settle();
    AnalysisWindow* w = form->reportCommands()->analysisWindow();
    ASSERT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), form.get()) << "owned by the main window";
    EXPECT_EQ(w->analysis().remedies, expected(20).remedies);
    EXPECT_EQ(w->analysis().lines, expected(20).lines);
    EXPECT_EQ(names(w->analysis()), tableRanking(20));
    expectChartShows(w->analysis());
  }
  // One window, however often it is asked for.
  EXPECT_EQ(form->findChildren<AnalysisWindow*>().size(), 1);
  EXPECT_EQ(form->reportCommands()->analysisWindow()->heading().caseName, defaultCaseName);
}

TEST_F(AnalysisMainTest, BarsFollowAMarkInTheBrowserAndTheCaseTablesSortMode) {
  for (std::size_t k = 0; k < 6; ++k) markInBrowser(k);
  form->reportCommands()->showAnalysis();
  AnalysisWindow* w = form->reportCommands()->analysisWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  const CaseAnalysis before = w->analysis();

  // A mark: the window has the new line and ranking with no other step.
  markInBrowser(6);
  EXPECT_EQ(w->analysis().lines.size(), 7u);
  EXPECT_EQ(w->analysis().remedies, expected(20).remedies);
  EXPECT_NE(w->analysis().remedies, before.remedies);
  expectChartShows(w->analysis());
  // Unmarked again: back to the case before.
  click(form->browser()->rubricGrid(), 0, form->browser()->rubricGrid()->row());
  EXPECT_EQ(w->analysis().remedies, before.remedies);
  markInBrowser(6);

  // The sort-mode controls of the case table re-rank the chart.
  CaseTable* table = CaseTable::of(form.get());
  ASSERT_NE(table, nullptr);
  QTest::mouseClick(table->totalsButton(), Qt::LeftButton);  // the full totals offer all three modes
  settle();
  std::vector<std::vector<std::string>> orders;
  for (QToolButton* button : {table->sortByGradientButton(), table->sortByGradeSumButton(), table->sortByMatchesButton()}) {
    SCOPED_TRACE(button->objectName().toStdString());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    const int mode = engine().sortMode();
    EXPECT_EQ(w->analysis().sortMode, mode);
    EXPECT_EQ(names(w->analysis()), tableRanking(20));
    expectChartShows(w->analysis());
    for (const AnalysedRemedy& r : w->analysis().remedies)
      EXPECT_EQ(r.rankValue, mode == kSortByMatches ? r.matches : mode == kSortByGradeSum ? r.gradeSum : r.gradientSum);
    orders.push_back(names(w->analysis()));
  }
  ASSERT_NE(orders[0], orders[2]) << "a case whose modes rank alike shows nothing";

  // Lines cleared: no bars, and the main menu has nothing to save or print.
  form->clearMainLines();
  settle();
  EXPECT_TRUE(w->chart()->currentLayout().bars.empty());
  EXPECT_FALSE(form->action("saveAnalysisAction")->isEnabled());
  EXPECT_FALSE(form->action("printAnalysisAction")->isEnabled());
  markInBrowser(0);
  EXPECT_TRUE(form->action("saveAnalysisAction")->isEnabled());
}

TEST_F(AnalysisMainTest, CsvHoldsTheNumbersOfTheCommandLineTable) {
  for (std::size_t k = 0; k < 8; ++k) markInBrowser(k);
  ASSERT_EQ(form->caseEvents->save(path("пациент.trv")), "");
  form->reportCommands()->showAnalysis();
  AnalysisWindow* w = form->reportCommands()->analysisWindow();
  EXPECT_EQ(w->heading().caseName, cp1251::fromUtf8("пациент.trv"));
  w->setTop(50);
  for (SortMode mode : {kSortByMatches, kSortByGradientSum}) {
    SCOPED_TRACE(mode);
    form->caseEvents->setSortMode(mode);
    seam::setNextFileName(QString::fromStdString(path("analysis.csv")), 4);
    w->saveAnalysis();
    ASSERT_TRUE(seam::messages().empty());
    const std::vector<std::string> csv = lines(guitest::readFile(dir / "analysis.csv"));
    const std::vector<std::string> table =
        lines(run(QStringLiteral(TARVO_CLI_PATH),
                  {QStringLiteral("table"), QString::fromStdString(path("dat.dat")),
                   QString::fromStdString(path("пациент.trv")), QStringLiteral("--sort"), QString::number(mode)}));
    ASSERT_GE(table.size(), 52u);
    ASSERT_EQ(csv.size(), 51u) << "a header and the top 50";
    for (std::size_t row = 1; row < csv.size(); ++row) {
      // tarvo-cli writes cp1251 with tabs: its rows, cut to the top 50.
      const std::vector<std::string> expectedRow = split(cp1251::toUtf8(table[row]), '\t');
      EXPECT_EQ(split(csv[row], ','), expectedRow) << "row " << row;
    }
  }
}

TEST_F(AnalysisMainTest, MainMenuSavesAndPrintsTheAnalysisUnopened) {
  for (std::size_t k = 0; k < 10; ++k) markInBrowser(k);
  form->caseEvents->setSortMode(kSortByGradeSum);
  // Saved as PDF from the menu without the window: the case table's
  // ranking, in order, as text.
  seam::setNextFileName(QString::fromStdString(path("analysis.pdf")), 1);
  form->action("saveAnalysisAction")->trigger();
  ASSERT_TRUE(seam::messages().empty());
  EXPECT_FALSE(form->reportCommands()->analysisWindow()->isVisible());
  EXPECT_EQ(pdfRanking(path("analysis.pdf")), utf8(tableRanking(20)));

  // Printed from the menu through the print dialog.
  const std::string printed = path("printed.pdf");
  int dialogs = 0;
  seam::setNextDialogHandler([&](QDialog& d) {
    ++dialogs;
    auto* print = qobject_cast<QPrintDialog*>(&d);
    EXPECT_NE(print, nullptr);
    if (!print) return int(QDialog::Rejected);
    print->printer()->setOutputFormat(QPrinter::PdfFormat);
    print->printer()->setOutputFileName(QString::fromStdString(printed));
    return int(QDialog::Accepted);
  });
  form->action("printAnalysisAction")->trigger();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(pdfRanking(printed), utf8(tableRanking(20)));
}

TEST_F(AnalysisMainTest, MenuKeysWorkFromTheWindowWhichKeepsCtrlPForItsOwnPrint) {
  for (std::size_t k = 0; k < 3; ++k) markInBrowser(k);
  struct Key {
    const char* keys;
    std::function<void(AnalysisMainTest&)> check;
  };
  const Key keys[] = {
      {"Ctrl+Alt+T", [](AnalysisMainTest& t) { EXPECT_EQ(t.form->methodTag, Method::HeringsTripod); }},
      {"Ctrl+S", [](AnalysisMainTest&) { EXPECT_EQ(seam::lastDialog().title, u("Сохранить")); }},
      {"Ctrl+Shift+F2", [](AnalysisMainTest&) { EXPECT_EQ(seam::lastDialog().title, u("Сохранить анализ")); }},
      // The lines are unsaved: Ctrl+W asks first (the test's answer: Yes, whose
      // save dialog is cancelled), and they stay.
      {"Ctrl+W", [](AnalysisMainTest& t) {
         EXPECT_TRUE(seam::lastMessage().text.endsWith(u("Текущий случай не сохранен. Сохранить в файл?")));
         EXPECT_EQ(t.engine().lineCount(), 3);
       }},
      // Last: the help window takes the focus from here on.
      {"F1", [](AnalysisMainTest& t) { EXPECT_TRUE(t.form->helpCommands()->helpViewer()->isVisible()); }},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.keys);
    form->reportCommands()->showAnalysis();
    AnalysisWindow* w = form->reportCommands()->analysisWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QApplication::processEvents();
    seam::reset();
    QTest::keySequence(w, QKeySequence(QString::fromLatin1(k.keys)));
    settle();
    k.check(*this);
    if (engine().lineCount() == 0) markInBrowser(0);
  }

  // Ctrl+P prints the analysis here, not the remedy list.
  form->helpCommands()->helpViewer()->hide();
  form->reportCommands()->showAnalysis();
  AnalysisWindow* w = form->reportCommands()->analysisWindow();
  w->activateWindow();
  w->raise();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), w);
  int remedyListPrints = 0, analysisPrints = 0;
  commands::setPrinterChoice([&](QPrinter&, QWidget*) {
    ++remedyListPrints;
    return false;
  });
  seam::setNextDialogHandler([&](QDialog& d) {
    analysisPrints += qobject_cast<QPrintDialog*>(&d) != nullptr;
    return int(QDialog::Rejected);
  });
  QTest::keySequence(w, QKeySequence(QStringLiteral("Ctrl+P")));
  settle();
  EXPECT_EQ(analysisPrints, 1);
  EXPECT_EQ(remedyListPrints, 0);
}

TEST_F(AnalysisMainTest, ChartAndGridTakeTheCaseTableTextSize) {
  markInBrowser(0);
  form->reportCommands()->showAnalysis();
  AnalysisWindow* w = form->reportCommands()->analysisWindow();
  EXPECT_EQ(w->chart()->font().pointSize(), form->viewCommands()->currentFontSizes().caseTableSize);
  FontSizes sizes = form->viewCommands()->currentFontSizes();
  sizes.caseTableSize = 12;
  form->viewCommands()->applyFontSizes(sizes);
  EXPECT_EQ(w->chart()->font().pointSize(), 12);
  EXPECT_EQ(w->grid()->font().pointSize(), 12);
}

// No title of the bundled repertory keeps a tag in a report: among them the
// rubrics that took over their only sub-rubric, whose "<I>" is glued to
// their ")" ("(See Industrious)<I>fruitless").
TEST_F(AnalysisMainTest, NoTitleOfTheRepertoryKeepsATag) {
  auto tagged = [](const std::string& t) {
    for (const char* tag : {"<B>", "<I>", "<b>", "<i>"})
      if (t.find(tag) != std::string::npos) return true;
    return false;
  };
  int glued = 0, titles = 0;
  const ChapterList& chapters = *form->dataRoot->chapters;
  for (int32_t c = 0; c < chapters.chapterCount(); ++c) {
    const Chapter* chapter = chapters.chapter(c);
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      std::vector<std::string> texts{chapter->name + " " + std::string(rubric->text.view())};
      for (int32_t k = 0; k < rubric->subRubricCount(); ++k)
        texts.push_back(texts.front() + " " + std::string(rubric->subRubric(k)->text.view()));
      for (const std::string& t : texts) {
        ++titles;
        if (t.find(")<") != std::string::npos) ++glued;
        EXPECT_FALSE(tagged(withoutTags(t))) << cp1251::toUtf8(withoutTags(t));
      }
    }
  }
  EXPECT_GE(glued, 22);
  EXPECT_GT(titles, 10000);

  // Marked, such a rubric is titled without its tag in the window and the reports.
  const int32_t activity = 6;  // "ACTIVITY, desires (See Industrious)<I>fruitless"
  ASSERT_TRUE(form->browser()->showSymptom(0, activity, -1));
  settle();
  click(form->browser()->rubricGrid(), 0, form->browser()->rubricGrid()->row());
  form->reportCommands()->showAnalysis();
  AnalysisWindow* w = form->reportCommands()->analysisWindow();
  ASSERT_EQ(w->analysis().lines.size(), 1u);
  EXPECT_EQ(analysispaint::lineCaption(w->analysis().lines[0]), u("ПСИХИКА ACTIVITY, desires (See Industrious)fruitless"));
  const std::string html = casereport::html(w->analysis(), w->heading());
  EXPECT_NE(html.find("(See Industrious)fruitless"), std::string::npos);
  EXPECT_EQ(html.find("&lt;I&gt;"), std::string::npos);
  EXPECT_NE(casereport::csv(w->analysis()).find("(See Industrious)fruitless"), std::string::npos);
}

// The names under the bars as laid out: each written one whole (turned on
// its side or level), inside the chart, and none over its neighbour.
void expectNamesReadable(AnalysisWindow* w, bool everyName) {
  const analysispaint::ChartLayout layout = w->chart()->currentLayout();
  const QFontMetricsF fm(w->chart()->font());
  const QRectF chart(w->chart()->rect());
  ASSERT_EQ(layout.bars.size(), w->analysis().remedies.size());
  if (everyName) {
    EXPECT_EQ(layout.nameEvery, 1);
  }
  for (std::size_t i = 0; i < layout.bars.size(); i += static_cast<std::size_t>(layout.nameEvery)) {
    const QRectF box = layout.bars[i].name;
    const double length = fm.horizontalAdvance(analysispaint::text(w->analysis().remedies[i].name));
    SCOPED_TRACE(w->analysis().remedies[i].name);
    EXPECT_TRUE(chart.contains(box)) << box.top() << " " << box.bottom() << " in " << chart.height();
    EXPECT_LE(length, (layout.verticalNames ? box.height() : box.width()) - 1);
    if (layout.verticalNames) {
      EXPECT_GE(layout.columns.slot * layout.nameEvery, fm.height());
    }
  }
  EXPECT_GE(layout.plot.height(), 100);
}

// «Ранжирование …» shows whole in its label, wrapped if need be.
void expectSummaryWhole(AnalysisWindow* w) {
  const QLabel* label = w->summary();
  const QFontMetrics fm(label->font());
  const QRect needed = fm.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text());
  EXPECT_LE(needed.width(), label->width());
  EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
}

TEST_F(AnalysisMainTest, FirstSizeShowsEveryBarNameWholeAndNarrowingKeepsThemApart) {
  for (std::size_t k = 0; k < 10; ++k) markInBrowser(k);
  form->reportCommands()->showAnalysis();
  settle();
  AnalysisWindow* w = form->reportCommands()->analysisWindow();
  ASSERT_EQ(w->top(), 20);
  ASSERT_EQ(w->analysis().remedies.size(), 20u);
  EXPECT_TRUE(w->screen()->availableGeometry().contains(w->geometry()));
  expectNamesReadable(w, true);
  expectSummaryWhole(w);
  // The chart spans the window: its columns end at the chart's right edge.
  const analysispaint::ChartLayout layout = w->chart()->currentLayout();
  const int scrollBar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_GE(layout.columns.left + layout.columns.slot * 20, w->chart()->width() - 6 - scrollBar - 1);

  // Narrowed by the user, or showing 50: names never run into each other,
  // and the summary wraps rather than being cut.
  w->resize(440, w->height());
  settle();
  expectNamesReadable(w, false);
  expectSummaryWhole(w);
  w->setTop(50);
  settle();
  expectNamesReadable(w, false);
}

// The case table's remedy columns are wide enough for their sums, and its
// line titles widen when the user drags their column's edge.
TEST_F(AnalysisMainTest, CaseTableSumsFitAndTheTitleColumnWidens) {
  // Eleven rubrics where the remedy most often of grade 3 or more has that
  // grade: its gradient sum needs four digits.
  Chapter* c = chapter(0);
  std::map<int32_t, int> strong;
  for (int32_t i = 0; i < c->rubricCount(); ++i)
    for (int32_t e = 0; e < c->rubric(i)->remedies->entryCount(); ++e)
      if (const RemedyEntry entry = c->rubric(i)->remedies->entry(e); entry.grade >= 3) ++strong[entry.remedy];
  const int32_t remedy =
      std::max_element(strong.begin(), strong.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  for (int32_t i = 0, marked = 0; i < c->rubricCount() && marked < 11; ++i) {
    if (c->rubric(i)->reference || c->rubric(i)->remedies->gradeOf(remedy) < 3) continue;
    ASSERT_TRUE(form->browser()->showSymptom(0, i, -1));
    settle();
    click(form->browser()->rubricGrid(), 0, form->browser()->rubricGrid()->row());
    ++marked;
  }
  form->caseEvents->setSortMode(kSortByGradientSum);
  settle();
  CaseTable* table = CaseTable::of(form.get());
  ASSERT_NE(table, nullptr);
  table->repaintCaseTable();
  int32_t widest = 0;
  for (int32_t p = 0; p < engine().caseRemedyCount(); ++p) widest = std::max(widest, engine().gradientSum(p));
  ASSERT_GE(widest, 1000) << "a case whose gradient sums need four digits";
  Canvas& canvas = table->caseRemedyHeads()->canvas();
  canvas.font = table->caseRemedyHeads()->gridFont();
  EXPECT_GE(table->caseRemedyHeads()->colWidth(0), canvas.textWidth(std::to_string(widest)) + 2);
  EXPECT_EQ(table->caseGrades()->colWidth(0), table->caseRemedyHeads()->colWidth(0));

  DrawGrid* lines = table->caseLines();
  const int before = lines->width(), markAndLetter = lines->colWidth(0) + lines->colWidth(1);
  const Rect title = lines->cellRect(2, 0);
  QWidget* view = lines->viewport();
  const QPoint edge(title.right - 1, title.top + 2);
  QTest::mouseMove(view, edge);
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, edge);
  for (int dx = 20; dx <= 120; dx += 20) {
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(dx, 0)), view->mapToGlobal(QPointF(edge + QPoint(dx, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
  }
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, edge + QPoint(120, 0));
  settle();
  EXPECT_NEAR(lines->width(), before + 120, 2);
  EXPECT_NEAR(lines->cellRect(2, 0).right, title.right + 120, 2);
  EXPECT_EQ(lines->colWidth(0) + lines->colWidth(1), markAndLetter);  // the mark and letter columns stay
}

// Where the window goes beside the main window's frame on a screen.
TEST(AnalysisPlacement, BesideTheOwnerOnTheSideWithRoom) {
  const QRect screen(0, 0, 1920, 1080);
  const QSize frame(900, 640);
  const struct {
    const char* what;
    QRect owner, screen;
    QSize frame;
    QRect expected;
  } cases[] = {
      {"room on the right", {100, 100, 757, 547}, screen, frame, {857, 100, 900, 640}},
      {"room on the left only", {1100, 100, 757, 547}, screen, frame, {200, 100, 900, 640}},
      {"centred: the wider side, narrowed", {581, 100, 757, 547}, screen, frame, {1338, 100, 582, 640}},
      {"centred, wider on the left", {583, 100, 757, 547}, screen, frame, {0, 100, 583, 640}},
      {"no room: at the edge, as narrow as allowed", {0, 0, 1800, 1000}, screen, frame, {1440, 0, 480, 640}},
      {"taller than the screen", {100, 100, 757, 547}, screen, {900, 1200}, {857, 0, 900, 1080}},
      {"kept above the screen's bottom", {100, 700, 757, 300}, screen, frame, {857, 440, 900, 640}},
      {"a second screen", {2000, 50, 757, 547}, {1920, 0, 1280, 1024}, frame, {2720, 50, 480, 640}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect place = AnalysisWindow::besideFrame(c.owner, c.frame, c.screen);
    EXPECT_EQ(place, c.expected);
    EXPECT_TRUE(c.screen.contains(place));
  }
  // A window that must keep its width to show its chart covers part of the
  // owner rather than being narrowed.
  EXPECT_EQ(AnalysisWindow::besideFrame({581, 100, 757, 547}, frame, screen, frame.width()), QRect(1020, 100, 900, 640));
}

}  // namespace
