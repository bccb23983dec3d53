// The main window between runs: what one run leaves in the settings file the
// next one takes up (font sizes, window places, folders, the view switches,
// the recent cases), a damaged settings file, and the small things of the
// window that go with them: the caption after a method switch, tree mode
// with a rubric's sub-rubrics in view, the remedy counts in the browser.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <memory>
#include <string>

#include "gui_fixture.h"
#include "platform/dialogs.h"
#include "ui/AnalysisWindow.h"
#include "ui/AppSettings.h"
#include "ui/CaseFileCommands.h"
#include "ui/CaseTable.h"
#include "ui/RecentCasesMenu.h"
#include "ui/RemedyTextWindow.h"
#include "ui/ReportCommands.h"
#include "ui/SearchWindow.h"
#include "ui/ViewCommands.h"
#include "ui/WindowPlacement.h"
#include "ui/cross/CrossWorkspace.h"

namespace {

namespace seam = dialogs::testing;
using guitest::fs::path;

// Thirty rubrics; the twenty-fifth has six sub-rubrics.
std::string manyRubrics() {
  std::string text = "Голова\n";
  for (int i = 0; i < 30; ++i) {
    text += "Rubric " + std::to_string(100 + i) + ": Acon, Bell\n";
    if (i == 24)
      for (int s = 0; s < 6; ++s) text += "<i>sub " + std::to_string(s) + ": Nux-v\n";
  }
  return text + "Кожа\nСыпь: Sulph\n";
}

class RememberTest : public guitest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    writeSources("Голова\nКожа\n", manyRubrics().c_str());
  }
  void TearDown() override {
    close();
    MainWindowFixture::TearDown();
  }

  // A run: the main window with the remedy window and the cross workspace.
  MainWindow& start() {
    close();
    remedies = std::make_unique<RemedyTextWindow>();
    cross = std::make_unique<CrossWorkspace>();
    form = std::make_unique<MainWindow>(nullptr, MainWindow::Windows{cross.get(), nullptr, remedies.get(), nullptr});
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    settle();
    return *form;
  }
  // The end of a run (the main window writes the settings as it goes).
  void close() {
    form.reset();
    cross.reset();
    remedies.reset();
  }
  QString file(const char* name) const { return QString::fromStdString((dir / name).string()); }
  QString settingsFile() const { return file("tarvo.conf"); }

  std::unique_ptr<RemedyTextWindow> remedies;
  std::unique_ptr<CrossWorkspace> cross;
};

