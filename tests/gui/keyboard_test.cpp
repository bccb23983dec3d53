// The keyboard across the windows: the cross workspace takes the keyboard on
// the main-symptom arm, a phrase typed into a grid searches and marks
// nothing, letters typed into the search window's results go to its query,
// Ctrl+W there closes that window only, and no window has one key for two
// commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "analysis/caseengine.h"
#include "platform/drawgrid.h"
#include "platform/helpviewer.h"
#include "ui/AnalysisWindow.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/MainWindow.h"
#include "ui/RemedyTextWindow.h"
#include "ui/SearchWindow.h"
#include "ui/cross/ArmWindow.h"
#include "ui/cross/CrossWorkspace.h"

#include "gui_fixture.h"

namespace {

namespace seam = dialogs::testing;
using guitest::cp;

// Rubrics whose texts go on past a blank: "bad" alone is a row of its own
// after "BAD news", and "large" stands before "large quantities, for".
const char* const kTree = "Психика\n";
const char* const kRubrics =
    "Психика\n"
    "BAD news, ailments from: Gels, Calc\n"
    "BAD temper: Nux-v\n"
    "THIRST: Ars\n"
    "<i>large: Ars\n"
    "<i>large quantities, for: Bry\n"
    "<i>small: Ars\n";

class KeyboardTest : public guitest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    writeSources(kTree, kRubrics);
    oldInterval_ = QApplication::keyboardInputInterval();
    // A short interval keeps the pauses of the tests short.
    QApplication::setKeyboardInputInterval(kInterval);
  }

  void TearDown() override {
    form.reset();
    remedyText.reset();
    workspace.reset();
    QApplication::setKeyboardInputInterval(oldInterval_);
    MainWindowFixture::TearDown();
  }

  // The main window in front and the workspace behind it, made as at
  // start-up: the workspace shown without taking the keyboard, then its arms.
  void openAsAtStart() {
    workspace = std::make_unique<CrossWorkspace>();
    remedyText = std::make_unique<RemedyTextWindow>();
    openMainWindow({workspace.get(), nullptr, remedyText.get(), nullptr});
    activate(form.get());
    workspace->setAttribute(Qt::WA_ShowWithoutActivating);
    workspace->show();
    workspace->setAttribute(Qt::WA_ShowWithoutActivating, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
    workspace->createArms();
    workspace->arrangeArms();
    activate(form.get());
    settle();
  }

  void activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QApplication::processEvents();
  }

  void settle() override {
    MainWindowFixture::settle();
    if (!workspace) return;
    for (ArmWindow* a : workspace->arms()) {
      a->rubricGrid()->repaintNow();
      a->subRubricGrid()->repaintNow();
    }
  }

  // Characters as the user types them: one after another, well within the
  // keyboard input interval.
  void typeFast(QWidget* widget, const char* text) {
    QTest::keyClicks(widget, QString::fromLatin1(text));
    settle();
  }
  // Space after a pause longer than the interval.
  void spaceAfterPause(QWidget* widget) {
    QTest::qWait(kInterval + 200);
    QTest::keyClick(widget, Qt::Key_Space);
    settle();
  }

  std::string currentRubricText(const Browser& browser) const {
    return browser.currentRubric ? browser.currentRubric->text.str() : std::string();
  }

  static constexpr int kInterval = 300;
  int oldInterval_ = 0;
  std::unique_ptr<CrossWorkspace> workspace;
  std::unique_ptr<RemedyTextWindow> remedyText;
};

// ---- The cross workspace takes the keyboard on the main-symptom arm ----

TEST_F(KeyboardTest, WorkspaceGetsTheKeyboardOnTheMainSymptomArmAndKeepsTheArmWorkedIn) {
  openAsAtStart();
  ArmWindow* main = workspace->armByBit(ArmWindow::kMainSymptom);
  ArmWindow* concomitant = workspace->armByBit(ArmWindow::kConcomitant);

  form->action("crossAction")->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
  settle();
  EXPECT_EQ(workspace->activeArm(), main);
  EXPECT_EQ(QApplication::focusWidget(), main->rubricGrid());

  // A word and Space mark in the main-symptom arm (bit 2).
  typeFast(QApplication::focusWidget(), "bad");
  spaceAfterPause(QApplication::focusWidget());
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->mark, ArmWindow::kMainSymptom);

  // The user moves to the concomitant arm, goes to the main window and back:
  // the concomitant arm goes on.
  workspace->armArea()->setActiveSubWindow(concomitant);
  concomitant->rubricGrid()->setFocus();
  settle();
  activate(form.get());
  form->action("crossAction")->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
  settle();
  EXPECT_EQ(workspace->activeArm(), concomitant);
  EXPECT_EQ(QApplication::focusWidget(), concomitant->rubricGrid());
}

// ---- A phrase typed into a grid marks nothing ----

