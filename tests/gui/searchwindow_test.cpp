// The word-search window on a small repertory, driven as the user drives it:
// Ctrl+F, typing, Enter and Space in the results, presses on the mark
// column; checked against the browser, the case and the case table.
#include <QAction>
#include <filesystem>
#include <functional>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "analysis/caseengine.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "ui/CaseTable.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/SearchWindow.h"
#include "ui/MainWindow.h"

#include "gui_fixture.h"

using guitest::cp;

namespace {

// "Голова" has a rubric with sub-rubrics (one a modality), a cross reference,
// a rubric without remedies and a concomitant rubric, which the start-up
// method does not list; "Кожа" has two rubrics.
const char* const kTree = "Голова\nКожа\n";
const char* const kRubrics =
    "Голова\n"
    "Боль: Acon, BELL\n"
    "<i>утром: Nux-v\n"
    "<i>вечером: Puls\n"
    "<i>от холода{M}: Rhus-t\n"
    "Головокружение утром: Bell\n"
    "см. Кожа\n"
    "Без препаратов:\n"
    "Тошнота{S}: Ip\n"
    "Кожа\n"
    "Сыпь: Sulph\n"
    "Зуд вечером: Sulph, Mez\n";

bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isGreen(QColor c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; }

// Whether a cell of a grid, as painted now, has a pixel that passes the test.
bool cellHas(DrawGrid* grid, int col, int row, bool (*test)(QColor)) {
  grid->repaintNow();
  const QImage image = grid->viewport()->grab().toImage();
  const Rect r = grid->cellRect(col, row);
  for (int y = r.top; y < r.bottom && y < image.height(); ++y)
    for (int x = r.left; x < r.right && x < image.width(); ++x)
      if (test(image.pixelColor(x, y))) return true;
  return false;
}

class SearchWindowTest : public guitest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    writeSources(kTree, kRubrics);
    openMainWindow();
    // Ctrl+F, as the user opens the window.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    settle();
    window = form->searchWindow();
    ASSERT_NE(window, nullptr);
  }

  void settle() override {
    MainWindowFixture::settle();
    if (window) window->resultGrid()->repaintNow();
  }

  // Types a query into an emptied box and waits for the results, which
  // follow the typing after a pause.
  void search(const char* utf8) {
    window->queryEdit()->clear();
    window->queryEdit()->setFocus();
    type(window->queryEdit(), QString::fromUtf8(utf8));
    QTest::qWait(SearchWindow::kTypingPauseMs + 50);
    settle();
  }

  QString count() const { return window->countLabel()->text(); }

  // Grid row of the hit of that searched text (chapter, rubric and sub-rubric
  // as the core lists them), or -1.
  int rowOf(const char* utf8) const {
    const std::string text = cp(utf8);
    const auto& hits = window->result().hits;
    for (std::size_t i = 0; i < hits.size(); ++i)
      if (form->wordIndex.searchedText(hits[i]) == text) return static_cast<int>(i) + 1;
    ADD_FAILURE() << "no hit " << utf8;
    return -1;
  }

  void keyInGrid(int row, Qt::Key k) {
    window->resultGrid()->setFocus();
    window->resultGrid()->setCurrent(SearchWindow::kRubricCol, row);
    key(window->resultGrid(), k);
  }

  int caseTableRows() const {
    CaseTable* table = CaseTable::of(form.get());
    table->caseLines()->repaintNow();
    return table->caseLines()->rowCount();
  }

  SearchWindow* window = nullptr;
};

TEST_F(SearchWindowTest, TypingShowsTheCountAndTheResultsInRepertoryOrder) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Поиск по словам"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(count().isEmpty()) << "an empty box is no error";

  search("утром");
  EXPECT_EQ(count(), QStringLiteral("Найдено: 2"));
  EXPECT_EQ(window->resultGrid()->rowCount(), 3);  // the header and two symptoms
  EXPECT_EQ(rowOf("Голова Боль утром"), 1);
  EXPECT_EQ(rowOf("Голова Головокружение утром"), 2);

  // The query goes on as the user types; the results follow.
  type(window->queryEdit(), QStringLiteral(" -боль"));
  QTest::qWait(SearchWindow::kTypingPauseMs + 50);
  EXPECT_EQ(count(), QStringLiteral("Найдено: 1"));

  search("вечер*");
  EXPECT_EQ(count(), QStringLiteral("Найдено: 2"));
  EXPECT_EQ(window->result().hits.back().chapter, 1);

  // Closed and opened again, the window still has its query and results.
  window->close();
  form->findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
  settle();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->queryEdit()->text(), QStringLiteral("вечер*"));
  EXPECT_EQ(count(), QStringLiteral("Найдено: 2"));
}