TEST_F(RememberTest, FontSizesPlacesFoldersAndSwitchesSurviveARestart) {
  MainWindow& first = start();
  // The first start: 80 % of the screen, centred.
  const QRect screen = first.screen()->availableGeometry();
  EXPECT_NEAR(first.frameGeometry().width(), screen.width() * 0.8, 2);
  EXPECT_NEAR(first.frameGeometry().center().x(), screen.center().x(), 2);
  EXPECT_TRUE(screen.contains(first.frameGeometry()));

  first.viewCommands()->applyFontSizes(FontSizes{12, 14, 10});
  first.action("largeToolBarAction")->trigger();
  first.action("treeModeAction")->trigger();
  first.action("remedyCountsAction")->trigger();
  first.setGeometry(30, 40, 760, 420);
  first.browserCaseSplitter()->setSizes({120, 200});
  emit first.browserCaseSplitter()->splitterMoved(120, 1);
  // A report saved into a folder of its own.
  guitest::fs::create_directory(dir / "reports");
  first.browser()->currentRubric = rubric("Rubric 100");
  seam::setNextFileName(file("reports/first.txt"));
  first.reportCommands()->saveReport();
  ASSERT_TRUE(QFile::exists(file("reports/first.txt")));
  QApplication::processEvents();
  const int splitTop = first.browserCaseSplitter()->sizes().value(0);
  first.action("hintsAction")->trigger();
  // The analysis window: its number of remedies and the folder of its files.
  ASSERT_TRUE(first.browser()->markToggle(rubric("Rubric 103"), nullptr));
  first.reportCommands()->analysisWindow()->setTop(30);
  guitest::fs::create_directory(dir / "analyses");
  seam::setNextFileName(file("analyses/first.csv"));
  first.reportCommands()->saveAnalysis();
  ASSERT_TRUE(QFile::exists(file("analyses/first.csv")));
  close();
  ASSERT_TRUE(QFile::exists(settingsFile()));

  MainWindow& next = start();
  EXPECT_EQ(next.browser()->chapterList()->gridFont().size, 12);
  EXPECT_EQ(next.browser()->rubricGrid()->gridFont().size, 14);
  EXPECT_EQ(next.caseTable()->caseTableFontSize(), 10);
  EXPECT_EQ(next.geometry(), QRect(30, 40, 760, 420));
  EXPECT_TRUE(next.action("largeToolBarAction")->isChecked());
  EXPECT_TRUE(next.largeToolBar()->isVisible());
  EXPECT_TRUE(next.action("treeModeAction")->isChecked());
  EXPECT_EQ(next.browser()->treeMode, 1);
  EXPECT_TRUE(next.browser()->remedyCounts());
  EXPECT_FALSE(next.action("hintsAction")->isChecked());
  EXPECT_EQ(next.browserCaseSplitter()->sizes().value(0), splitTop);
  EXPECT_EQ(next.reportCommands()->analysisWindow()->top(), 30);
  ASSERT_TRUE(next.browser()->markToggle(rubric("Rubric 103"), nullptr));
  seam::setNextFileName(QString());
  next.reportCommands()->saveAnalysis();
  EXPECT_TRUE(seam::lastDialog().fileName.startsWith(file("analyses/"))) << seam::lastDialog().fileName.toStdString();
  // The next report is offered in that folder.
  seam::setNextFileName(QString());
  next.browser()->currentRubric = rubric("Rubric 100");
  next.reportCommands()->saveReport();
  EXPECT_TRUE(seam::lastDialog().fileName.startsWith(file("reports/"))) << seam::lastDialog().fileName.toStdString();
}

// The cross workspace at the first start: behind the main window with its
// caption and tool bar in sight, as large a share of the screen as the main
// window's (a smaller window grows to it); later where the user left it;
// Ctrl+Alt+K brings it to the front.
TEST_F(RememberTest, CrossWorkspaceTakesAShareOfTheScreenThenItsOwnPlace) {
  MainWindow& first = start();
  const QRect screen = first.screen()->availableGeometry();
  cross->resize(300, 200);
  cross->show();  // as at start-up
  ASSERT_TRUE(QTest::qWaitForWindowExposed(cross.get()));
  first.raise();
  const QMargins frame = placement::frameMargins(cross.get());
  EXPECT_EQ(cross->size().grownBy(frame), placement::screenShare(screen, QSize(300, 200).grownBy(frame)));
  EXPECT_GE(cross->size().grownBy(frame).width(), screen.width() * placement::kMainShare);
  EXPECT_TRUE(screen.contains(cross->geometry().marginsAdded(frame)));
  const QPoint toolBarFoot = cross->mapToGlobal(QPoint(0, cross->toolStrip()->geometry().bottom()));
  EXPECT_LT(toolBarFoot.y(), first.geometry().top());

  first.action("crossAction")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(cross->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), cross.get());

  cross->setGeometry(20, 30, 500, 400);
  QApplication::processEvents();
  close();
  start();
  cross->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(cross.get()));
  EXPECT_EQ(cross->geometry(), QRect(20, 30, 500, 400));
}