TEST_F(KeyboardTest, BlankTypedWithinThePhraseSearchesOnAndSpaceAfterAPauseMarks) {
  openAsAtStart();
  Browser& browser = *form->browser();
  ArmWindow* arm = workspace->armByBit(ArmWindow::kMainSymptom);
  struct Case {
    const char* name;
    std::function<DrawGrid*()> grid;
    std::function<QLineEdit*()> box;
    std::function<void()> before;
    const char* phrase;
    std::function<std::string()> found;  // the text of the row the search found
    std::string expected;
    int32_t mark;
  };
  const Case cases[] = {
      {"rubric grid", [&] { return browser.rubricGrid(); }, [&] { return browser.rubricSearchBox(); },
       [&] { activate(form.get()); }, "bad temper", [&] { return currentRubricText(browser); }, "BAD temper", 1},
      {"sub-rubric grid", [&] { return browser.subRubricGrid(); }, [&] { return browser.subRubricSearchBox(); },
       [&] {
         activate(form.get());
         browser.rubricGrid()->setFocus();
         typeFast(browser.rubricGrid(), "thirst");
         browser.rubricSearchBox()->clear();
       },
       "large quantities",
       [&] {
         const SubRubric* sub = browser.currentRubric ? browser.currentRubric->subRubric(browser.subRubricGrid()->row()) : nullptr;
         return sub ? sub->text.str() : std::string();
       },
       "<i>large quantities, for", 1},
      {"arm", [&] { return arm->rubricGrid(); }, [&] { return arm->rubricSearchBox(); },
       [&] {
         activate(workspace.get());
         workspace->armArea()->setActiveSubWindow(arm);
       },
       "bad temper", [&] { return arm->currentRubric ? arm->currentRubric->text.str() : std::string(); },
       "BAD temper", ArmWindow::kMainSymptom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    DrawGrid* grid = c.grid();
    grid->setFocus();
    settle();
    const int32_t lines = engine().lineCount();

    typeFast(grid, c.phrase);
    EXPECT_EQ(engine().lineCount(), lines) << "the blank of the phrase marked a row";
    EXPECT_EQ(c.box()->text(), QString::fromLatin1(c.phrase));
    EXPECT_EQ(c.found(), cp(c.expected.c_str()));

    // Space after a pause marks the row found, as always.
    spaceAfterPause(grid);
    ASSERT_EQ(engine().lineCount(), lines + 1);
    EXPECT_EQ(engine().line(lines)->mark, c.mark);
    c.box()->clear();
  }
}

TEST_F(KeyboardTest, LettersTypedIntoTheSearchResultsGoToTheQueryAndCtrlWClosesTheWindowOnly) {
  openAsAtStart();
  form->browser()->rubricGrid()->setFocus();
  typeFast(form->browser()->rubricGrid(), "bad");
  spaceAfterPause(form->browser()->rubricGrid());
  ASSERT_EQ(engine().lineCount(), 1);

  form->showSearchWindow();
  SearchWindow* search = form->searchWindow();
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(search));
  QTest::keyClicks(search->queryEdit(), QStringLiteral("bad"));
  search->runQuery();
  search->resultGrid()->setFocus();
  settle();
  ASSERT_GE(search->result().hits.size(), 1u);

  // Typing on in the results goes on in the query, a blank of the phrase
  // included, and marks nothing.
  typeFast(search->resultGrid(), "x y");
  EXPECT_EQ(search->queryEdit()->text(), QStringLiteral("badx y"));
  EXPECT_EQ(QApplication::focusWidget(), search->queryEdit());
  EXPECT_EQ(engine().lineCount(), 1);

  // Ctrl+W closes the search window and leaves the case alone.
  seam::reset();
  QTest::keyClick(search->queryEdit(), Qt::Key_W, Qt::ControlModifier);
  settle();
  EXPECT_FALSE(search->isVisible());
  EXPECT_EQ(engine().lineCount(), 1);
  EXPECT_TRUE(seam::messages().empty());
}

// ---- One key, one command ----

// Every key of a window: the shortcuts of the actions it and its controls
// and menus hold, and the keys the menu items show beside their captions.
std::multimap<QString, QString> keysOf(QWidget* window) {
  std::set<QAction*> seen;
  std::multimap<QString, QString> keys;
  std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (!seen.insert(action).second) continue;
      if (action->menu()) walk(action->menu()->actions());
      std::set<QString> own;
      for (const QKeySequence& key : action->shortcuts()) own.insert(key.toString(QKeySequence::PortableText));
      const QString shown = action->text().section(QLatin1Char('\t'), 1);
      if (!shown.isEmpty())
        own.insert(QKeySequence(shown, QKeySequence::NativeText).toString(QKeySequence::PortableText));
      const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
      for (const QString& key : own) keys.emplace(key, name);
    }
  };
  walk(window->actions());
  // Its own controls and menus; a window of its own among its children (the
  // search window of the main window) has its own keys.
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->window() == window || qobject_cast<QMenu*>(child)) walk(child->actions());
  return keys;
}

TEST_F(KeyboardTest, NoWindowHasOneKeyForTwoCommands) {
  openAsAtStart();
  form->showSearchWindow();
  form->reportCommands()->showAnalysis();
  form->helpCommands()->showHelpContents();
  const std::pair<const char*, QWidget*> windows[] = {
      {"main window", form.get()},
      {"remedy window", remedyText.get()},
      {"cross workspace", workspace.get()},
      {"search window", form->searchWindow()},
      {"analysis window", form->reportCommands()->analysisWindow()},
      {"help window", form->helpCommands()->helpViewer()},
  };
  for (const auto& [what, window] : windows) {
    SCOPED_TRACE(what);
    ASSERT_NE(window, nullptr);
    const std::multimap<QString, QString> keys = keysOf(window);
    for (auto it = keys.begin(); it != keys.end();) {
      const auto range = keys.equal_range(it->first);
      QStringList names;
      for (auto k = range.first; k != range.second; ++k) names << k->second;
      EXPECT_EQ(names.size(), 1) << it->first.toStdString() << ": " << names.join(QStringLiteral(", ")).toStdString();
      it = range.second;
    }
  }
  // The two keys that met on one window before.
  EXPECT_EQ(form->action("hintsAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+H")));
  EXPECT_EQ(form->action("triadMethodAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+T")));
}

}  // namespace