TEST_F(SearchWindowTest, BadQueriesSayWhyInTheCountLineWithoutAMessageBox) {
  struct Case {
    const char* query;
    QString message;
  };
  const Case cases[] = {
      {"-боль", QStringLiteral("в запросе нет слов для поиска")},
      {"боль @nosuch", QStringLiteral("неизвестный препарат: nosuch")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    search(c.query);
    EXPECT_EQ(count(), c.message);
    EXPECT_EQ(window->resultGrid()->rowCount(), 1);
    keyInGrid(1, Qt::Key_Space);  // nothing to mark
    EXPECT_EQ(engine().lineCount(), 0);
  }
  EXPECT_TRUE(dialogs::testing::messages().empty());
}

TEST_F(SearchWindowTest, EnterAndADoubleClickShowTheSymptomInTheBrowser) {
  // A sub-rubric of the first chapter: its rubric and itself current.
  search("вечером");
  keyInGrid(rowOf("Голова Боль вечером"), Qt::Key_Return);
  Rubric* pain = rubric("Боль");
  EXPECT_EQ(form->browser()->currentChapter, chapter(0));
  EXPECT_EQ(form->browser()->currentRubric, pain);
  EXPECT_EQ(form->browser()->currentSubRubric, pain->subRubric(1));
  EXPECT_EQ(form->browser()->rubricGrid()->row(), 0);
  EXPECT_EQ(form->browser()->subRubricGrid()->row(), 1);
  EXPECT_EQ(form->browser()->chapterList()->row(), 0);

  // A rubric of another chapter, by a double-click: the chapter is chosen.
  const int itch = rowOf("Кожа Зуд вечером");
  window->resultGrid()->setTopRow(1);
  const Rect cell = window->resultGrid()->cellRect(SearchWindow::kRubricCol, itch);
  QTest::mouseDClick(window->resultGrid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  settle();
  EXPECT_EQ(form->browser()->currentChapter, chapter(1));
  EXPECT_EQ(form->browser()->chapterList()->row(), 1);
  EXPECT_EQ(form->browser()->currentRubric, rubric("Зуд вечером", 1));
  EXPECT_EQ(form->browser()->currentSubRubric, nullptr);
  EXPECT_EQ(form->browser()->rubricGrid()->row(), 1);
  EXPECT_FALSE(form->browser()->rubricGrid()->cellRect(1, 1).isEmpty()) << "scrolled into view";
  EXPECT_EQ(count(), QStringLiteral("Найдено: 2"));

  // A rubric the current method leaves out of the browser: it stays as it
  // was, and the count line says why.
  search("тошнота");
  keyInGrid(1, Qt::Key_Return);
  EXPECT_EQ(form->browser()->currentChapter, chapter(1));
  EXPECT_TRUE(count().startsWith(QStringLiteral("Найдено: 1 — "))) << count().toStdString();
  // Under the method that lists everything it is shown.
  form->setMethod(Method::DoubleRepertorization);
  keyInGrid(1, Qt::Key_Return);
  EXPECT_EQ(form->browser()->currentChapter, chapter(0));
  EXPECT_EQ(form->browser()->currentRubric, rubric("Тошнота"));
  EXPECT_EQ(count(), QStringLiteral("Найдено: 1"));
}

TEST_F(SearchWindowTest, MarksFromTheWindowAreTheBrowsersMarks) {
  search("боль");
  ASSERT_EQ(count(), QStringLiteral("Найдено: 4"));
  const int painRow = rowOf("Голова Боль");
  const int morningRow = rowOf("Голова Боль утром");
  Rubric* pain = rubric("Боль");

  // Space marks the rubric under the browser's bit: one line in the case
  // and the case table, the tick and green text here and in the browser.
  keyInGrid(painRow, Qt::Key_Space);
  EXPECT_EQ(pain->marks, 1);
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->mark, 1);
  EXPECT_FALSE(form->caseSaved());
  EXPECT_EQ(caseTableRows(), 1);
  EXPECT_TRUE(cellHas(window->resultGrid(), SearchWindow::kMarkCol, painRow, isRed));
  EXPECT_FALSE(cellHas(window->resultGrid(), SearchWindow::kMarkCol, morningRow, isRed));
  window->resultGrid()->setCurrent(SearchWindow::kRubricCol, morningRow);  // the marked row unselected
  EXPECT_TRUE(cellHas(window->resultGrid(), SearchWindow::kRubricCol, painRow, isGreen));
  form->setMethod(Method::DoubleRepertorization);
  settle();
  EXPECT_TRUE(cellHas(form->browser()->rubricGrid(), 0, 0, isRed)) << "the browser's tick";

  // A press on the mark column marks a sub-rubric; a second one unmarks it.
  auto pressMark = [&](int row) {
    window->resultGrid()->setTopRow(1);
    const Rect cell = window->resultGrid()->cellRect(SearchWindow::kMarkCol, row);
    QTest::mouseClick(window->resultGrid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.left + 2, cell.top + 2));
    settle();
  };
  pressMark(morningRow);
  EXPECT_EQ(pain->subRubric(0)->marks, 1);
  EXPECT_EQ(engine().lineCount(), 2);
  EXPECT_EQ(caseTableRows(), 2);
  pressMark(morningRow);
  EXPECT_EQ(pain->subRubric(0)->marks, 0);
  EXPECT_EQ(engine().lineCount(), 1);

  // A mark taken off in the browser is taken off here too.
  click(form->browser()->rubricGrid(), 0, 0);
  EXPECT_EQ(pain->marks, 0);
  EXPECT_EQ(engine().lineCount(), 0);
  EXPECT_FALSE(cellHas(window->resultGrid(), SearchWindow::kMarkCol, painRow, isRed));
}

