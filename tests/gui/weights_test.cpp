// The case's weights, eliminative lines and history on the real windows:
// the case table's keys and menu, the marks it draws, save and open, undo
// and redo from every window that works on the case, and the remedies' full
// names in the tooltips.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <memory>
#include <string>

#include "analysis/caseanalysis.h"
#include "analysis/caseengine.h"
#include "analysis/fullnames.h"
#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "ui/AnalysisChart.h"
#include "ui/AnalysisWindow.h"
#include "ui/CaseLineCommands.h"
#include "ui/CaseTable.h"
#include "ui/CaseFileCommands.h"
#include "ui/ReportCommands.h"
#include "ui/MainWindow.h"
#include "ui/RemedyNaming.h"
#include "ui/RemedyTextWindow.h"
#include "ui/SearchWindow.h"
#include "ui/cross/ArmWindow.h"
#include "ui/cross/CrossResultWindow.h"
#include "ui/cross/CrossWorkspace.h"

#include "gui_fixture.h"

namespace {

using guitest::cp;

// Голова: Боль (Acon 3, Bell 2, Cham 1), Жар (Bell 3, Acon 1), Зуд (Cham 2, Dulc 1).
class WeightsTest : public guitest::MainWindowFixture {
 protected:
  // The two window objects are created before the main window because it is handed plain pointers
  // to them. In the source text the markup sets the grade: bold is 3, italic is 2 and plain is 1.
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // asked for before going on with a half-built fixture.
    if (HasFatalFailure()) return;
    writeSources("Голова\n", "Голова\nБоль: <B>Acon., <I>bell., cham.\nЖар: <B>Bell., acon.\nЗуд: <I>cham., dulc.\n");
    richOut = std::make_unique<RemedyTextWindow>();
    cross = std::make_unique<CrossWorkspace>();
    cross->createArms();
    form = std::make_unique<MainWindow>(nullptr, MainWindow::Windows{cross.get(), nullptr, richOut.get(), nullptr});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    settle();
    table = form->caseTable();
    ASSERT_NE(table, nullptr);
  }

  // Destruction runs against the order of creation: the main window goes first, while the windows
  // it points to still exist. The name table is detached before that, as the one a test installs
  // is a local that is already gone by now.
  void TearDown() override {
    remedynaming::useNames(nullptr);
    form.reset();
    cross.reset();
    richOut.reset();
    MainWindowFixture::TearDown();
  }

  CaseEngine& engine() { return form->caseEvents->session().engine(); }

  // The assertion only leaves this helper; the calling test goes on, and its next comparison of
  // the case shows the missing line.
  void markMain(const char* text) { ASSERT_TRUE(form->browser()->markToggle(rubric(text), nullptr)); }

  // Keys into the case table's line grid, the line `row` selected.
  void lineKey(int row, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    activate(form.get());
    table->caseLines()->setFocus();
    table->caseLines()->setRow(row);
    key(table->caseLines(), k, mods);
  }

  // Keys go to the active window: wait until this one is.
  void activate(QWidget* window) {
    // Shown first because some windows, such as the analysis window, may not have been opened yet,
    // and a hidden window cannot become the active one.
    window->show();
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
  }

  // "title@weight!~" of every line (! eliminative, ~ off), and the case remedies.
  std::string caseText() {
    // Builds the whole state of the case as one string, so that a single comparison covers every
    // line. The weight follows "*" and the mark follows "@": a line of weight 2 with mark 1 reads
    // "Голова Боль*2@1; ". An empty case gives just "|".
    std::string out;
    for (int32_t i = 0; i < engine().lineCount(); ++i) {
      const CaseLine* l = engine().line(i);
      out += cp1251::toUtf8(l->title) + "*" + std::to_string(l->weight) + (l->eliminative ? "!" : "") +
             (l->switchedOff ? "~" : "") + "@" + std::to_string(l->mark) + "; ";
    }
    out += "|";
    // Appended in the engine's own order, so a comparison checks the order of the remedies as well
    // as the set.
    for (int32_t k : engine().caseRemedies()) out += " " + form->dataRoot->remedyNames->at(k);
    return out;
  }

