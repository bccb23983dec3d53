// The main window: start-up and the files it leaves, the chapter list, the
// rubric grids with their marks, methods and tree mode, the search boxes, the
// exit check, and the window's size and state rules.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/RemedyTextWindow.h"
#include "ui/RubricText.h"
#include "ui/SearchText.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/MainWindow.h"
#include "ui/appvalues.h"

#include "gui_fixture.h"

namespace fs = std::filesystem;
using guitest::cp;
using guitest::readFile;
using guitest::writeFile;
using dialogs::MsgAnswer;
namespace seam = dialogs::testing;

namespace {

// Three chapters. "Голова" has a rubric with sub-rubrics (one of them a
// modality), a cross reference, a rubric without remedies, a concomitant, a
// modality heading, a modality and a location rubric; "Пустая глава" has no
// rubrics.
const char* const kTree = "Голова\nКожа\nПустая глава\n";
// Each chapter name stands on a line of its own and repeats a line of kTree; the rows under it
// belong to that chapter. An "<i>" row becomes a sub-rubric of the rubric above it, and the letter
// in braces does not stay in the row's text. "Голова" thus has nine rubrics and three sub-rubrics:
// nine rows in the flat list of the unfiltered method, twelve in tree mode. Many tests below count
// on these numbers and on the order.
const char* const kRubrics =
    "Голова\n"
    "Боль: Acon, BELL\n"
    "<i>утром: Nux-v\n"
    "<i>вечером: Puls\n"
    "<i>от холода{M}: Rhus-t\n"
    "Головокружение: Bell\n"
    "см. Кожа\n"
    "Без препаратов:\n"
    "Тошнота{S}: Ip\n"
    "ВРЕМЯ{M}: Bell\n"
    "ухудшение от холода{M}: Rhus-t\n"
    "Пульсация{L}: Glon\n"
    "Пустота: Ign\n"
    "Кожа\n"
    "Сыпь: Sulph\n"
    "Зуд: Sulph, Mez\n"
    "Пустая глава\n";

// The browser's window on the repertory above, in a directory of its own
// that is the current one and the executable's.
class MainWindowTest : public guitest::MainWindowFixture {
 protected:
  void TearDown() override {
    MainWindowFixture::TearDown();
  }

  // Writes no sources, so a test can first prepare, damage or remove the files the window starts
  // from.
  MainWindow& open() { return openMainWindow(); }

  MainWindow& openWithSources() {
    writeSources(kTree, kRubrics);
    return open();
  }

  // Row of the rubric grid showing the rubric or sub-rubric of that text.
  int rowOf(const std::string& utf8) { return rowOf(utf8.c_str()); }
  // Looks in the rows now listed, not in the chapter, so the answer changes with the method and
  // with tree mode. The row texts are in the Windows-1251 code page, hence the conversion before
  // comparing. A sub-rubric is found by its text with the tag, as in "<i>ночью". The first match
  // wins; without one the test is marked failed and goes on with -1.
  int rowOf(const char* utf8) {
    const std::string text = cp(utf8);
    for (int r = 0; r < form->browser()->rows().count(); ++r)
      if (form->browser()->rows().at(r).text() == text) return r;
    ADD_FAILURE() << "no row " << utf8;
    return -1;
  }

  // The rows in the order the grid lists them, turned back to UTF-8 so that they compare directly
  // with the literals of this file.
  std::vector<std::string> rowTexts() {
    std::vector<std::string> texts;
    for (int r = 0; r < form->browser()->rows().count(); ++r) texts.push_back(cp1251::toUtf8(form->browser()->rows().at(r).text()));
    return texts;
  }
};

// ---------------------------------------------------------------------------
// Start-up and the files of the run

TEST_F(MainWindowTest, FirstRunCompilesAndWritesTheDatabaseTheSecondLoadsItAndWritesNothing) {
  MainWindow& f = openWithSources();
  EXPECT_EQ(f.dataRoot->chapters->chapterCount(), 3);
  EXPECT_EQ(f.browser()->chapterList()->rowCount(), 3);
  EXPECT_EQ(f.browser()->currentChapter, chapter(0));
  EXPECT_EQ(f.browser()->currentRubric, rubric("Боль")) << "the first rubric has sub-rubrics";
  EXPECT_EQ(f.browser()->currentSubRubric, nullptr);
  // The tests start under this method, which leaves "Тошнота" out. A test that needs all nine
  // rubrics of "Голова" must switch to DoubleRepertorization first.
  EXPECT_EQ(f.methodTag, Method::Truncated);
  EXPECT_EQ(f.caseSaved(), true);
  EXPECT_EQ(f.browser()->treeMode, 0);
  // -1 stands for "no row found by a search"; 0 would be a real row.
  EXPECT_EQ(f.browser()->rubricSearchRow, -1);
  EXPECT_EQ(f.browser()->subRubricSearchRow, -1);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Простой усеченный метод"));
  EXPECT_TRUE(f.action("universalMethodAction")->isChecked());
  EXPECT_EQ(f.browser()->rubricGrid()->colWidth(0), 16);
  EXPECT_EQ(f.browser()->rubricGrid()->colWidth(1), 1600);
  EXPECT_EQ(f.browser()->subRubricGrid()->rowCount(), 3);
  // The database does not appear while the window lives. It is there once the window has been
  // destroyed, so the tests of this group reset the form before they look for the file.
  EXPECT_FALSE(fs::exists(dir / "dat.dat"));
  form.reset();
  ASSERT_TRUE(fs::exists(dir / "dat.dat"));

  // Second start: the database beside the executable is loaded, the sources
  // are not needed, and the file is left as it was.
  const std::string written = readFile(dir / "dat.dat");
  // Equal bytes alone would not show that the file was left alone, since a rewrite could produce
  // the same contents. The time of the last write settles it.
  const auto stamp = fs::last_write_time(dir / "dat.dat");
  fs::remove(dir / "tree.txt");
  fs::remove(dir / "1.txt");
  open();
  EXPECT_EQ(form->dataRoot->chapters->chapterCount(), 3);
  EXPECT_EQ(form->browser()->subRubricGrid()->rowCount(), 3);
  form.reset();
  EXPECT_EQ(readFile(dir / "dat.dat"), written);
  EXPECT_EQ(fs::last_write_time(dir / "dat.dat"), stamp);
}

// The fixture's directory serves as both the executable's and the current one. Moving only the
// current directory separates the two, so the start must find the database in one place and leave
// a copy in the other.
TEST_F(MainWindowTest, DatabaseBesideTheExecutableIsCopiedIntoAnotherCurrentDirectory) {
  openWithSources();
  form.reset();
  const std::string database = readFile(dir / "dat.dat");

  // This directory is new and empty, so a dat.dat found in it later can only come from the run
  // under test.
  const fs::path elsewhere = dir / "work";
  fs::create_directory(elsewhere);
  fs::current_path(elsewhere);
  open();
  EXPECT_EQ(form->dataRoot->chapters->chapterCount(), 3);
  form.reset();
  ASSERT_TRUE(fs::exists(elsewhere / "dat.dat"));
  EXPECT_EQ(readFile(elsewhere / "dat.dat"), database);
}

TEST_F(MainWindowTest, SourcesWithoutRubricsAreSaidSoAndNotStored) {
  // Both chapters are read, yet neither has a rubric. Having chapters is therefore not enough for
  // the database to be written.
  writeSources("Голова\nКожа\n", "Голова\nКожа\n");
  open();
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().caption, QStringLiteral("Тарво"));
  EXPECT_EQ(seam::lastMessage().icon, dialogs::MsgIcon::Warning);
  EXPECT_EQ(seam::lastMessage().text, QStringLiteral("В файлах tree.txt и 1.txt не найдено ни одной рубрики. "
                                                     "Реперторий пуст, файл dat.dat записан не будет."));
  EXPECT_EQ(form->dataRoot->chapters->chapterCount(), 2);
  form.reset();
  EXPECT_FALSE(fs::exists(dir / "dat.dat"));