// A settings file that is no settings file: the program starts as at its
// first start, and the file is kept aside rather than lost.
TEST_F(RememberTest, ADamagedSettingsFileStartsWithDefaults) {
  const QByteArray garbage("\x7f" "ELF\x02\x01\x01\x00[view]\ntreeMode=true\nfonts/caseTable=16\n\xff\xfe", 44);
  {
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  MainWindow& form = start();
  EXPECT_FALSE(form.action("treeModeAction")->isChecked());
  EXPECT_EQ(form.caseTable()->caseTableFontSize(), FontSizes().caseTableSize);
  EXPECT_FALSE(form.action("largeToolBarAction")->isChecked());
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_NEAR(form.frameGeometry().width(), screen.width() * 0.8, 2);
  close();
  QFile kept(settingsFile() + QStringLiteral(".bad"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), garbage);
  EXPECT_FALSE(AppSettings::read(settingsFile()).treeMode);
}

TEST_F(RememberTest, RecentCasesListAndOpenAMissingOneIsDropped) {
  MainWindow& first = start();
  ASSERT_TRUE(first.browser()->markToggle(rubric("Rubric 101"), nullptr));
  seam::setNextFileName(file("a.trv"));
  ASSERT_TRUE(first.saveCaseAs());
  ASSERT_TRUE(first.browser()->markToggle(rubric("Rubric 102"), nullptr));
  seam::setNextFileName(file("b.trv"));
  ASSERT_TRUE(first.saveCaseAs());
  close();

  MainWindow& next = start();
  QAction* item = next.action(QStringLiteral("recentCasesAction"));
  ASSERT_NE(item, nullptr);
  RecentCasesMenu* menu = next.caseFileCommands()->recentCases();
  ASSERT_EQ(item->menu(), menu);
  menu->rebuild();
  ASSERT_GE(menu->actions().size(), 2);
  EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("&1  b.trv")));
  EXPECT_TRUE(menu->actions()[1]->text().startsWith(QStringLiteral("&2  a.trv")));
  // The open dialog starts at the last case.
  EXPECT_EQ(next.caseFileCommands()->openDialog.fileName, file("b.trv"));

  // Chosen, a case opens as Open opens it.
  menu->choose(1);
  EXPECT_EQ(next.caseName(), file("a.trv"));
  EXPECT_EQ(engine().lineCount(), 1);
  menu->rebuild();
  EXPECT_EQ(menu->actions()[0]->text().left(10), QStringLiteral("&1  a.trv "));

  // A file that went meanwhile: said, dropped, and the open case stays.
  QFile::remove(file("b.trv"));
  menu->choose(1);
  EXPECT_EQ(seam::lastMessage().text, RecentCasesMenu::missingText(file("b.trv")));
  EXPECT_EQ(next.caseName(), file("a.trv"));
  EXPECT_EQ(appsettings::current().recentCases, QStringList{file("a.trv")});
}

// The windows opened from the main window lie inside the screen, and Enter
// in the search window leaves the symptom it shows in sight.
TEST_F(RememberTest, WindowsOpenInsideTheScreenAndTheSymptomShownStaysInSight) {
  MainWindow& form = start();
  const QRect screen = form.screen()->availableGeometry();
  form.showSearchWindow();
  form.action("analysisAction")->trigger();
  form.action("helpAction")->trigger();
  form.browser()->currentRubric = rubric("Rubric 100");
  form.browser()->showRemedies();
  QApplication::processEvents();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) {
      EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->objectName().toStdString();
    }

  SearchWindow* search = form.searchWindow();
  const QPoint browserAt = form.browser()->mapToGlobal(QPoint(0, 0));
  search->setGeometry(browserAt.x(), browserAt.y(), 500, 300);  // over the browser
  search->raise();
  search->queryEdit()->setText(QStringLiteral("rubric 110"));
  search->runQuery();
  ASSERT_EQ(search->result().hits.size(), 1u);
  search->resultGrid()->setCurrent(1, 1);
  key(search->resultGrid(), Qt::Key_Return);
  EXPECT_EQ(form.browser()->currentRubric, rubric("Rubric 110"));
  const QRect symptom = form.browser()->currentSymptomOnScreen();
  ASSERT_FALSE(symptom.isEmpty());
  EXPECT_FALSE(search->frameGeometry().intersects(symptom));
  EXPECT_TRUE(screen.contains(search->frameGeometry()));
}