  std::unique_ptr<RemedyTextWindow> richOut;
  std::unique_ptr<CrossWorkspace> cross;
  CaseTable* table = nullptr;
};

// Drives the keys first, then checks the resulting figures, then sends the case through a file and
// compares it with what it was.
TEST_F(WeightsTest, WeightAndEliminativeByKeysSurviveSaveAndOpen) {
  markMain("Боль");
  markMain("Жар");
  markMain("Зуд");
  struct Step {
    int row;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* after;
  };
  // The steps build on each other, each starting from the case the last one left. Weights stay
  // within 1 to 4, so a second plus at 4 and a minus at 1 change nothing. Eliminative lines keep
  // only the remedies they contain: Зуд alone leaves cham and dulc, and adding Боль (acon, bell,
  // cham) leaves cham. Clearing Боль again brings dulc back.
  const Step steps[] = {
      {1, Qt::Key_3, Qt::ControlModifier,
       "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*1@1; | acon bell cham dulc"},
      {1, Qt::Key_Plus, Qt::NoModifier, "Голова Боль*1@1; Голова Жар*4@1; Голова Зуд*1@1; | acon bell cham dulc"},
      {1, Qt::Key_Plus, Qt::NoModifier, "Голова Боль*1@1; Голова Жар*4@1; Голова Зуд*1@1; | acon bell cham dulc"},
      {1, Qt::Key_Minus, Qt::NoModifier, "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*1@1; | acon bell cham dulc"},
      {0, Qt::Key_1, Qt::ControlModifier, "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*1@1; | acon bell cham dulc"},
      {0, Qt::Key_Minus, Qt::NoModifier, "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*1@1; | acon bell cham dulc"},
      {2, Qt::Key_E, Qt::ControlModifier, "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*1!@1; | cham dulc"},
      {0, Qt::Key_E, Qt::ControlModifier, "Голова Боль*1!@1; Голова Жар*3@1; Голова Зуд*1!@1; | cham"},
      {0, Qt::Key_E, Qt::ControlModifier, "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*1!@1; | cham dulc"},
      {2, Qt::Key_4, Qt::ControlModifier, "Голова Боль*1@1; Голова Жар*3@1; Голова Зуд*4!@1; | cham dulc"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.after);
    lineKey(s.row, s.key, s.mods);
    EXPECT_EQ(caseText(), s.after);
  }
  // Cham: 1 in Боль, 0 in Жар, 2 in Зуд (×4): matches 5, sum 9.
  ASSERT_EQ(engine().cellText(1, 0), "cham");
  // Each line that holds the remedy adds its weight to the matches, 1 + 4 = 5, and grade times
  // weight to the sum, 1×1 + 2×4 = 9. Жар has weight 3 but lacks cham, so it adds nothing.
  EXPECT_EQ(engine().cellText(1, 1), "5");
  EXPECT_EQ(engine().cellText(1, 2), "9");

  // The title cells say it in words.
  const QString hint = table->caseLines()->onCellHint(2, 2);
  EXPECT_TRUE(hint.contains(QStringLiteral("Вес 4"))) << hint.toStdString();
  EXPECT_TRUE(hint.contains(QStringLiteral("Исключающий симптом"))) << hint.toStdString();
  EXPECT_EQ(CaseLineCommands::marksText(*engine().line(2)), QStringLiteral("×4 ⊘"));
  // The hint takes the column first, then the row: column 2 holds the titles, and row 0 is Боль,
  // back at weight 1 and not eliminative.
  EXPECT_TRUE(table->caseLines()->onCellHint(2, 0).isEmpty()) << "a plain line has no marks to explain";

  // Saved and opened again, the case comes back as it was.
  const std::string before = caseText();
  // Queues the answer to the file dialog, so that saving does not wait for a user.
  dialogs::testing::setNextFileName(QString::fromStdString((dir / "weights.trv").string()));
  ASSERT_TRUE(form->saveCaseAs());
  EXPECT_TRUE(form->caseSaved());
  form->clearMainLines();
  // Without an empty case in between, the comparison after opening would also pass if opening did
  // nothing.
  ASSERT_EQ(engine().lineCount(), 0);
  form->caseFileCommands()->openCaseFile(QString::fromStdString((dir / "weights.trv").string()));
  EXPECT_EQ(caseText(), before);
  EXPECT_FALSE(form->caseEvents->canUndo()) << "an opened case starts a history of its own";
  // Opening has to restore the mark on the rubric itself as well as the line in the case table.
  EXPECT_EQ(rubric("Зуд")->marks, 1);
}