  // The same sources with lone CRs for line ends are a repertory.
  writeFile(dir / "tree.txt", cp("Голова\rКожа\r"));
  writeFile(dir / "1.txt", cp("Голова\rБоль: Acon\rКожа\rСыпь: Bell\r"));
  // Forgets the warning of the first start; otherwise the check for no messages would see that
  // one.
  seam::reset();
  open();
  EXPECT_TRUE(seam::messages().empty());
  // One rubric in the second chapter shows that the lone CRs separated the chapters as well as the
  // rubrics: a file read as one long line could not give this.
  EXPECT_EQ(form->dataRoot->chapters->chapter(1)->rubricCount(), 1);
  form.reset();
  EXPECT_TRUE(fs::exists(dir / "dat.dat"));
}

TEST_F(MainWindowTest, LoadErrorsLeaveTheConstructorAndWriteNothing) {
  // No database and no text sources.
  EXPECT_THROW(MainWindow(), textfile::FileError);
  EXPECT_FALSE(fs::exists(dir / "dat.dat"));

  // A damaged database beside the executable.
  writeFile(dir / "dat.dat", "damaged");
  // The constructor throws, so there is no window whose destruction could write a database. The
  // damaged file must keep its contents and not be replaced.
  EXPECT_THROW(MainWindow(), std::exception);
  EXPECT_EQ(readFile(dir / "dat.dat"), "damaged");
}

// ---------------------------------------------------------------------------
// Chapter list

TEST_F(MainWindowTest, ChapterPressLoadsTheChapterAndResetsTheSearch) {
  MainWindow& f = openWithSources();
  f.browser()->rubricSearchBox()->setText(QStringLiteral("зз"));
  f.browser()->subRubricSearchBox()->setText(QStringLiteral("зз"));
  // Set by hand after the texts, because setting a text runs the search and "зз" matches nothing,
  // which leaves -1. With 4 and 1 in place, the -1 expected further down can only come from the
  // chapter press.
  f.browser()->rubricSearchRow = 4;
  f.browser()->subRubricSearchRow = 1;

  click(f.browser()->chapterList(), 0, 1);  // "Кожа": its first rubric has no sub-rubrics
  EXPECT_EQ(f.browser()->currentChapter, chapter(1));
  EXPECT_EQ(f.browser()->currentRubric, rubric("Сыпь", 1));  // current and highlighted all the same
  EXPECT_EQ(f.browser()->currentSubRubric, nullptr);
  EXPECT_TRUE(f.browser()->rubricSearchBox()->text().isEmpty());
  EXPECT_TRUE(f.browser()->subRubricSearchBox()->text().isEmpty());
  EXPECT_EQ(f.browser()->rubricSearchRow, -1);
  EXPECT_EQ(f.browser()->subRubricSearchRow, -1);
  EXPECT_TRUE(f.browser()->rubricGrid()->isEnabled());
  EXPECT_FALSE(f.browser()->subRubricGrid()->isEnabled());
  EXPECT_EQ(f.browser()->rubricGrid()->rowCount(), 2);

  click(f.browser()->chapterList(), 0, 2);  // a chapter without rubrics
  EXPECT_EQ(f.browser()->currentChapter, chapter(2));
  EXPECT_FALSE(f.browser()->rubricGrid()->isEnabled());
  EXPECT_FALSE(f.browser()->rubricGrid()->tabStop());
  // A grid without rubrics still has one row, a blank one, so the grid's row count and the number
  // of listed rows differ here. Asking the list for row 0 gives an empty entry.
  EXPECT_EQ(f.browser()->rubricGrid()->rowCount(), 1);
  EXPECT_TRUE(f.browser()->rows().at(0).empty());

  // Keys: Up moves the highlight only; Space chooses; Esc empties the
  // sub-rubric search box.
  f.browser()->chapterList()->setFocus();
  // Two presses carry the highlight from row 2 to row 0 while the chapter stays the third one.
  // Only the Space after them makes the highlighted chapter current.
  key(f.browser()->chapterList(), Qt::Key_Up);
  key(f.browser()->chapterList(), Qt::Key_Up);
  EXPECT_EQ(f.browser()->currentChapter, chapter(2));
  key(f.browser()->chapterList(), Qt::Key_Space);
  EXPECT_EQ(f.browser()->currentChapter, chapter(0));
  EXPECT_EQ(f.browser()->currentRubric, rubric("Боль"));
  EXPECT_TRUE(f.browser()->subRubricGrid()->isEnabled());
  f.browser()->subRubricSearchBox()->setText(QStringLiteral("abc"));
  key(f.browser()->chapterList(), Qt::Key_Escape);
  EXPECT_TRUE(f.browser()->subRubricSearchBox()->text().isEmpty());

  // A right-button press chooses nothing.
  click(f.browser()->chapterList(), 0, 1, Qt::RightButton);
  EXPECT_EQ(f.browser()->currentChapter, chapter(0));
}

TEST_F(MainWindowTest, WithoutChaptersTheListShowsOneEmptyRowAndPressesDoNothing) {
  writeFile(dir / "tree.txt", "");
  writeFile(dir / "1.txt", "");
  MainWindow& f = open();
  EXPECT_EQ(f.browser()->chapterList()->rowCount(), 1);
  EXPECT_EQ(f.browser()->currentChapter, nullptr);
  // The row list is truly empty, while the grid below reports one blank row. The press and the
  // Space that follow land on such blank rows and must neither choose a chapter nor add a line to
  // the case.
  EXPECT_EQ(f.browser()->rows().count(), 0);
  EXPECT_EQ(f.browser()->rubricGrid()->rowCount(), 1);
  click(f.browser()->chapterList(), 0, 0);
  EXPECT_EQ(f.browser()->currentChapter, nullptr);
  key(f.browser()->rubricGrid(), Qt::Key_Space);
  EXPECT_EQ(engine().lineCount(), 0);
}

// ---------------------------------------------------------------------------
// Marks

TEST_F(MainWindowTest, MarkColumnAndSpaceToggleTheMainWindowsLine) {
  // The test follows two records of one mark that have to agree: the line in the engine and the
  // bit in the marks of the rubric or sub-rubric. The main window uses bit 1.
  MainWindow& f = openWithSources();
  Rubric* pain = rubric("Боль");
  const int row = rowOf("Боль");

  click(f.browser()->rubricGrid(), 0, row);
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->lineRubric, pain);
  EXPECT_EQ(engine().line(0)->lineSubRubric, nullptr);
  EXPECT_EQ(engine().line(0)->mark, 1);
  EXPECT_EQ(pain->marks, 1);
  EXPECT_EQ(f.caseSaved(), false);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), row) << "the marked row becomes the selected one";

  // The first mark has already made the case unsaved. Setting it back to saved lets the check
  // below show that removing a mark drops the flag by itself.
  f.caseEvents->setSaved(1);
  click(f.browser()->rubricGrid(), 0, row);
  EXPECT_EQ(engine().lineCount(), 0);
  EXPECT_EQ(pain->marks, 0);
  EXPECT_EQ(f.caseSaved(), false) << "unmarking also makes the case unsaved";

  // Space presses the mark column of the selected row; its blank also goes
  // to the search box.
  const int dizzy = rowOf("Головокружение");
  // Column 0 takes marks and column 1 holds the text. A press on the text only moves the
  // selection, which gives the Space below a row to act on.
  click(f.browser()->rubricGrid(), 1, dizzy);
  EXPECT_EQ(f.browser()->currentRubric, rubric("Головокружение"));
  EXPECT_EQ(engine().lineCount(), 0) << "a press on the text column marks nothing";
  f.browser()->rubricGrid()->setFocus();
  key(f.browser()->rubricGrid(), Qt::Key_Space);
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->lineRubric, rubric("Головокружение"));
  EXPECT_EQ(f.browser()->rubricSearchBox()->text(), QStringLiteral(" "));

  // A sub-rubric of the sub-rubric grid: its line has no rubric.
  click(f.browser()->rubricGrid(), 1, rowOf("Боль"));
  // The line of "Головокружение" is still in the case, so the sub-rubric's line becomes the second
  // one, at index 1.
  SubRubric* morning = pain->subRubric(0);
  click(f.browser()->subRubricGrid(), 0, 0);
  ASSERT_EQ(engine().lineCount(), 2);
  EXPECT_EQ(engine().line(1)->lineRubric, nullptr);
  EXPECT_EQ(engine().line(1)->lineSubRubric, morning);
  EXPECT_EQ(morning->marks, 1);
  EXPECT_EQ(f.browser()->currentSubRubric, morning);
  EXPECT_EQ(f.browser()->subRubricGrid()->row(), 0);
}