// A method switch keeps the case's name in the caption once the case has
// one; before, the caption names the method.
TEST_F(RememberTest, CaptionKeepsTheCaseNameAfterAMethodSwitch) {
  MainWindow& form = start();
  form.setMethod(Method::HeringsTripod);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Треножник Геринга"));
  ASSERT_TRUE(form.browser()->markToggle(rubric("Rubric 101"), nullptr));
  seam::setNextFileName(file("named.trv"));
  ASSERT_TRUE(form.saveCaseAs());
  for (Method method : {Method::DoubleRepertorization, Method::Truncated, Method::Keynote}) {
    form.setMethod(method);
    EXPECT_EQ(form.windowTitle(), file("named.trv")) << static_cast<int>(method);
    EXPECT_EQ(form.caseName(), file("named.trv")) << static_cast<int>(method);
  }
}

// Tree mode turned on with a rubric near the bottom of the grid shows that
// rubric with its sub-rubrics, not the rubric alone on the last row.
TEST_F(RememberTest, TreeModeShowsTheCurrentRubricWithItsSubRubrics) {
  MainWindow& form = start();
  DrawGrid* grid = form.browser()->rubricGrid();
  Rubric* withSubs = rubric("Rubric 124");
  ASSERT_NE(withSubs, nullptr);
  ASSERT_EQ(withSubs->subRubricCount(), 6);
  // The rubric on the grid's last visible row, current.
  const int visible = grid->visibleRowCount();
  ASSERT_GT(visible, 7);
  grid->setTopRow(std::max(0, 24 - visible + 1));
  grid->setCurrent(1, 24);
  settle();
  ASSERT_EQ(form.browser()->currentRubric, withSubs);
  form.action("treeModeAction")->trigger();
  settle();
  const int top = grid->topRow();
  EXPECT_LE(top, 24);
  EXPECT_GE(top + grid->visibleRowCount() - 1, 24 + 6) << "the six sub-rubric rows under it are in view";
  EXPECT_EQ(form.browser()->rows().at(grid->row()).rubric, withSubs);
}

// Вид → «Число препаратов»: the text of each row moves right to make room
// for its grey count in front of it; off by default.
TEST_F(RememberTest, RemedyCountsShowInFrontOfEachRow) {
  MainWindow& form = start();
  DrawGrid* grid = form.browser()->rubricGrid();
  // The first column of the unmarked row's black text, and whether grey
  // digits stand left of it.
  struct Row {
    int textLeft = -1;
    bool greyBefore = false;
  };
  auto look = [&] {
    settle();
    const Rect cell = grid->cellRect(1, 1);
    const QImage image = grid->viewport()->grab(QRect(cell.left, cell.top, 120, cell.height())).toImage();
    Row row;
    for (int x = 0; x < image.width() && row.textLeft < 0; ++x)
      for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() < 40 && c.green() < 40 && c.blue() < 40) row.textLeft = x;
        if (std::abs(c.red() - 128) < 24 && c.red() == c.green() && c.green() == c.blue()) row.greyBefore = true;
      }
    return row;
  };
  EXPECT_FALSE(form.browser()->remedyCounts());
  const Row plain = look();
  ASSERT_GE(plain.textLeft, 0);
  EXPECT_LT(plain.textLeft, 8);
  EXPECT_FALSE(plain.greyBefore);
  form.action("remedyCountsAction")->trigger();
  EXPECT_TRUE(form.browser()->remedyCounts());
  const Row counted = look();
  EXPECT_GE(counted.textLeft, plain.textLeft + 20);
  EXPECT_TRUE(counted.greyBefore);
  form.action("remedyCountsAction")->trigger();
  EXPECT_EQ(look().textLeft, plain.textLeft);
}

}  // namespace