TEST_F(SearchWindowTest, ReferencesAndSymptomsWithoutRemediesAreNotMarked) {
  for (const char* query : {"см", "препаратов"}) {
    SCOPED_TRACE(query);
    search(query);
    ASSERT_EQ(count(), QStringLiteral("Найдено: 1"));
    keyInGrid(1, Qt::Key_Space);
    EXPECT_EQ(engine().lineCount(), 0);
    EXPECT_TRUE(form->caseSaved());
    EXPECT_EQ(count(), QStringLiteral("Найдено: 1 — симптом не отмечен: это ссылка или у него нет препаратов"));
    EXPECT_FALSE(cellHas(window->resultGrid(), SearchWindow::kMarkCol, 1, isRed));
  }
}

TEST_F(SearchWindowTest, FontSizesReachTheResults) {
  FontSizes sizes = form->viewCommands()->currentFontSizes();
  sizes.rubricListSize = 14;
  form->viewCommands()->applyFontSizes(sizes);
  EXPECT_EQ(window->resultGrid()->gridFont().size, 14);
  EXPECT_EQ(window->resultGrid()->defaultRowHeight(), form->browser()->rubricGrid()->defaultRowHeight());
}

TEST_F(SearchWindowTest, TextsCutAtTheCellEdgeShowWholeInTheTooltip) {
  search("холода");
  ASSERT_EQ(count(), QStringLiteral("Найдено: 1"));
  DrawGrid* grid = window->resultGrid();
  ASSERT_TRUE(grid->onCellHint);
  EXPECT_TRUE(grid->onCellHint(SearchWindow::kSubCol, 1).isEmpty()) << "the whole text shows";
  grid->setColWidth(SearchWindow::kSubCol, 20);
  grid->setColWidth(SearchWindow::kRubricCol, 12);
  settle();
  // The hint is rich text, so that a long one wraps.
  EXPECT_TRUE(grid->onCellHint(SearchWindow::kSubCol, 1).contains(QStringLiteral("от холода")));
  EXPECT_TRUE(grid->onCellHint(SearchWindow::kRubricCol, 1).contains(QStringLiteral("Боль")));
  // The remedies column lists the symptom's remedies with their grades.
  EXPECT_EQ(grid->onCellHint(SearchWindow::kRemediesCol, 1), QStringLiteral("rhus-t (1)"));
}