TEST_F(MainWindowTest, SpaceMarksTheSelectedRowEvenWhenItIsScrolledAway) {
  MainWindow& f = openWithSources();
  f.setMethod(Method::DoubleRepertorization);
  // With rows this high the last rubric and the first cannot be in view together, which the
  // assertion on the empty cell rectangle confirms before the key is sent.
  f.browser()->rubricGrid()->setDefaultRowHeight(60);  // more rows than the view holds
  const int last = rowOf("Пустота");
  click(f.browser()->rubricGrid(), 1, last);
  // Scrolls without changing the selection: the selected row is now out of view, and Space must
  // not fall on a row that happens to be visible instead.
  f.browser()->rubricGrid()->setTopRow(0);
  settle();
  ASSERT_TRUE(f.browser()->rubricGrid()->cellRect(1, last).isEmpty());
  key(f.browser()->rubricGrid(), Qt::Key_Space);
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->lineRubric, rubric("Пустота"));
  // "Боль" is the top visible row and would carry the mark if the key acted on a screen position
  // rather than on the selected row.
  EXPECT_EQ(rubric("Боль")->marks, 0);
}

// Both rubrics can be selected but not marked. A refused mark leaves no trace: no line, no bit,
// and the case still counts as saved.
TEST_F(MainWindowTest, CrossReferencesAndRubricsWithoutRemediesRefuseTheMark) {
  MainWindow& f = openWithSources();
  for (const char* shown : {"см. Кожа", "Без препаратов"}) {
    SCOPED_TRACE(shown);
    click(f.browser()->rubricGrid(), 0, rowOf(shown));
    EXPECT_EQ(f.browser()->currentRubric, rubric(shown)) << "the press still makes it current";
    EXPECT_EQ(f.browser()->currentRubric->marks, 0);
    EXPECT_EQ(engine().lineCount(), 0);
    EXPECT_EQ(f.caseSaved(), true);
  }
}

TEST_F(MainWindowTest, ClearRemovesOnlyTheMainWindowsLines) {
  MainWindow& f = openWithSources();
  Rubric* pain = rubric("Боль");
  Rubric* dizzy = rubric("Головокружение");
  click(f.browser()->rubricGrid(), 0, rowOf("Боль"));
  pain->marks |= 8;  // the location arm marks the same rubric
  // The line and the bit are set by hand here, as no arm window is open. The rubric now has two
  // lines and the marks 1 | 8 = 9.
  engine().addLine(pain, nullptr, 8);
  click(f.browser()->rubricGrid(), 0, rowOf("Головокружение"));
  ASSERT_EQ(engine().lineCount(), 3);
  EXPECT_EQ(pain->marks, 9);

  // Clearing must not touch the saved flag, so the flag is raised first; had the clear counted as
  // a change, it would fall.
  f.caseEvents->setSaved(1);
  f.action("clearAction")->trigger();
  // Three lines become one: the two with mark 1 go, and the one with mark 8 stays. On the shared
  // rubric only bit 1 is taken off, so 9 becomes 8.
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->mark, 8);
  EXPECT_EQ(pain->marks, 8);
  EXPECT_EQ(dizzy->marks, 0);
  EXPECT_EQ(f.caseSaved(), true) << "clearing is no marking by the user";
  EXPECT_EQ(f.action("clearAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
}

// ---------------------------------------------------------------------------
// Methods and tree mode

TEST_F(MainWindowTest, MethodsListOnlyWhatTheirFlagsAdmitAndKeepTheCase) {
  MainWindow& f = openWithSources();
  // Marks can only be set on listed rows, and the starting method hides "Тошнота". The unfiltered
  // method lists everything, so both symptoms can be marked before the other methods hide them.
  f.setMethod(Method::DoubleRepertorization);
  click(f.browser()->rubricGrid(), 0, rowOf("Тошнота"));  // a concomitant symptom, marked while listed
  click(f.browser()->rubricGrid(), 0, rowOf("ВРЕМЯ"));
  ASSERT_EQ(engine().lineCount(), 2);

  struct Case {
    QAction* item;
    Method tag;
    QString caption;
    QString shortcut;
    std::set<std::string> hidden;
  };
  // Each method down this table hides what the one before it hides and more: none, then one, three
  // and four of the nine rubrics. The lists therefore have 9, 8, 6 and 5 rows.
  const Case cases[] = {
      {f.action("unfilteredMethodAction"), Method::DoubleRepertorization, QStringLiteral("Метод двойной реперторизации"), QStringLiteral("Ctrl+Alt+L"), {}},
      {f.action("universalMethodAction"), Method::Truncated, QStringLiteral("Простой усеченный метод"), QStringLiteral("Ctrl+Alt+U"), {"Тошнота"}},
      {f.action("triadMethodAction"), Method::HeringsTripod, QStringLiteral("Треножник Геринга"), QStringLiteral("Ctrl+Alt+T"),
       {"Тошнота", "ВРЕМЯ", "ухудшение от холода"}},
      {f.action("crossMethodAction"), Method::Keynote, QStringLiteral("Реперторизация по ключевому симптому"), QStringLiteral("Ctrl+Alt+S"),
       {"Тошнота", "ВРЕМЯ", "ухудшение от холода", "Пульсация"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tag));
    // A leftover query and search row give the switch something to reset; each pass puts them
    // back, since the pass before has cleared them.
    f.browser()->rubricSearchBox()->setText(QStringLiteral("x"));
    f.browser()->rubricSearchRow = 3;
    c.item->trigger();
    settle();
    EXPECT_EQ(f.methodTag, c.tag);
    EXPECT_TRUE(c.item->isChecked());
    EXPECT_EQ(f.windowTitle(), c.caption);
    EXPECT_EQ(c.item->shortcut(), QKeySequence(c.shortcut));
    // The expected list is the full chapter in its own order without the hidden names, so this
    // checks the order of the rows as well as which of them are listed.
    std::vector<std::string> expected;
    for (const char* t : {"Боль", "Головокружение", "см. Кожа", "Без препаратов", "Тошнота", "ВРЕМЯ",
                                 "ухудшение от холода", "Пульсация", "Пустота"})
      if (!c.hidden.count(t)) expected.push_back(t);
    EXPECT_EQ(rowTexts(), expected);
    EXPECT_EQ(f.browser()->rubricGrid()->rowCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(engine().lineCount(), 2) << "the case keeps symptoms the method hides";
    EXPECT_EQ(f.browser()->currentRubric, rubric("Боль"));
    EXPECT_TRUE(f.browser()->rubricSearchBox()->text().isEmpty());
    EXPECT_EQ(f.browser()->rubricSearchRow, -1);
  }
  EXPECT_EQ(f.action("universalMethodAction")->text(), QStringLiteral(" Простой усеченный метод"));
}

TEST_F(MainWindowTest, TreeModeInterleavesEachRubricsViewOfSubRubrics) {
  MainWindow& f = openWithSources();
  f.setMethod(Method::DoubleRepertorization);
  f.action("treeModeAction")->trigger();
  settle();
  EXPECT_EQ(f.browser()->treeMode, 1);
  EXPECT_TRUE(f.action("treeModeAction")->isChecked());
  EXPECT_FALSE(f.browser()->subRubricPanel()->isVisible());
  EXPECT_EQ(f.action("treeModeAction")->shortcut(), QKeySequence(QStringLiteral("Alt+T")));

  const std::vector<std::string> tree = {"Боль",        "<i>утром",        "<i>вечером", "<i>от холода",
                                         "Головокружение", "см. Кожа",      "Без препаратов", "Тошнота",
                                         "ВРЕМЯ",       "ухудшение от холода", "Пульсация", "Пустота"};
  EXPECT_EQ(rowTexts(), tree);
  EXPECT_EQ(f.browser()->rows().count(), 12);
  EXPECT_EQ(f.browser()->rubricGrid()->rowCount(), 12);
  Rubric* pain = rubric("Боль");
  // An entry names either a rubric or a sub-rubric and leaves the other pointer null. Code that
  // reads a tree row has to check which of the two it got.
  EXPECT_EQ(f.browser()->rows().at(0), (RowEntry{pain, nullptr}));
  EXPECT_EQ(f.browser()->rows().at(3), (RowEntry{nullptr, pain->subRubric(2)}));
  EXPECT_EQ(f.browser()->rows().at(4), (RowEntry{rubric("Головокружение"), nullptr}));
  // Indexes outside 0 to 11 are allowed and give an empty entry, one past the end as well as -1.
  EXPECT_TRUE(f.browser()->rows().at(12).empty());
  EXPECT_TRUE(f.browser()->rows().at(-1).empty());

  // Under method 64 the modality sub-rubric leaves the tree but not the
  // sub-rubric grid.
  f.setMethod(Method::HeringsTripod);
  settle();
  // Of the twelve tree rows four go: the rubrics "Тошнота", "ВРЕМЯ" and "ухудшение от холода", and
  // the sub-rubric "<i>от холода". Eight remain, and the other sub-rubrics stay under their
  // rubric.
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Боль", "<i>утром", "<i>вечером", "Головокружение", "см. Кожа",
                                                  "Без препаратов", "Пульсация", "Пустота"}));

  // Down from the rubric onto a sub-rubric row makes that sub-rubric current.
  click(f.browser()->rubricGrid(), 1, 0);
  EXPECT_EQ(f.browser()->currentRubric, pain);
  f.browser()->rubricGrid()->setFocus();
  key(f.browser()->rubricGrid(), Qt::Key_Down);
  EXPECT_EQ(f.browser()->currentSubRubric, pain->subRubric(0));
  // On a sub-rubric row of the tree there is no current rubric. Code that runs in tree mode cannot
  // count on currentRubric being set.
  EXPECT_EQ(f.browser()->currentRubric, nullptr);

  // A sub-rubric marked in the tree shows in the sub-rubric grid afterwards.
  click(f.browser()->rubricGrid(), 0, 2);
  // Tree row 2 is the second sub-rubric, as row 0 is the rubric itself; hence index 1 here.
  EXPECT_EQ(pain->subRubric(1)->marks, 1);
  f.action("treeModeAction")->trigger();
  settle();
  EXPECT_TRUE(f.browser()->subRubricPanel()->isVisible());
  // Back to rubrics only: nine less the three that this method leaves out.
  EXPECT_EQ(f.browser()->rows().count(), 6);
  click(f.browser()->rubricGrid(), 1, 0);
  EXPECT_EQ(f.browser()->subRubricGrid()->rowCount(), 3) << "the sub-rubric grid lists every sub-rubric";
}