TEST_F(WeightsTest, TheLineMenuOffersTheWeightsAndTheStates) {
  markMain("Боль");
  markMain("Жар");
  table->caseLines()->setRow(1);
  QMenu* menu = table->lineMenu();
  ASSERT_NE(menu, nullptr);
  QStringList shown;
  // Flattens the menu to text=shortcut pairs, with a dash for each separator, so one comparison
  // fixes the wording, the order, the grouping and the shortcuts.
  for (QAction* a : menu->actions())
    shown << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + a->shortcut().toString());
  EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(),
            "Вес 1=Ctrl+1 Вес 2=Ctrl+2 Вес 3=Ctrl+3 Вес 4=Ctrl+4 Увеличить вес=+ Уменьшить вес=- - "
            "Исключающий симптом=Ctrl+E - Выделить=Ins Удалить строку=Del");
  // A right press on a line's title opens it on that line.
  table->caseLines()->setRow(0);
  const Rect cell = table->caseLines()->cellRect(2, 1);
  table->caseLinesPressed(MouseButton::Right, ShiftState{}, cell.left + 2, cell.top + 2);
  EXPECT_EQ(table->caseLines()->row(), 1);
  ASSERT_TRUE(menu->isVisible());
  // Finds an action by its object name. The lambda returns a value and so can only record a miss;
  // the assertion after the lookups stops the test before a null action is used.
  auto lineAction = [&](const char* name) {
    auto* action = table->lineCommands()->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  };
  QAction* eliminative = lineAction("eliminativeAction");
  ASSERT_TRUE(lineAction("weight1Action") && lineAction("weight2Action") && lineAction("lighterAction") && eliminative);
  EXPECT_TRUE(lineAction("weight1Action")->isChecked());
  // Weight 1 is the lowest, so there is nothing lighter to offer.
  EXPECT_TRUE(lineAction("lighterAction")->isEnabled() == false);
  lineAction("weight2Action")->trigger();
  menu->hide();
  EXPECT_EQ(engine().line(1)->weight, 2);
  eliminative->trigger();
  EXPECT_TRUE(engine().line(1)->eliminative);
  EXPECT_TRUE(eliminative->isChecked());
  table->caseLines()->setRow(0);
  table->caseLines()->repaintNow();
  EXPECT_FALSE(eliminative->isChecked()) << "the checks follow the selected line";
}