// The menu's keys work while the search window is active, as from the other
// windows; keys the query box has a meaning for stay the box's.
TEST_F(SearchWindowTest, MenuKeysWorkFromTheWindowAndTheQueryBoxKeepsItsOwn) {
  auto activate = [&] {
    window->activateWindow();
    window->raise();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  };
  struct Key {
    const char* keys;
    std::function<void()> check;
  };
  const Key keys[] = {
      {"Ctrl+Alt+L", [&] { EXPECT_EQ(form->methodTag, Method::DoubleRepertorization); }},
      {"Alt+T", [&] { EXPECT_EQ(form->browser()->treeMode, 1); }},
      {"Ctrl+S",
       [&] {
         ASSERT_EQ(dialogs::testing::fileDialogs().size(), 1u);
         EXPECT_EQ(dialogs::testing::lastDialog().title, QStringLiteral("Сохранить"));
       }},
      {"Alt+X", [&] { EXPECT_TRUE(form->terminateRequested); }},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.keys);
    for (QWidget* target : {static_cast<QWidget*>(window->queryEdit()), static_cast<QWidget*>(window->resultGrid())}) {
      activate();
      target->setFocus();
      dialogs::testing::reset();
      form->setMethod(Method::Truncated);
      if (form->browser()->treeMode) form->action("treeModeAction")->trigger();
      form->terminateRequested = false;
      QTest::keySequence(target, QKeySequence(QString::fromLatin1(k.keys)));
      settle();
      k.check();
      EXPECT_TRUE(window->isVisible());
    }
  }

  // Select all in the query box selects the query, not the remedy text.
  search("боль");
  activate();
  window->queryEdit()->setFocus();
  window->queryEdit()->deselect();
  QTest::keySequence(window->queryEdit(), QKeySequence(QStringLiteral("Ctrl+A")));
  EXPECT_EQ(window->queryEdit()->selectedText(), QStringLiteral("боль"));
  // Ctrl+F from the window itself comes back to the query, selected.
  window->resultGrid()->setFocus();
  window->queryEdit()->deselect();
  QTest::keySequence(window->resultGrid(), QKeySequence(QStringLiteral("Ctrl+F")));
  settle();
  EXPECT_TRUE(window->queryEdit()->hasFocus());
  EXPECT_EQ(window->queryEdit()->selectedText(), QStringLiteral("боль"));
  EXPECT_EQ(form->findChildren<SearchWindow*>().size(), 1) << "one window, kept";
}

// The word index follows the repertory: after a damaged database was
// replaced by the one compiled from the sources, the search finds the new
// repertory's symptoms and shows them.
class SearchAfterRebuildTest : public guitest::MainWindowFixture {};

TEST_F(SearchAfterRebuildTest, FindsTheRepertoryRebuiltAtStart) {
  writeSources(kTree, kRubrics);
  openMainWindow();
  form.reset();
  guitest::writeFile(dir / "dat.dat", "damaged");
  dialogs::testing::setNextAnswer(dialogs::MsgAnswer::Yes);
  openMainWindow();
  ASSERT_TRUE(std::filesystem::exists(dir / "dat.dat.bad"));
  form->showSearchWindow();
  SearchWindow* window = form->searchWindow();
  ASSERT_NE(window, nullptr);
  window->queryEdit()->setText(QStringLiteral("зуд"));
  window->runQuery();
  EXPECT_EQ(window->countLabel()->text(), QStringLiteral("Найдено: 1"));
  window->resultGrid()->setCurrent(SearchWindow::kRubricCol, 1);
  window->resultGrid()->setFocus();
  key(window->resultGrid(), Qt::Key_Return);
  EXPECT_EQ(form->browser()->currentChapter, chapter(1));
  EXPECT_EQ(form->browser()->currentRubric, rubric("Зуд вечером", 1));
}

}  // namespace

namespace {

// Each keystroke shows its results once the events waiting are handled, no
// pause after it; keystrokes that arrive together run one query, and a long
// pasted text runs as its distinct words.
TEST_F(SearchWindowTest, ResultsFollowEachKeystrokeAndAPasteRunsOnce) {
  QLineEdit* box = window->queryEdit();
  box->setFocus();
  type(box, QStringLiteral("утром"));  // handled key by key, as typed
  EXPECT_EQ(count(), QStringLiteral("Найдено: 2")) << "no pause before the results";

  // Three keys in one batch of events: one query, of the whole text.
  box->clear();
  QApplication::processEvents();
  for (QChar ch : QStringLiteral("бол")) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &press);
  }
  EXPECT_TRUE(count().isEmpty()) << "the query waits for the batch";
  QApplication::processEvents();
  EXPECT_EQ(count(), QStringLiteral("Найдено: 0"));
  type(box, QStringLiteral("ь"));
  EXPECT_NE(count(), QStringLiteral("Найдено: 0"));
  const QString oneWord = count();

  // A text as long as the box takes, the same words over and over.
  QString pasted;
  while (pasted.size() + 5 < box->maxLength()) pasted += QStringLiteral("боль ");
  box->setText(pasted);
  QApplication::processEvents();
  EXPECT_EQ(count(), oneWord);
}

}  // namespace