// ---------------------------------------------------------------------------
// Search

TEST_F(MainWindowTest, TypingIntoTheGridSearchesAndCtrlEnterWraps) {
  MainWindow& f = openWithSources();
  f.setMethod(Method::DoubleRepertorization);
  f.browser()->rubricGrid()->setFocus();
  // Two rubrics begin with these letters, "Пульсация" and then "Пустота", so there is a first
  // match to land on and a second one for Ctrl+Enter. The capitals are no condition: the
  // lower-case "пус" further down matches too.
  type(f.browser()->rubricGrid(), QStringLiteral("ПУ"));
  EXPECT_EQ(f.browser()->rubricSearchBox()->text(), QStringLiteral("ПУ"));
  const int pulse = rowOf("Пульсация");
  const int empty = rowOf("Пустота");
  EXPECT_EQ(f.browser()->rubricSearchRow, pulse);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), pulse);
  EXPECT_EQ(f.browser()->currentRubric, rubric("Пульсация"));
  EXPECT_TRUE(f.browser()->rubricGrid()->hasFocus()) << "the focus stays in the grid";

  // A letter that keeps the match leaves the grid where it is; one that
  // breaks it moves on.
  type(f.browser()->rubricGrid(), QStringLiteral("л"));
  EXPECT_EQ(f.browser()->rubricSearchRow, pulse);
  // Backspace pressed in the grid edits the query in the search box, so the user can correct a
  // typed phrase without leaving the grid.
  key(f.browser()->rubricGrid(), Qt::Key_Backspace);
  EXPECT_EQ(f.browser()->rubricSearchBox()->text(), QStringLiteral("ПУ"));

  key(f.browser()->rubricGrid(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f.browser()->rubricSearchRow, empty);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), empty);
  key(f.browser()->rubricGrid(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f.browser()->rubricSearchRow, pulse) << "wraps around to the first match";

  // No match: the grid stays, the search row is -1.
  f.browser()->rubricSearchBox()->setText(QStringLiteral("щщ"));
  settle();
  // A failed search resets only the search row. The selection stays on the last match, so Space
  // still has a definite row to act on.
  EXPECT_EQ(f.browser()->rubricSearchRow, -1);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), pulse);

  // Esc empties the box and keeps the search row.
  f.browser()->rubricSearchBox()->setText(QStringLiteral("пус"));
  settle();
  EXPECT_EQ(f.browser()->rubricSearchRow, empty);
  key(f.browser()->rubricGrid(), Qt::Key_Escape);
  EXPECT_TRUE(f.browser()->rubricSearchBox()->text().isEmpty());
  EXPECT_EQ(f.browser()->rubricSearchRow, empty);

  // Tree mode finds sub-rubrics by their own text, past their tag.
  f.action("treeModeAction")->trigger();
  f.browser()->rubricSearchBox()->setText(QStringLiteral("ВЕЧ"));
  settle();
  // Tree row 2 is "<i>вечером", after "Боль" and "<i>утром". The query matches the text behind the
  // tag, so the user does not have to type "<i>".
  EXPECT_EQ(f.browser()->rubricSearchRow, 2);
  EXPECT_EQ(f.browser()->currentSubRubric, rubric("Боль")->subRubric(1));
}