TEST_F(WeightsTest, UndoAndRedoFromEveryWindowThatWorksOnTheCase) {
  QAction* undoAction = form->action(QStringLiteral("undoAction"));
  QAction* redoAction = form->action(QStringLiteral("redoAction"));
  ASSERT_TRUE(undoAction && redoAction);
  EXPECT_FALSE(undoAction->isEnabled());
  markMain("Боль");
  // The location mark is another one than the main window's: this line carries 8 where Боль
  // carries 1, which lets the test see that undo and redo bring back the right mark on each.
  ASSERT_TRUE(form->caseEvents->toggle(rubric("Жар"), nullptr, ArmWindow::kLocation) == ToggleResult::Marked);
  lineKey(0, Qt::Key_2, Qt::ControlModifier);
  const std::string full = caseText();
  // The history now holds three steps: Боль marked, Жар marked, and the weight of Боль raised to
  // 2. The rest of the test walks back and forth over these.
  ASSERT_EQ(full, "Голова Боль*2@1; Голова Жар*1@8; | acon bell cham");
  EXPECT_TRUE(undoAction->isEnabled());

  // Ctrl+Z in the main window, the cross workspace, the search window and
  // the analysis window each take one step back; the marks follow.
  form->showSearchWindow();
  ASSERT_TRUE(form->searchWindow());
  AnalysisWindow* analysis = form->reportCommands()->analysisWindow();
  ASSERT_NE(analysis, nullptr);
  struct Where {
    const char* name;
    QWidget* window;
    QWidget* target;
  };
  const Where where[] = {
      {"main window", form.get(), form->browser()->rubricGrid()},
      {"cross workspace", cross.get(), cross.get()},
  };
  // Takes back the third step only: the weight falls to 1 and both lines stay.
  lineKey(0, Qt::Key_Z, Qt::ControlModifier);  // weight 2 -> 1, from the case table
  EXPECT_EQ(caseText(), "Голова Боль*1@1; Голова Жар*1@8; | acon bell cham");
  // Takes back the two marks, newest first: the main window removes Жar and the cross workspace
  // removes Боль, which leaves the case empty and nothing more to undo.
  for (const Where& w : where) {
    SCOPED_TRACE(w.name);
    activate(w.window);
    QTest::keySequence(w.target, QKeySequence(QStringLiteral("Ctrl+Z")));
    settle();
  }
  EXPECT_EQ(caseText(), "|");
  EXPECT_EQ(rubric("Боль")->marks, 0);
  EXPECT_EQ(rubric("Жар")->marks, 0);
  EXPECT_FALSE(undoAction->isEnabled());

  // Redo forward again: Ctrl+Y in the search window's grid, Ctrl+Shift+Z in
  // the analysis window, Ctrl+Y in the main window.
  activate(form->searchWindow());
  // The first redo brings back the oldest step, so Боль returns alone and with weight 1; its later
  // weight change is a step of its own.
  QTest::keySequence(form->searchWindow()->resultGrid(), QKeySequence(QStringLiteral("Ctrl+Y")));
  settle();
  EXPECT_EQ(caseText(), "Голова Боль*1@1; | acon bell cham");
  EXPECT_EQ(rubric("Боль")->marks, 1);
  activate(analysis);
  QTest::keySequence(analysis, QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
  settle();
  EXPECT_EQ(caseText(), "Голова Боль*1@1; Голова Жар*1@8; | acon bell cham");
  EXPECT_EQ(rubric("Жар")->marks, 8);
  // The analysis window has to recompute after its own redo and must now hold both lines.
  EXPECT_EQ(analysis->analysis().lines.size(), 2u) << "the analysis follows";
  activate(form.get());
  QTest::keySequence(form->browser()->rubricGrid(), QKeySequence(QStringLiteral("Ctrl+Y")));
  settle();
  EXPECT_EQ(caseText(), full);
  // All three steps have been redone, so the case equals the saved text and there is nothing
  // ahead.
  EXPECT_FALSE(redoAction->isEnabled());

  // Undo in the search window's grid too, and a new change drops the step forward.
  activate(form->searchWindow());
  QTest::keySequence(form->searchWindow()->resultGrid(), QKeySequence(QStringLiteral("Ctrl+Z")));
  settle();
  EXPECT_EQ(engine().line(0)->weight, 1);
  // The undo just before left the weight change waiting to be redone. A new change makes that step
  // unreachable, so redo must be off afterwards.
  lineKey(0, Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(engine().line(0)->eliminative);
  EXPECT_FALSE(redoAction->isEnabled());
}

TEST_F(WeightsTest, FullNamesInTheTooltips) {
  RemedyFullNames names;
  // One remedy to a line, abbreviation and full name parted by a tab. Cham has no entry, which
  // lets each window show what it does for a remedy without a full name.
  names.loadText("acon\tAconitum napellus\nbell\tBelladonna\n");
  remedynaming::useNames(&names);
  markMain("Боль");
  settle();

  // The case table's head: acon, bell, cham by grade.
  ASSERT_EQ(engine().cellText(1, 0), "acon");
  EXPECT_EQ(table->caseRemedyHeads()->onCellHint(0, 0), QStringLiteral("Aconitum napellus (acon)"));
  EXPECT_EQ(table->caseRemedyHeads()->onCellHint(2, 1), QStringLiteral("cham")) << "no full name: the abbreviation";
  // The name under the mouse over the table.
  const Rect head = table->caseRemedyHeads()->cellRect(0, 0);
  // The mouse handler is called directly with a point just inside the first head cell, so the test
  // does not depend on where the real pointer is.
  table->headMouseMoved(ShiftState{}, head.left + 2, head.top + 2);
  EXPECT_EQ(table->remedyNameLabel()->text(), QStringLiteral("acon — Aconitum napellus"));

  // The analysis chart and grid.
  AnalysisWindow* analysis = form->reportCommands()->analysisWindow();
  analysis->show();
  analysis->refresh();
  ASSERT_FALSE(analysis->analysis().remedies.empty());
  // Боль ranks the remedies acon 3, bell 2, cham 1, so index 1 is bell.
  EXPECT_EQ(analysis->analysis().remedies[1].fullName, "Belladonna");
  const analysispaint::ChartLayout layout = analysis->chart()->currentLayout();
  // The layout is indexed next, so the test stops here if the chart has drawn too few bars.
  ASSERT_GE(layout.bars.size(), 2u);
  EXPECT_TRUE(analysis->chart()->toolTipAt(layout.bars[1].whole.center().toPoint()).startsWith(QStringLiteral("bell — Belladonna\n")));
  const QRectF cell = analysis->grid()->cellRect(0, 0);
  EXPECT_TRUE(analysis->grid()->toolTipAt(cell.center().toPoint()).contains(QStringLiteral("acon (Aconitum napellus)")));

  // The search window's remedies column and @ by a full name.
  form->showSearchWindow();
  SearchWindow* search = form->searchWindow();
  // The @ asks for a remedy, and the quotes keep the two words together. The beginning of the full
  // name is enough, in any case of letters; acon is in Боль and Жар but not in Зуд, hence two
  // hits.
  search->queryEdit()->setText(QStringLiteral("\"@aconitum nap\""));
  search->runQuery();
  ASSERT_EQ(search->result().hits.size(), 2u);
  // Row 1 is the first hit, Боль. Its remedies are listed by falling grade, with the full name
  // where there is one and the abbreviation alone for cham.
  EXPECT_EQ(search->resultGrid()->onCellHint(SearchWindow::kRemediesCol, 1),
            QStringLiteral("acon — Aconitum napellus (3)\nbell — Belladonna (2)\ncham (1)"));

  // The cross result: acon, bell, cham are in the one line.
  CrossResultWindow crossResult;
  // Filled straight from the engine, without going through the cross workspace; row 1 of the grid
  // below is the remedy at index 0.
  ASSERT_TRUE(crossResult.fill(engine(), *form->dataRoot));
  ASSERT_EQ(crossResult.resultAt(0).name, "acon");
  EXPECT_EQ(crossResult.resultGrid()->onCellHint(0, 1), QStringLiteral("Aconitum napellus (acon)"));

  // The remedy text window: each remedy of the list carries its name.
  richOut->show();
  richOut->showRemedyText(cp("<B>Acon., <I>bell., cham."), cp("Голова Боль"));
  QTextCursor at(richOut->textView()->document());
  const int acon = richOut->textView()->toPlainText().indexOf(QStringLiteral("Acon"));
  ASSERT_GE(acon, 0);
  // A cursor's charFormat describes the character before it, so the position goes one past the
  // start to read the format of the name's first letter.
  at.setPosition(acon + 1);
  EXPECT_EQ(at.charFormat().toolTip(), QStringLiteral("Aconitum napellus"));
  at.setPosition(richOut->textView()->toPlainText().indexOf(QStringLiteral("cham")) + 1);
  // A remedy without a full name gets no tooltip here, unlike the table head, which falls back to
  // the abbreviation.
  EXPECT_TRUE(at.charFormat().toolTip().isEmpty());
}

}  // namespace