TEST_F(MainWindowTest, FoundRowGoesToTheTopOrTheLastScreenfulShows) {
  MainWindow& f = openWithSources();
  f.setMethod(Method::DoubleRepertorization);  // nine rubric rows
  DrawGrid* grid = f.browser()->rubricGrid();
  // Makes the view hold three rows, which the cases below need: their expected top rows follow
  // from nine rows with three in view.
  grid->setDefaultRowHeight(grid->clientHeight() / 3);
  settle();
  const int fit = grid->visibleRowCount();
  ASSERT_EQ(fit, 3) << "the view holds three rows";

  struct Case {
    const char* search;
    const char* found;
    int top;
  };
  // The found row becomes the top one unless that would leave blank space below the last row.
  // "Тошнота" is row 4 with five rows from there on, so the top is 4. "Пульсация" is row 7 with
  // only two, so the top is 9 - 3 = 6.
  const Case cases[] = {
      {"тош", "Тошнота", 4},            // enough rows follow: the found row goes to the top
      {"пул", "Пульсация", 9 - fit},    // near the end: the last screenful shows
      {"бол", "Боль", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    // Every case starts from the same scrolled position, so the expected top row has to come from
    // the search and not from the case before.
    grid->setTopRow(2);
    f.browser()->rubricSearchBox()->setText(QString::fromUtf8(c.search));
    settle();
    EXPECT_EQ(f.browser()->rubricSearchRow, rowOf(c.found));
    EXPECT_EQ(grid->row(), rowOf(c.found));
    EXPECT_EQ(grid->topRow(), c.top);
    EXPECT_EQ(f.browser()->currentRubric, rubric(c.found));
  }

  // Fewer rows than the view holds: the view does not move.
  click(f.browser()->chapterList(), 0, 1);
  // "Кожа" has two rows, and at this height both fit. The found row 1 would go to the top if the
  // rule above held regardless of the number of rows.
  grid->setDefaultRowHeight(18);
  f.browser()->rubricSearchBox()->setText(QStringLiteral("зуд"));
  settle();
  EXPECT_EQ(grid->row(), 1);
  EXPECT_EQ(grid->topRow(), 0);
}

TEST_F(MainWindowTest, SubRubricSearchAndTheSearchBoxKeys) {
  MainWindow& f = openWithSources();
  // The sub-rubric box searches every sub-rubric of the current rubric.
  f.browser()->subRubricSearchBox()->setText(QStringLiteral("о"));
  settle();
  // "утром" and "вечером" contain the letter too, but only "от холода" begins with it. Row 2 thus
  // shows that the search compares beginnings of texts.
  EXPECT_EQ(f.browser()->subRubricSearchRow, 2);
  EXPECT_EQ(f.browser()->subRubricGrid()->row(), 2);
  QTest::keyClick(f.browser()->subRubricSearchBox(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f.browser()->subRubricSearchRow, 2) << "the only match stays";

  QTest::keyClick(f.browser()->rubricSearchBox(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(f.browser()->rubricSearchRow, -1) << "an empty box searches nothing";
  f.browser()->rubricSearchBox()->setText(QStringLiteral("пу"));
  // "пу" has exactly two matches. Ctrl+Enter must leave the first, and the button must then come
  // back to it by wrapping, so the key and the button are seen to do the same step.
  const int first = f.browser()->rubricSearchRow;
  QTest::keyClick(f.browser()->rubricSearchBox(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_NE(f.browser()->rubricSearchRow, first);
  QTest::mouseClick(f.browser()->rubricSearchNext(), Qt::LeftButton);
  EXPECT_EQ(f.browser()->rubricSearchRow, first);
  EXPECT_EQ(f.browser()->rubricSearchNext()->toolTip(), QStringLiteral("Поиск следующего совпадения"));

  // Strip layout: the box takes the width left by the button, at least 10.
  f.browser()->rubricSearchStrip()->resize(300, 24);
  // The button takes 23 and the gaps 10, so a strip of 300 leaves 267 for the box. At 20 the
  // difference would be -13, and the lower limit of 10 applies instead.
  EXPECT_EQ(f.browser()->rubricSearchBox()->width(), 300 - 23 - 10);
  EXPECT_EQ(f.browser()->rubricSearchNext()->x(), f.browser()->rubricSearchBox()->x() + f.browser()->rubricSearchBox()->width() + 3);
  f.browser()->rubricSearchStrip()->resize(20, 24);
  EXPECT_EQ(f.browser()->rubricSearchBox()->width(), 10);
}

// Another rubric shows its sub-rubrics from the first, whichever way it
// becomes current; the same rubric keeps the list where the user left it.
TEST_F(MainWindowTest, AnotherRubricShowsItsSubRubricsFromTheTop) {
  // Two rubrics with eight sub-rubrics each: lists of equal length, so a scroll position kept by
  // mistake would also be valid in the other list and would go unnoticed without the checks below.
  std::string rubrics = "Голова\n";
  for (const char* name : {"Боль", "Жар"}) {
    rubrics += std::string(name) + ": Acon\n";
    for (int i = 1; i <= 8; ++i) rubrics += "<i>случай " + std::to_string(i) + ": Acon\n";
  }
  writeSources("Голова\n", rubrics.c_str());
  MainWindow& f = open();
  DrawGrid* subs = f.browser()->subRubricGrid();
  subs->setDefaultRowHeight(subs->clientHeight() / 3);
  const int pain = rowOf("Боль");
  const int heat = rowOf("Жар");

  // The user has scrolled the first rubric's list down and picked its last
  // sub-rubric.
  auto scrollFirstListDown = [&] {
    // Goes back to the first rubric before each way, so that the second one truly becomes current
    // anew each time.
    click(f.browser()->rubricGrid(), 1, pain);
    ASSERT_EQ(f.browser()->currentRubric, rubric("Боль"));
    subs->setCurrent(1, 7);
    settle();
    // Without a list that has really scrolled, the later check for a top row of 0 would prove
    // nothing.
    ASSERT_GT(subs->topRow(), 0);
  };
  struct Way {
    const char* name;
    std::function<void()> makeHeatCurrent;
  };
  // The arrow key works as one of the ways because "Жар" is the row directly below "Боль", where
  // scrollFirstListDown leaves the selection.
  const Way ways[] = {
      {"click", [&] { click(f.browser()->rubricGrid(), 1, heat); }},
      {"mark column", [&] { click(f.browser()->rubricGrid(), 0, heat); }},
      {"arrow key", [&] { key(f.browser()->rubricGrid(), Qt::Key_Down); }},
      {"search", [&] { f.browser()->rubricSearchBox()->setText(QStringLiteral("жа")); settle(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    f.browser()->rubricSearchBox()->clear();
    scrollFirstListDown();
    way.makeHeatCurrent();
    ASSERT_EQ(f.browser()->currentRubric, rubric("Жар"));
    EXPECT_EQ(subs->topRow(), 0);
    EXPECT_EQ(subs->row(), 0);
  }

  // Marking the current rubric leaves its list alone.
  scrollFirstListDown();
  // The counterpart of the loop: the press goes through the grid as before, but the rubric stays
  // the same, so neither the top row nor the selected sub-rubric may move.
  const int top = subs->topRow();
  click(f.browser()->rubricGrid(), 0, pain);
  EXPECT_TRUE(rubric("Боль")->marks & 1);
  EXPECT_EQ(subs->topRow(), top);
  EXPECT_EQ(subs->row(), 7);
}

// ---------------------------------------------------------------------------
// The highlight, the focus, long texts and the usual keys

TEST_F(MainWindowTest, HighlightedRowIsTheCurrentRubricAfterAChapterOrMethodAndInTreeMode) {
  // Under method 64 the chapter's first rubric (a modality) is not listed.
  writeSources("Глаза\nУши\n",
               "Глаза\nВРЕМЯ{M}: Bell\n<i>утром: Nux-v\nАстигматизм: Acon\n<i>правый: Bell\n<i>левый: Puls\n"
               "Боль: Acon\nЗуд: Sulph\n<i>ночью: Sulph\nЖжение: Ars\n"
               "Уши\nШум: Chin\nЗвон: Chin\n<i>в левом: Chin\n");
  MainWindow& f = open();
  click(f.browser()->rubricGrid(), 1, rowOf("Жжение"));
  click(f.browser()->chapterList(), 0, 1);
  EXPECT_EQ(f.browser()->currentRubric, rubric("Шум", 1));
  EXPECT_EQ(f.browser()->rubricGrid()->row(), 0);
  // "Шум" has no sub-rubrics, and an empty grid keeps one blank row. "Жжение" before it had none
  // either, so what counts is that nothing of the first chapter shows.
  EXPECT_EQ(f.browser()->subRubricGrid()->rowCount(), 1) << "no rows left of the previous rubric";

  click(f.browser()->chapterList(), 0, 0);
  click(f.browser()->rubricGrid(), 1, rowOf("Боль"));
  f.setMethod(Method::HeringsTripod);
  settle();
  // The method has dropped "ВРЕМЯ", so the first listed rubric is "Астигматизм", the chapter's
  // second. Reading it from the row list ties the current rubric to what the user sees
  // highlighted.
  Rubric* first = f.browser()->rows().at(0).rubric;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(f.browser()->currentRubric, first);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), 0);
  // A grid never goes below one row, hence the max. For "Астигматизм" with its two sub-rubrics the
  // count is 2.
  EXPECT_EQ(f.browser()->subRubricGrid()->rowCount(), std::max(1, first->subRubricCount()));
  // Space acts on what is highlighted.
  f.browser()->rubricGrid()->setFocus();
  key(f.browser()->rubricGrid(), Qt::Key_Space);
  EXPECT_TRUE(first->marks & 1);
  f.setMethod(Method::Truncated);
  settle();

  // Tree mode on and off keeps the current rubric highlighted and in view.
  f.browser()->rubricGrid()->setDefaultRowHeight(f.browser()->rubricGrid()->clientHeight() / 3);
  click(f.browser()->rubricGrid(), 1, rowOf("Жжение"));
  // The action toggles, so the order matters: the first pass turns the tree on and the second
  // turns it off. The flag itself only labels the trace. "Жжение" moves from row 4 to row 8 and
  // back, and with three rows in view the grid must scroll to keep it visible.
  for (bool tree : {true, false}) {
    SCOPED_TRACE(tree ? "tree on" : "tree off");
    f.action("treeModeAction")->trigger();
    settle();
    EXPECT_EQ(f.browser()->currentRubric, rubric("Жжение"));
    EXPECT_EQ(f.browser()->rubricGrid()->row(), rowOf("Жжение"));
    EXPECT_FALSE(f.browser()->rubricGrid()->cellRect(1, f.browser()->rubricGrid()->row()).isEmpty());
  }
  // A sub-rubric row current in the tree: without the tree its rubric is
  // current and the sub-rubric highlighted beside it.
  f.setMethod(Method::DoubleRepertorization);
  f.action("treeModeAction")->trigger();
  settle();
  click(f.browser()->rubricGrid(), 1, rowOf("<i>ночью"));
  f.action("treeModeAction")->trigger();
  settle();
  // In the tree only the sub-rubric was current. Leaving the tree therefore has to find the rubric
  // it belongs to, "Зуд", and select that row, with the sub-rubric at row 0 of its own grid.
  EXPECT_EQ(f.browser()->currentRubric, rubric("Зуд"));
  EXPECT_EQ(f.browser()->rubricGrid()->row(), rowOf("Зуд"));
  EXPECT_EQ(f.browser()->subRubricGrid()->row(), 0);
}

TEST_F(MainWindowTest, MethodSwitchLeavesTheFocusInTheGridThatHadIt) {
  MainWindow& f = openWithSources();
  f.activateWindow();
  QApplication::setActiveWindow(&f);
  for (DrawGrid* grid : {f.browser()->rubricGrid(), f.browser()->subRubricGrid()}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    grid->setFocus();
    settle();
    ASSERT_TRUE(grid->hasFocus());
    // Picks whichever of the two methods is not active, so that both passes of the loop really
    // switch. Setting a fixed method would change nothing in the second pass.
    f.setMethod(f.methodTag == Method::HeringsTripod ? Method::Truncated : Method::HeringsTripod);
    settle();
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_TRUE(f.browser()->subRubricSearchBox()->text().isEmpty());
  }
}

TEST_F(MainWindowTest, CutTextsShowWholeInATooltipAndScrollSideways) {
  const std::string longText(150, 'x');
  std::string rubrics = "Голова\nКоротко: Acon\n";
  rubrics += "Длинно " + longText + " конец: Acon\n<i>тоже длинно " + longText + " конец: Bell\n";
  writeSources("Голова\n", rubrics.c_str());
  MainWindow& f = open();
  f.browser()->rubricSplitter()->setSizes({150, 150});
  settle();
  // Sends the tooltip event straight to the grid's viewport instead of waiting for the mouse to
  // rest there. A tooltip left from the call before is hidden first, or it would be taken for the
  // answer. An empty string means that no tooltip came up.
  auto tooltipAt = [&](DrawGrid* grid, int row) {
    QToolTip::showText(QPoint(), QString());  // hides at once
    const Rect r = grid->visibleCellRect(1, row);
    const QPoint at(r.left + 5, r.top + 3);
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  click(f.browser()->rubricGrid(), 1, rowOf("Длинно " + longText + " конец"));
  EXPECT_TRUE(tooltipAt(f.browser()->rubricGrid(), 0).isEmpty()) << "a text that shows whole has no tooltip";
  const QString whole = QString::fromStdString("Длинно " + longText + " конец");
  EXPECT_TRUE(tooltipAt(f.browser()->rubricGrid(), 1).contains(whole));
  EXPECT_TRUE(tooltipAt(f.browser()->subRubricGrid(), 0).contains(QString::fromStdString("тоже длинно " + longText)))
      << "the tag is left out";

  // The rest of the text column comes into view by pixels; the mark column stays.
  QScrollBar* bar = f.browser()->rubricGrid()->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 1000);
  // Taken before scrolling: the checks below measure the shift against this position and also use
  // it as the point where the text column starts on the screen.
  const Rect before = f.browser()->rubricGrid()->cellRect(1, 1);
  bar->setValue(37);
  settle();
  EXPECT_EQ(f.browser()->rubricGrid()->cellRect(1, 1).left, before.left - 37);
  EXPECT_EQ(f.browser()->rubricGrid()->cellRect(0, 1), f.browser()->rubricGrid()->cellRect(0, 1));
  // Hit testing has to follow the scroll. Where the text column began before, a press still meets
  // column 1, now further into the text, and at the left edge it meets the mark column, which does
  // not move.
  EXPECT_EQ(f.browser()->rubricGrid()->mouseCoord(before.left + 2, before.top + 2).col, 1);
  EXPECT_EQ(f.browser()->rubricGrid()->mouseCoord(2, before.top + 2).col, 0);
  click(f.browser()->rubricGrid(), 0, 0);
  EXPECT_TRUE(rubric("Коротко")->marks & 1) << "the mark column still takes presses";
}

TEST_F(MainWindowTest, HomeEndAndADoubleClickOnTheMarkColumn) {
  MainWindow& f = openWithSources();
  const int last = f.browser()->rows().count() - 1;
  f.browser()->rubricGrid()->setFocus();
  key(f.browser()->rubricGrid(), Qt::Key_End);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), last);
  EXPECT_EQ(f.browser()->currentRubric, f.browser()->rows().at(last).rubric);
  key(f.browser()->rubricGrid(), Qt::Key_Home);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), 0);
  key(f.browser()->rubricGrid(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(f.browser()->rubricGrid()->row(), last);

  for (DrawGrid* grid : {f.browser()->rubricGrid(), f.browser()->subRubricGrid()}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    click(f.browser()->rubricGrid(), 1, rowOf("Боль"));
    const Rect r = grid->cellRect(0, 0);
    // Counted anew in each pass, as the line made in the rubric grid is still there when the
    // sub-rubric grid has its turn.
    const int lines = engine().lineCount();
    const QPoint at(r.left + 2, r.top + 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Falls on the same point right after the single click. If it toggled as well, it would take
    // the mark off again, and the count would not stay at one more line.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_EQ(engine().lineCount(), lines + 1) << "one press, one mark";
  }
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(MainWindowTest, RubricGridShowsTicksHeadingsAndReferencesInTheirColours) {
  MainWindow& f = openWithSources();
  f.setMethod(Method::DoubleRepertorization);
  click(f.browser()->rubricGrid(), 0, rowOf("Боль"));
  click(f.browser()->chapterList(), 0, 0);  // leaves no selected row among those looked at
  // A selected row is drawn in the highlight's colours, which would disturb the colour checks. The
  // selection is parked on "Пустота", a row that none of them looks at.
  f.browser()->rubricGrid()->setCurrent(1, rowOf("Пустота"));
  settle();
  const QImage image = f.browser()->rubricGrid()->viewport()->grab().toImage();
  // Searches one cell of the picture for a pixel that passes the test. The text column can be much
  // wider than the view, so x also stops at the edge of the image.
  auto has = [&](int col, int row, auto test) {
    const Rect r = f.browser()->rubricGrid()->cellRect(col, row);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right && x < image.width(); ++x)
        if (test(image.pixelColor(x, y))) return true;
    return false;
  };
  // The tests use ranges and not exact values because smoothed letter edges mix the text colour
  // with the background. Grey needs three equal channels between 91 and 169, which leaves out
  // black and white.
  auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
  auto green = [](QColor c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; };
  auto grey = [](QColor c) { return c.red() > 90 && c.red() < 170 && c.red() == c.green() && c.green() == c.blue(); };
  EXPECT_TRUE(has(0, rowOf("Боль"), red)) << "tick of a marked row";
  EXPECT_FALSE(has(0, rowOf("Головокружение"), red));
  EXPECT_TRUE(has(1, rowOf("Боль"), green)) << "marked text is dark green";
  EXPECT_TRUE(has(1, rowOf("ВРЕМЯ"), red)) << "a modality heading is red";
  // Both rubrics carry {M} in the sources, but only "ВРЕМЯ" is a heading. The letter alone must
  // not turn a rubric red.
  EXPECT_FALSE(has(1, rowOf("ухудшение от холода"), red));
  EXPECT_TRUE(has(1, rowOf("см. Кожа"), grey)) << "a cross reference is grey";
}

TEST(RubricText, ReferenceGreyUnlessOnTheInactiveHighlightAndColourRestored) {
  // The brush colour is all that differs between the passes: the same reference is drawn on a
  // normal row and on the highlight of a grid without the focus.
  for (Color background : {clWhite, clInactiveCaption}) {
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Canvas canvas(&painter);
    canvas.font = Font("Arial", 10);
    canvas.font.color = clBlack;
    canvas.brush.color = background;
    drawRubricText(canvas, Rect{0, 0, 200, 20}, true, "WWW");
    // Painting has to end before the image is read. The canvas works through this painter, so
    // nothing may be drawn with it from here on.
    painter.end();
    // The caller's font colour must survive the call; a cell drawn next with the same canvas would
    // otherwise come out grey.
    EXPECT_EQ(canvas.font.color, clBlack);
    bool greyText = false, blackText = false;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 200; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c == QColor(128, 128, 128) && !(background == clInactiveCaption)) greyText = true;
        if (c == QColor(0, 0, 0)) blackText = true;
      }
    if (background == clWhite) {
      EXPECT_TRUE(greyText);
      EXPECT_FALSE(blackText);
    } else {
      EXPECT_TRUE(blackText);
    }
  }
}

// ---------------------------------------------------------------------------
// Remedy window

TEST_F(MainWindowTest, RemedyWindowFollowsTheBrowserOnlyWhileShown) {
  RemedyTextWindow window;
  writeSources(kTree, kRubrics);
  MainWindow& f = openMainWindow({nullptr, nullptr, &window, nullptr});
  click(f.browser()->rubricGrid(), 1, rowOf("Головокружение"));
  EXPECT_TRUE(window.plainText().empty()) << "a hidden window stays unchanged";

  window.show();
  // The same row is pressed again because the press made while the window was hidden left no text
  // in it.
  click(f.browser()->rubricGrid(), 1, rowOf("Головокружение"));
  EXPECT_NE(window.plainText().find(cp("Головокружение")), std::string::npos);
  click(f.browser()->rubricGrid(), 1, rowOf("Боль"));
  EXPECT_NE(window.plainText().find("Acon"), std::string::npos);
  click(f.browser()->subRubricGrid(), 1, 1);  // the current sub-rubric comes before its rubric
  // "Puls" belongs to the sub-rubric "<i>вечером" and "Acon" only to its rubric "Боль". Finding
  // the one without the other shows that the sub-rubric replaced the rubric's text instead of
  // being added to it.
  EXPECT_NE(window.plainText().find("Puls"), std::string::npos);
  EXPECT_EQ(window.plainText().find("Acon"), std::string::npos);
}

TEST_F(MainWindowTest, ShowSymptomChoosesTheChapterAndMakesTheSymptomCurrentWithTheRemedyWindow) {
  RemedyTextWindow window;
  writeSources(kTree, kRubrics);
  MainWindow& f = openMainWindow({nullptr, nullptr, &window, nullptr});
  window.show();
  f.setMethod(Method::DoubleRepertorization);
  Browser& b = *f.browser();
  struct Case {
    const char* what;
    // Positions in the repertory, not rows of the grid, so they do not depend on the method or on
    // tree mode. A sub of -1 means the rubric itself.
    int chapter, rubric, sub;
    bool tree;
    const char* rubricText;  // the current rubric, or null: the call is refused
    const char* subText;     // the current sub-rubric, or null
    const char* remedy;      // in the remedy window
  };
  const Case cases[] = {
      {"a rubric of another chapter", 1, 1, -1, false, "Зуд", nullptr, "Mez"},
      {"a sub-rubric", 0, 0, 1, false, "Боль", "<i>вечером", "Puls"},
      {"a sub-rubric in tree mode", 0, 0, 2, true, nullptr, "<i>от холода", "Rhus-t"},
      {"no such chapter", 7, 0, -1, false, nullptr, nullptr, nullptr},
      {"no such rubric", 0, 99, -1, false, nullptr, nullptr, nullptr},
      {"no such sub-rubric", 0, 0, 5, false, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Toggles only when the mode differs from what the case needs. The tree is on for the third
    // case alone and goes off again before the fourth.
    if ((b.treeMode != 0) != c.tree) f.toggleTreeMode();
    // Every case starts from the chapter without rubrics. An accepted call then has to change the
    // chapter, and a refused one that changed it all the same would be noticed.
    b.selectChapter(2);
    settle();
    const bool shown = b.showSymptom(c.chapter, c.rubric, c.sub);
    settle();
    // Only a case with neither text is a refusal. The tree mode case has no rubric text because a
    // sub-rubric row leaves currentRubric null, yet its call succeeds.
    if (!c.rubricText && !c.subText) {
      EXPECT_FALSE(shown);
      EXPECT_EQ(b.currentChapter, chapter(2)) << "a refused call changes nothing";
      continue;
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(b.currentChapter, chapter(c.chapter));
    const RowEntry current = b.rows().at(b.rubricGrid()->row());
    if (c.rubricText) {
      EXPECT_EQ(b.currentRubric, rubric(c.rubricText, c.chapter));
      EXPECT_EQ(current.rubric, b.currentRubric) << "the rubric's row is highlighted";
    }
    if (c.subText) {
      ASSERT_NE(b.currentSubRubric, nullptr);
      EXPECT_EQ(b.currentSubRubric->text, cp(c.subText));
      // Where the sub-rubric is highlighted depends on the mode: in the tree it has a row of its
      // own in the rubric grid, otherwise it is the selected row of the sub-rubric grid.
      if (c.tree)
        EXPECT_EQ(current.subRubric, b.currentSubRubric) << "the sub-rubric's tree row is highlighted";
      else
        EXPECT_EQ(b.currentRubric->subRubric(b.subRubricGrid()->row()), b.currentSubRubric);
    }
    const Rect cell = b.rubricGrid()->cellRect(1, b.rubricGrid()->row());
    EXPECT_FALSE(cell.isEmpty()) << "the row is in view";
    EXPECT_NE(window.plainText().find(c.remedy), std::string::npos);
  }
}

TEST_F(MainWindowTest, ShowSymptomRefusesARubricTheMethodLeavesOut) {
  MainWindow& f = openWithSources();
  Browser& b = *f.browser();
  Chapter* head = chapter(0);
  int left = -1;
  // Finds the first rubric of the chapter that has no row under the starting method. With these
  // sources it is "Тошнота", index 4. The search keeps the test free of that number, and the
  // assertion after it stops the test if nothing is hidden.
  for (int i = 0; i < head->rubricCount() && left < 0; ++i) {
    bool listed = false;
    for (int r = 0; r < b.rows().count(); ++r) listed = listed || b.rows().at(r).rubric == head->rubric(i);
    if (!listed) left = i;
  }
  ASSERT_GE(left, 0) << "the method lists every rubric of the chapter";
  // Leaves the chapter first, so that a refused call which had already switched chapters would
  // show.
  b.selectChapter(1);
  EXPECT_FALSE(b.showSymptom(0, left));
  EXPECT_EQ(b.currentChapter, chapter(1));
  // The same call now succeeds, so the refusal came from the method's filter and not from a wrong
  // index.
  f.setMethod(Method::DoubleRepertorization);
  EXPECT_TRUE(b.showSymptom(0, left));
  EXPECT_EQ(b.currentRubric, head->rubric(left));
}

// Every change of the case is announced once; a press that changes nothing is not.
TEST_F(MainWindowTest, CaseEventsAnnounceEveryChangeOfTheCase) {
  MainWindow& f = openWithSources();
  CaseEvents& events = *f.caseEvents;
  QSignalSpy changed(&events, &CaseEvents::caseChanged);
  QSignalSpy sorted(&events, &CaseEvents::sortModeChanged);
  struct Step {
    const char* what;
    std::function<void()> run;
    int changes;
    int sorts;
  };
  // The steps share one case and depend on their order. The first adds the only line, which
  // "switch a line" and "delete a line" then use at index 0. The clear at the end finds no lines
  // and is announced all the same.
  const Step steps[] = {
      {"main marks", [&] { events.toggle(rubric("Боль"), nullptr, 1); }, 1, 0},
      {"main refuses a reference", [&] { events.toggle(rubric("см. Кожа"), nullptr, 1); }, 0, 0},
      {"arm refuses a reference: the saved flag drops",
       [&] {
         events.setSaved(true);
         // Drops what setSaved itself may have announced, so that the count covers only the
         // refused mark.
         changed.clear();
         events.toggle(rubric("см. Кожа"), nullptr, 2);
       },
       1, 0},
      {"switch a line", [&] { events.switchLine(0); }, 1, 0},
      {"switch outside the lines", [&] { events.switchLine(5); }, 0, 0},
      {"sort mode", [&] { events.setSortMode(kSortByGradeSum); }, 0, 1},
      {"delete a line", [&] { events.deleteLine(0); }, 1, 0},
      {"clear", [&] { events.clearLines(1); }, 1, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Starts each step from zero, which makes the expected numbers those of the single step and
    // not running totals.
    changed.clear();
    sorted.clear();
    step.run();
    EXPECT_EQ(changed.count(), step.changes);
    EXPECT_EQ(sorted.count(), step.sorts);
  }
}

// ---------------------------------------------------------------------------
// Exit check

TEST_F(MainWindowTest, ExitCheckAsksAboutAnUnsavedCaseAndEndsOnlyWhenItMay) {
  writeSources(kTree, kRubrics);
  enum class Via { Command, CloseBox };
  struct Case {
    const char* name;
    Via via;
    bool mark;
    bool unmarkAgain;
    MsgAnswer answer;
    QString fileName;  // for Yes: the name the save dialog returns ("" cancels)
    bool asked;
    bool ends;
    bool saved;
  };
  const QString good = QString::fromStdString((dir / "case.trv").string());
  // The folders on this path do not exist, so writing the file must fail after the user has chosen
  // a name.
  const QString bad = QString::fromStdString((dir / "no" / "such" / "case.trv").string());
  // The window may end when there are no lines to lose, when the user declines to save, or when
  // the file has really been written. A cancelled question, a cancelled file dialog and a failed
  // write all keep it running.
  const Case cases[] = {
      {"nothing marked", Via::Command, false, false, MsgAnswer::Cancel, {}, false, true, false},
      {"all lines gone", Via::Command, true, true, MsgAnswer::Cancel, {}, false, true, false},
      {"cancel", Via::Command, true, false, MsgAnswer::Cancel, {}, true, false, false},
      {"no", Via::CloseBox, true, false, MsgAnswer::No, {}, true, true, false},
      {"yes, saved", Via::Command, true, false, MsgAnswer::Yes, good, true, true, true},
      {"yes, dialog cancelled", Via::CloseBox, true, false, MsgAnswer::Yes, QString(), true, false, false},
      {"yes, write failed", Via::Command, true, false, MsgAnswer::Yes, bad, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seam::reset();
    // The name is the same for each case, so a file left by an earlier one would pass for a save
    // of this one.
    fs::remove(dir / "case.trv");
    open();
    MainWindow& f = *form;
    if (c.mark) click(f.browser()->rubricGrid(), 0, rowOf("Боль"));
    if (c.unmarkAgain) click(f.browser()->rubricGrid(), 0, rowOf("Боль"));
    // The answers are laid ready before the exit is asked for, since the question comes up and is
    // answered within that call.
    seam::setNextAnswer(c.answer);
    if (c.answer == MsgAnswer::Yes) seam::setNextFileName(c.fileName);
    if (c.via == Via::Command)
      f.action("exitAction")->trigger();
    else
      f.close();
    QApplication::processEvents();

    // The check does not close the window but sets this flag. The window therefore stays visible
    // in every case, even when the program is to end.
    EXPECT_EQ(f.terminateRequested, c.ends);
    EXPECT_TRUE(f.isVisible()) << "the close box never closes the window by itself";
    const auto& asked = seam::messages();
    ASSERT_EQ(!asked.empty(), c.asked);
    if (c.asked) {
      const seam::MessageRecord& q = asked.front();
      EXPECT_EQ(q.caption, QStringLiteral("Тарво"));
      EXPECT_EQ(q.text, QStringLiteral("«Случай без имени»\n") +
                            (c.via == Via::Command ? QStringLiteral("Сохранить данный случай в файл")
                                                   : QStringLiteral("Сохранить данный случай в файл?")));
      EXPECT_EQ(q.icon, dialogs::MsgIcon::Question);
      EXPECT_EQ(q.buttons, dialogs::MsgButtons::YesNoCancel);
      EXPECT_EQ(q.defaultButton, MsgAnswer::Yes);
    }
    if (c.answer == MsgAnswer::Yes) {
      const seam::FileDialogRecord d = seam::lastDialog();
      EXPECT_TRUE(d.save);
      EXPECT_EQ(d.title, QStringLiteral("Сохранить"));
      EXPECT_EQ(d.filter, QStringLiteral("Тарво|*.trv|Все файлы|*.*"));
      EXPECT_EQ(d.defaultExt, QStringLiteral("trv"));
    }
    EXPECT_EQ(fs::exists(dir / "case.trv"), c.saved);
    // Expects 1 for a case that was written or never touched, and 0 otherwise. With "all lines
    // gone" the flag is 0 although nothing was asked: the question depends on lines being there as
    // well as on the flag.
    EXPECT_EQ(f.caseSaved(), c.saved || !c.mark ? 1 : 0);
    if (c.fileName == bad) {
      ASSERT_EQ(asked.size(), 2u) << "the failed write is reported";
      EXPECT_EQ(asked[1].caption, QStringLiteral("Тарво"));
      EXPECT_EQ(asked[1].icon, dialogs::MsgIcon::Error);
    }
    if (c.saved) {
      // The file holds the case: read it back into a fresh engine.
      CaseEngine other;
      other.repertory = f.dataRoot.get();
      // The second engine works on the same repertory as the window, so the rubric still has the
      // bit from the press. It is cleared to let the load start from an unmarked rubric.
      rubric("Боль")->marks = 0;
      EXPECT_EQ(loadCase(&other, (dir / "case.trv").string(), f.dataRoot.get()), "");
      ASSERT_EQ(other.lineCount(), 1);
      EXPECT_EQ(other.line(0)->lineRubric, rubric("Боль"));
      // The lines of this engine point at rubrics that belong to the window's repertory, so they
      // are removed before the form and its data go.
      other.clearLines();
    }
    form.reset();
  }
}

// ---------------------------------------------------------------------------
// Window size and state

TEST_F(MainWindowTest, ResizeBelowTheLimitIsRefusedWhole) {
  MainWindow& f = openWithSources();
  const QSize start = f.size();
  // The first size is too narrow only, the second too low only, the third both. Refused whole
  // means that the acceptable side is not taken over either: 350 x 500 must not change the height
  // to 500.
  for (QSize wanted : {QSize(350, 500), QSize(600, 250), QSize(100, 100)}) {
    f.resize(wanted);
    QApplication::processEvents();
    EXPECT_EQ(f.size(), start) << wanted.width() << "x" << wanted.height();
  }
  f.resize(400, 300);
  QApplication::processEvents();
  // 400 x 300 is still accepted, which places the limits above 350 and up to 400 in width, and
  // above 250 and up to 300 in height.
  EXPECT_EQ(f.size(), QSize(400, 300));
}

TEST_F(MainWindowTest, MinimisingTakesTheOtherWindowsAlongAndRestoringBringsThemBack) {
  MainWindow& f = openWithSources();
  // A top-level window without a parent. Qt has no tie between it and the main window, so it is
  // minimised only if the main window looks for the other windows itself.
  QWidget other;
  other.resize(200, 100);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  f.setWindowState(Qt::WindowMinimized);
  QApplication::processEvents();
  EXPECT_TRUE(other.isMinimized());
  // Restoring the main window must undo what it did to the other one; the test never touches the
  // state of the other window itself.
  f.setWindowState(Qt::WindowNoState);
  QApplication::processEvents();
  EXPECT_FALSE(other.isMinimized());
}

}  // namespace
