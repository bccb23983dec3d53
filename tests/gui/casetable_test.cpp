// The case table under the browser: its cells and colours, switching lines
// off and deleting them by mouse, key, button and menu, the compact and full
// totals with the three sort modes, the splitter, scrolling together and the
// remedy name under the mouse.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "platform/color.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/CaseTable.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/appvalues.h"

#include "gui_fixture.h"

namespace {

using guitest::cp;

// The engine's texts are in the CP1251 byte encoding, while the literals in this file are compared
// as UTF-8, so engine texts that may hold Cyrillic letters go through here before a comparison.
std::string utf8(const std::string& bytes) { return cp1251::toUtf8(bytes); }

// This fill passes isReddish() itself (255 over 150, 17 and 85 under 100), so a search for red ink
// would also hit the background of a grade 4 cell. That is why red is searched for in the path
// grid and not in the body grid.
const QColor kGrade4(255, 17, 85);

// The limits are loose so that shades blended at the edges of red ink still count: (200, 60, 60)
// passes as well as pure red, while black, white, gray and the yellow fill do not.
bool isReddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }

// Whether any pixel of a rectangle of an image passes a test.
template <typename Test>
bool anyPixel(const QImage& image, const Rect& r, Test test) {
  // Right and bottom are exclusive, as in the cell rectangles. An empty rectangle has no pixels
  // and gives false, so an expectation that nothing is found says something only for a cell that
  // is on screen. The rectangle must lie inside the image.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (test(image.pixel(x, y))) return true;
  return false;
}

// Fixture that opens the main window on a small repertory and keeps a pointer to its case table.
// The tests build a case with setRemedies() and mark(), act on the widgets, and then compare three
// views of the result: the engine's cell texts, the grids' dimensions and the pixels they paint.
class CaseTableTest : public guitest::MainWindowFixture {
 public:  // the tables of actions below reach the fixture
  using MainWindowFixture::click;

  void SetUp() override {
    MainWindowFixture::SetUp();
    // A fatal assertion in the base SetUp() only leaves that function, so the failure has to be
    // asked for here before anything is built on it.
    if (HasFatalFailure()) return;
    // One chapter of four rubrics; the tests give them their remedy lists.
    writeSources("Голова\n", "Голова\nБоль: Acon\nЖар: Acon\nЗуд: Acon\nСыпь: Acon\n");
    openMainWindow();
    // The table is looked up from the form, so the window must be open first. The settle() below
    // comes after it so that the grids are painted once before a test starts.
    table = CaseTable::of(form.get());
    ASSERT_NE(table, nullptr);
    settle();
  }

  // Lets the three grids paint as well (the painting fits their counts to
  // the case).
  void settle() override {
    MainWindowFixture::settle();
    // The pointer is null until SetUp() has found the table; a call before that does the base part
    // alone.
    if (!table) return;
    table->caseRemedyHeads()->repaintNow();
    table->caseGrades()->repaintNow();
    table->caseLines()->repaintNow();
  }

  // Finds the name's index or adds the name, so that the same name in two rubrics gives the same
  // index. The engine's match counts in these tests rest on that: acon in two lines is one remedy
  // found twice.
  int32_t remedy(const std::string& name) {
    const int32_t k = form->dataRoot->remedyNames->indexOf(name);
    return k >= 0 ? k : form->dataRoot->remedyNames->add(name);
  }

  // Replaces the rubric's list, keeping the order given. Call it before mark(): the engine counts
  // when its lines change, so a list altered afterwards does not reach the totals until a line is
  // added, switched or deleted.
  void setRemedies(Rubric* r, std::initializer_list<std::pair<const char*, int>> entries) {
    r->remedies->clearEntries();
    for (const auto& [name, grade] : entries) r->remedies->appendEntry(remedy(name), static_cast<uint8_t>(grade));
  }

  // Marks a rubric under a window's bit, as the windows do.
  void mark(Rubric* r, int32_t bit) {
    // Both halves are needed: the bit on the rubric is what the deletion test later expects to be
    // cleared, and addLine() makes the line in the case. The same rubric under another bit becomes
    // another line, which the scrolling test uses to get ten lines from two rubrics.
    r->marks |= bit;
    engine().addLine(r, nullptr, bit);
    form->repaintCaseTable();
    settle();
  }

  // The case of the worked example: acon 4 and 1, bell 3 and 3, and two remedies
  // found in one line each. Line 0 is the main window's, line 1 the
  // location arm's.
  void twoLineCase() {
    // The totals that follow are acon 2 matches with sum 5, bell 2 with sum 6, calc 1 with sum 1
    // and dulc 1 with sum 2. The lists are filled before the rubrics are marked so that the engine
    // counts them.
    setRemedies(rubric("Боль"), {{"acon", 4}, {"bell", 3}, {"calc", 1}});
    setRemedies(rubric("Жар"), {{"acon", 1}, {"bell", 3}, {"dulc", 2}});
    mark(rubric("Боль"), 1);
    mark(rubric("Жар"), 8);
  }

  // Remedy names of the head grid's columns, from the texts it draws.
  std::vector<std::string> headNames() {
    // Engine column 0 holds the line titles, so grid column c is engine column c + 1; row 0 holds
    // the names. The number of columns comes from the grid, which is brought up to date by
    // painting, so call this after settle().
    std::vector<std::string> names;
    for (int c = 0; c < table->caseRemedyHeads()->colCount(); ++c) names.push_back(utf8(engine().cellText(c + 1, 0)));
    return names;
  }

  // Grabs the viewport and not the whole grid, so that pixel positions agree with the rectangles
  // from cellRect().
  QImage image(DrawGrid* grid) { return grid->viewport()->grab().toImage(); }

  // Fill colour of a cell, away from its text.
  QColor fill(DrawGrid* grid, int col, int row) {
    // The pixel one step in from the top left corner is taken as background. A cell scrolled out
    // of view has an empty rectangle, which is reported here because the colour read would mean
    // nothing.
    const Rect r = grid->cellRect(col, row);
    EXPECT_FALSE(r.isEmpty()) << "cell " << col << "," << row << " not on screen";
    return image(grid).pixelColor(r.left + 1, r.top + 1);
  }

  // Column 0 of the path grid is the mark column; a counted line has red ink there and a
  // switched-off line has none.
  bool hasTick(int row) {
    const Rect r = table->caseLines()->cellRect(0, row);
    return anyPixel(image(table->caseLines()), r, isReddish);
  }

  QColor textColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }

  // Drags by dx pixels, negative to the left, which narrows the path grid. The positions are in
  // the bar's own coordinates.
  void dragSplitter(int dx) {
    QWidget* bar = table->pathSplitter();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
    QTest::mouseMove(bar, QPoint(1 + dx, 10));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(1 + dx, 10));
    settle();
  }

  CaseTable* table = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(CaseTableTest, StartsCompactWithItsLayoutCaseNameAndMenuItem) {
  // Compact mode offers sorting by matches alone, so the other two buttons are disabled and their
  // labels hidden.
  EXPECT_TRUE(table->compact());
  EXPECT_EQ(engine().sortMode(), kSortByMatches);
  EXPECT_FALSE(table->sortByGradeSumButton()->isEnabled());
  EXPECT_FALSE(table->sortByGradientButton()->isEnabled());
  EXPECT_TRUE(table->sortByMatchesButton()->isChecked());
  // isVisibleTo() asks whether the label would show if the table did, so the answer does not
  // depend on the window being on screen.
  EXPECT_FALSE(table->gradeSumLabel()->isVisibleTo(table));
  EXPECT_FALSE(table->gradientSumLabel()->isVisibleTo(table));
  EXPECT_EQ(table->matchCountLabel()->y(), 119);
  EXPECT_EQ(textColor(table->matchCountLabel()), QColor(Qt::red));
  EXPECT_EQ(table->caseToolStrip()->height(), 136);

  // Rows and columns measured in the body grid's font.
  Canvas& canvas = table->caseGrades()->canvas();
  // The canvas measures with whatever font it was given last, so the grid's font is set before the
  // two measurements.
  canvas.font = table->caseGrades()->gridFont();
  const int h = canvas.textHeight("l");
  const int w = canvas.textWidth("999");
  EXPECT_EQ(table->caseRemedyHeads()->rowCount(), 2);
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(1), h);
  // The totals row takes the text height plus one pixel and the names get the rest of the 136
  // pixels. With a text height of 13 the name row would be 136 - 13 - 1 = 122.
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(0), table->caseRemedyHeads()->clientHeight() - h - 1);
  EXPECT_EQ(table->caseRemedyHeads()->clientHeight(), 136);
  EXPECT_EQ(table->caseGrades()->defaultRowHeight(), h);
  EXPECT_EQ(table->caseLines()->defaultRowHeight(), h);
  // The remedy columns: three digits and a gap, so that "218" and "130" of
  // neighbouring columns never touch.
  EXPECT_EQ(table->caseGrades()->defaultColWidth(), w + 4);
  EXPECT_EQ(table->caseRemedyHeads()->defaultColWidth(), w + 4);
  EXPECT_EQ(table->caseLines()->colWidth(1), w);
  // The title column fills what the mark and letter columns leave of the grid's width, less one
  // pixel.
  EXPECT_EQ(table->caseLines()->colWidth(2),
            table->caseLines()->clientWidth() - 1 - table->caseLines()->colWidth(0) - w);
  EXPECT_EQ(table->caseLines()->fixedCols(), 2);
  EXPECT_EQ(table->caseRemedyHeads()->fixedRows(), 0);
  EXPECT_EQ(table->caseGrades()->fixedCols(), 0);
  EXPECT_EQ(table->caseTableFontSize(), 8);

  // The head columns stand above the body columns.
  EXPECT_EQ(table->caseRemedyHeads()->width(), table->caseGrades()->width());
  // The head's position is mapped into the table's coordinates so that it can be compared with the
  // body's.
  EXPECT_EQ(table->caseRemedyHeads()->mapTo(table, QPoint(0, 0)).x(), table->caseGrades()->x());

  EXPECT_EQ(form->caseName(), table->caseName());
  EXPECT_EQ(table->caseName(), toQString(defaultCaseName));

  // "Выделить" (Insert) stands in the edit menu before "Очистить".
  const QList<QAction*> items = form->menu("editMenu")->actions();
  const qsizetype n17 = items.indexOf(table->lineOffAction());
  // indexOf() gives -1 for an action that is not in the menu, and -1 would pass the order check
  // below, so presence is asserted first.
  ASSERT_GE(n17, 0);
  EXPECT_LT(n17, items.indexOf(form->action("clearAction")));
  EXPECT_EQ(table->lineOffAction()->text(), QStringLiteral("Выделить"));
  EXPECT_EQ(table->lineOffAction()->shortcut(), QKeySequence(Qt::Key_Insert));
}

TEST_F(CaseTableTest, EmptyCaseShowsOneWhiteBodyCellAnUntickedRowAndBlankTotals) {
  // The grids keep one row and one column when the case is empty. A row count of 1 therefore does
  // not tell an empty case from one with a single line; ask the engine's lineCount() for that.
  EXPECT_EQ(table->caseGrades()->colCount(), 1);
  EXPECT_EQ(table->caseGrades()->rowCount(), 1);
  EXPECT_EQ(table->caseRemedyHeads()->colCount(), 1);
  EXPECT_EQ(table->caseLines()->rowCount(), 1);
  EXPECT_EQ(engine().cellText(1, 1), " ");
  EXPECT_EQ(fill(table->caseGrades(), 0, 0), QColor(Qt::white));
  const Rect body = table->caseGrades()->cellRect(0, 0);
  EXPECT_FALSE(anyPixel(image(table->caseGrades()), body, [](QRgb p) { return qGray(p) < 128; })) << "no text";
  EXPECT_FALSE(hasTick(0));
  // The head paints its gray name cell and aqua total cell even with no remedy to show.
  EXPECT_EQ(fill(table->caseRemedyHeads(), 0, 0), QColor(128, 128, 128));
  EXPECT_EQ(fill(table->caseRemedyHeads(), 0, 1), QColor(Qt::cyan));
  EXPECT_FALSE(table->lineOffButton()->isChecked());
}

TEST_F(CaseTableTest, CellsShowTheRankedRemediesGradesTicksAndLetters) {
  twoLineCase();
  // Four columns for the four different remedies of both lines together; acon and bell occur in
  // both and get one column each.
  EXPECT_EQ(table->caseRemedyHeads()->colCount(), 4);
  EXPECT_EQ(table->caseGrades()->colCount(), 4);
  EXPECT_EQ(table->caseGrades()->rowCount(), 2);
  EXPECT_EQ(table->caseLines()->rowCount(), 2);
  // Acon and bell both have two matches. Acon comes first although its grade sum is 5 against 6
  // for bell, so in this mode the sum does not settle a tie.
  EXPECT_EQ(headNames(), (std::vector<std::string>{"acon", "bell", "dulc", "calc"}));

  // Grades in rank order, with their colours; an absent remedy is "0" on white.
  const std::vector<std::vector<std::pair<std::string, QColor>>> body = {
      {{"4", kGrade4}, {"3", Qt::cyan}, {"0", Qt::white}, {"1", Qt::yellow}},
      {{"1", Qt::yellow}, {"3", Qt::cyan}, {"2", Qt::green}, {"0", Qt::white}},
  };
  // One image serves all eight cells, which avoids a grab of the viewport for each.
  const QImage shot = image(table->caseGrades());
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("line " + std::to_string(r) + " rank " + std::to_string(c));
      // Engine rows 0 to 3 hold the name and the three totals, so line r of the case is row r + 4.
      EXPECT_EQ(engine().cellText(c + 1, r + 4), body[r][c].first);
      const Rect cell = table->caseGrades()->cellRect(c, r);
      EXPECT_EQ(shot.pixelColor(cell.left + 1, cell.top + 1), body[r][c].second);
      // Dark ink must be told from the fills. The grade 4 fill has a gray value of 109, just above
      // the limit of 100, and blends of it with the digit are kept out by the red test; the black
      // core of the digit passes both.
      EXPECT_TRUE(anyPixel(shot, cell, [](QRgb p) { return qGray(p) < 100 && !isReddish(p); })) << "its digit";
    }

  // Head: names white on gray, the match counts on aqua.
  const QImage head = image(table->caseRemedyHeads());
  const Rect name = table->caseRemedyHeads()->cellRect(0, 0);
  EXPECT_EQ(head.pixelColor(name.left, name.bottom - 1), QColor(128, 128, 128));
  EXPECT_TRUE(anyPixel(head, name, [](QRgb p) { return qGray(p) > 240; })) << "the name in white";
  EXPECT_EQ(fill(table->caseRemedyHeads(), 0, 1), QColor(Qt::cyan));
  EXPECT_EQ(utf8(engine().cellText(1, 1)), "2");

  // Path: both lines counted; the arm's line has its letter in red.
  EXPECT_TRUE(hasTick(0));
  EXPECT_TRUE(hasTick(1));
  const QImage path = image(table->caseLines());
  EXPECT_FALSE(anyPixel(path, table->caseLines()->cellRect(1, 0), isReddish)) << "no letter for the main window";
  EXPECT_TRUE(anyPixel(path, table->caseLines()->cellRect(1, 1), isReddish)) << "the location letter";
  EXPECT_EQ(utf8(engine().cellText(0, 4)), "Голова Боль");

  // The remedy under the mouse in the head; beyond the columns it stays.
  const Rect second = table->caseRemedyHeads()->cellRect(1, 0);
  QTest::mouseMove(table->caseRemedyHeads()->viewport(), QPoint(second.left + 2, second.top + 5));
  EXPECT_EQ(table->remedyNameLabel()->text(), QStringLiteral("bell"));
  // Thirty pixels to the right of the last column there is no remedy, and the label keeps the last
  // name instead of going blank.
  QTest::mouseMove(table->caseRemedyHeads()->viewport(), QPoint(table->caseRemedyHeads()->cellRect(3, 0).right + 30, 5));
  EXPECT_EQ(table->remedyNameLabel()->text(), QStringLiteral("bell"));

  // The selected title: blue with the focus, the inactive caption without.
  const Rect title = table->caseLines()->cellRect(2, 0);
  // A point near the right end of the title cell, clear of the short title, so that the pixel read
  // there is the selection's fill and not text.
  const QPoint away(title.right - 4, title.top + title.height() / 2);
  table->caseLines()->setFocus();
  settle();
  ASSERT_TRUE(table->caseLines()->hasFocus());
  EXPECT_EQ(image(table->caseLines()).pixelColor(away), QColor(Qt::blue));
  EXPECT_EQ(image(table->caseLines()).pixelColor(away.x(), table->caseLines()->cellRect(2, 1).top + 2), QColor(Qt::white));
  form->browser()->rubricSearchBox()->setFocus();
  settle();
  EXPECT_EQ(image(table->caseLines()).pixelColor(away), toQColor(clInactiveCaption));
  EXPECT_TRUE(table->lineOffButton()->isChecked());
}

TEST_F(CaseTableTest, EverySwitchTurnsTheSelectedLineOffAndOnAgain) {
  struct Way {
    const char* name;
    std::function<void(CaseTableTest&)> act;  // on line 1, which is selected
  };
  // Each way is used twice per round, off and then on, so a round ends with both lines counted and
  // the next one starts from the same case.
  const std::vector<Way> ways = {
      {"left click in the mark column", [](CaseTableTest& t) { t.click(t.table->caseLines(), 0, 1, Qt::LeftButton); }},
      {"Space",
       [](CaseTableTest& t) {
         QTest::keyClick(t.table->caseLines(), Qt::Key_Space);
         t.settle();
       }},
      {"lineOffButton",
       [](CaseTableTest& t) {
         QTest::mouseClick(t.table->lineOffButton(), Qt::LeftButton);
         t.settle();
       }},
      {"lineOffAction",
       [](CaseTableTest& t) {
         t.table->lineOffAction()->trigger();
         t.settle();
       }},
      {"Insert",
       [](CaseTableTest& t) {
         QTest::keyClick(t.table->caseLines(), Qt::Key_Insert);
         t.settle();
       }},
  };
  twoLineCase();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // The key presses need the focus in the path grid, and each way except the click acts on the
    // selected line, so both are set before it runs. Column 2 is the title column, the first one
    // that is not fixed.
    table->caseLines()->setFocus();
    ASSERT_TRUE(table->caseLines()->setCurrent(2, 1));
    settle();
    ASSERT_TRUE(table->lineOffButton()->isChecked());

    // The case is set to saved just before the action, so the false read afterwards can come only
    // from the action itself.
    form->caseEvents->setSaved(1);
    way.act(*this);
    EXPECT_EQ(form->caseSaved(), false) << "switching a line off is an edit of the case";
    // Switching off keeps the line in the case; it only leaves the counting.
    ASSERT_EQ(engine().lineCount(), 2);
    EXPECT_TRUE(engine().line(1)->switchedOff);
    EXPECT_TRUE(hasTick(0));
    EXPECT_FALSE(hasTick(1));
    EXPECT_FALSE(table->lineOffButton()->isChecked());
    EXPECT_TRUE(rubric("Жар")->marks & 8) << "a switched-off line stays marked";
    // Dulc was only in the switched-off line; the line still shows the others.
    EXPECT_EQ(headNames(), (std::vector<std::string>{"acon", "bell", "calc"}));
    EXPECT_EQ(table->caseGrades()->colCount(), 3);
    // Row 5 is the switched-off line. Its cells keep the grades and colours, here acon's 1 on
    // yellow, although the match count above no longer includes them.
    EXPECT_EQ(engine().cellText(1, 5), "1");
    EXPECT_EQ(engine().cellText(1, 1), "1") << "acon matches only the counted line";
    EXPECT_EQ(fill(table->caseGrades(), 0, 1), QColor(Qt::yellow));

    form->caseEvents->setSaved(1);
    way.act(*this);
    EXPECT_EQ(form->caseSaved(), false);
    EXPECT_FALSE(engine().line(1)->switchedOff);
    EXPECT_TRUE(hasTick(1));
    EXPECT_TRUE(table->lineOffButton()->isChecked());
    EXPECT_EQ(table->caseGrades()->colCount(), 4);
  }

  // Selecting another line moves the button with it.
  form->caseEvents->setSaved(1);
  // The engine is called directly, past the widgets that mark the case as edited. The saved state
  // must then last through both selections, which shows that moving between lines is not an edit.
  engine().switchLine(0);
  form->repaintCaseTable();
  ASSERT_TRUE(table->caseLines()->setCurrent(2, 0));
  EXPECT_FALSE(table->lineOffButton()->isChecked());
  ASSERT_TRUE(table->caseLines()->setCurrent(2, 1));
  EXPECT_TRUE(table->lineOffButton()->isChecked());
  EXPECT_EQ(form->caseSaved(), true);
}

TEST_F(CaseTableTest, ClicksOutsideTheMarkColumnOrBelowTheLinesChangeNothing) {
  twoLineCase();
  click(table->caseLines(), 1, 0, Qt::LeftButton);
  click(table->caseLines(), 2, 0, Qt::RightButton);
  click(table->caseLines(), 2, 1, Qt::LeftButton);
  // Eight pixels below the last row, still in the mark column and with the right button, which on
  // a line would delete it.
  const Rect last = table->caseLines()->cellRect(0, 1);
  QTest::mouseClick(table->caseLines()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(last.left + 2, last.bottom + 8));
  settle();
  ASSERT_EQ(engine().lineCount(), 2);
  EXPECT_FALSE(engine().line(0)->switchedOff);
  EXPECT_FALSE(engine().line(1)->switchedOff);

  // Without any line the buttons and keys do nothing, and the switch stays up.
  engine().deleteLine(1);
  engine().deleteLine(0);
  form->repaintCaseTable();
  settle();
  // A checkable button flips when it is clicked, so with no line selected the table has to put it
  // back to unchecked.
  QTest::mouseClick(table->lineOffButton(), Qt::LeftButton);
  EXPECT_FALSE(table->lineOffButton()->isChecked());
  QTest::mouseClick(table->deleteLineButton(), Qt::LeftButton);
  QTest::keyClick(table->caseLines(), Qt::Key_Delete);
  table->lineOffAction()->trigger();
  EXPECT_EQ(engine().lineCount(), 0);
}

TEST_F(CaseTableTest, EveryDeletionRemovesTheLineAndUnmarksItsSymptom) {
  struct Way {
    const char* name;
    std::function<void(CaseTableTest&)> act;  // on line 0, which is selected
  };
  const std::vector<Way> ways = {
      {"right click in the mark column",
       [](CaseTableTest& t) { t.click(t.table->caseLines(), 0, 0, Qt::RightButton); }},
      {"Delete",
       [](CaseTableTest& t) {
         QTest::keyClick(t.table->caseLines(), Qt::Key_Delete);
         t.settle();
       }},
      {"deleteLineButton",
       [](CaseTableTest& t) {
         QTest::mouseClick(t.table->deleteLineButton(), Qt::LeftButton);
         t.settle();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    twoLineCase();
    ASSERT_TRUE(table->caseLines()->setCurrent(2, 0));
    table->caseLines()->setFocus();
    settle();

    form->caseEvents->setSaved(1);
    way.act(*this);
    EXPECT_EQ(form->caseSaved(), false) << "a deleted line is an edit of the case";
    ASSERT_EQ(engine().lineCount(), 1);
    EXPECT_EQ(utf8(engine().line(0)->title), "Голова Жар");
    // The line's own bit is cleared on its rubric, while the other rubric keeps its 8.
    EXPECT_EQ(rubric("Боль")->marks & 1, 0) << "unmarked in the browser";
    EXPECT_EQ(rubric("Жар")->marks, 8);
    EXPECT_EQ(table->caseLines()->rowCount(), 1);
    EXPECT_EQ(table->caseGrades()->rowCount(), 1);
    // One match each now, from the remaining line: bell 3, dulc 2, acon 1.
    EXPECT_EQ(headNames(), (std::vector<std::string>{"bell", "dulc", "acon"}));

    // Removes the remaining line so that the next round's twoLineCase() again starts from no lines
    // and gives exactly two.
    engine().deleteLine(0);
    form->repaintCaseTable();
    settle();
  }
}

TEST_F(CaseTableTest, CompactAndFullTotalsAndTheThreeSortModes) {
  twoLineCase();
  Canvas& canvas = table->caseGrades()->canvas();
  canvas.font = table->caseGrades()->gridFont();
  const int h = canvas.textHeight("l");

  QTest::mouseClick(table->totalsButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(table->compact());
  EXPECT_TRUE(table->sortByGradeSumButton()->isEnabled());
  EXPECT_TRUE(table->sortByGradientButton()->isEnabled());
  EXPECT_TRUE(table->gradeSumLabel()->isVisible());
  EXPECT_TRUE(table->gradientSumLabel()->isVisible());
  EXPECT_EQ(table->matchCountLabel()->y(), 80);
  EXPECT_EQ(table->caseRemedyHeads()->rowCount(), 4);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(table->caseRemedyHeads()->rowHeight(r), h);
  // Three totals rows now each cost the text height and one pixel. With a text height of 13 the
  // name row shrinks to 136 - 39 - 3 = 94.
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(0), table->caseRemedyHeads()->clientHeight() - 3 * h - 3);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(fill(table->caseRemedyHeads(), 0, r), QColor(Qt::cyan));

  // One click and what it must lead to: the control clicked, the sort mode, the order of the
  // names, the label that turns red and the button that stays down. Labels and buttons are both
  // accepted as controls.
  struct Mode {
    QObject* control;
    SortMode mode;
    std::vector<std::string> names;
    QLabel* label;
    QToolButton* button;
  };
  // Neighbouring entries ask for different modes, and the first differs from the starting mode, so
  // no entry can pass with a click that did nothing. By grade sum the order is bell 6, acon 5,
  // dulc 2, calc 1; by gradient sum calc moves ahead of dulc.
  const std::vector<Mode> modes = {
      {table->gradientSumLabel(), kSortByGradientSum, {"bell", "acon", "calc", "dulc"}, table->gradientSumLabel(), table->sortByGradientButton()},
      {table->sortByGradeSumButton(), kSortByGradeSum, {"bell", "acon", "dulc", "calc"}, table->gradeSumLabel(), table->sortByGradeSumButton()},
      {table->matchCountLabel(), kSortByMatches, {"acon", "bell", "dulc", "calc"}, table->matchCountLabel(), table->sortByMatchesButton()},
      {table->sortByGradientButton(), kSortByGradientSum, {"bell", "acon", "calc", "dulc"}, table->gradientSumLabel(), table->sortByGradientButton()},
      {table->gradeSumLabel(), kSortByGradeSum, {"bell", "acon", "dulc", "calc"}, table->gradeSumLabel(), table->sortByGradeSumButton()},
      {table->sortByMatchesButton(), kSortByMatches, {"acon", "bell", "dulc", "calc"}, table->matchCountLabel(), table->sortByMatchesButton()},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.control->objectName().toStdString());
    // The list holds labels and tool buttons and nothing else, so whatever is not a label can be
    // cast to a button without a check.
    if (auto* label = qobject_cast<QLabel*>(m.control))
      QTest::mouseClick(label, Qt::LeftButton);
    else
      QTest::mouseClick(static_cast<QToolButton*>(m.control), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine().sortMode(), m.mode);
    EXPECT_EQ(headNames(), m.names);
    // Exactly one label is red and one button down, whichever of the two was clicked.
    for (QLabel* l : {table->matchCountLabel(), table->gradeSumLabel(), table->gradientSumLabel()})
      EXPECT_EQ(textColor(l), l == m.label ? QColor(Qt::red) : QColor(Qt::black)) << l->objectName().toStdString();
    for (QToolButton* b : {table->sortByMatchesButton(), table->sortByGradeSumButton(), table->sortByGradientButton()})
      EXPECT_EQ(b->isChecked(), b == m.button) << b->objectName().toStdString();
  }
  // The full totals of the top remedy: matches, sum, gradient sum (bell in mode 2).
  QTest::mouseClick(table->gradientSumLabel(), Qt::LeftButton);
  EXPECT_EQ(engine().cellText(1, 1), "2");
  EXPECT_EQ(engine().cellText(1, 2), "6");
  EXPECT_EQ(engine().cellText(1, 3), "8");

  // Back to compact: sorted by matches, the other modes out of reach.
  QTest::mouseClick(table->totalsButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(table->compact());
  EXPECT_EQ(engine().sortMode(), kSortByMatches);
  EXPECT_EQ(headNames(), (std::vector<std::string>{"acon", "bell", "dulc", "calc"}));
  EXPECT_FALSE(table->sortByGradeSumButton()->isEnabled());
  EXPECT_FALSE(table->sortByGradientButton()->isEnabled());
  EXPECT_FALSE(table->gradeSumLabel()->isVisible());
  EXPECT_FALSE(table->gradientSumLabel()->isVisible());
  EXPECT_EQ(table->matchCountLabel()->y(), 119);
  EXPECT_EQ(textColor(table->matchCountLabel()), QColor(Qt::red));
  EXPECT_EQ(table->caseRemedyHeads()->rowCount(), 2);
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(0), table->caseRemedyHeads()->clientHeight() - h - 1);
}

TEST_F(CaseTableTest, SplitterRefusesAPathGridNarrowerThan250Pixels) {
  const int start = table->caseLines()->width();
  // The drags below aim at widths of 200 and 250 and must go left, so the starting width has to be
  // well above them.
  ASSERT_GE(start, 280);
  // The target width is start - (start - 200) = 200, under the limit, and the grid keeps its old
  // width instead of stopping at 250.
  dragSplitter(-(start - 200));
  EXPECT_EQ(table->caseLines()->width(), start) << "refused, not clamped";
  // Exactly 250 is still allowed; the one pixel less that follows is refused.
  dragSplitter(-(start - 250));
  EXPECT_EQ(table->caseLines()->width(), 250);
  dragSplitter(-1);
  EXPECT_EQ(table->caseLines()->width(), 250);
  dragSplitter(60);
  EXPECT_EQ(table->caseLines()->width(), 310);

  // The head follows the body, and the title column the path grid's width.
  EXPECT_EQ(table->caseRemedyHeads()->width(), table->caseGrades()->width());
  EXPECT_EQ(table->caseRemedyHeads()->mapTo(table, QPoint(0, 0)).x(), table->caseGrades()->x());
  // The title column is worked out again from the new width of 310 by the same rule as at the
  // start.
  EXPECT_EQ(table->caseLines()->colWidth(2), 310 - 1 - table->caseLines()->colWidth(0) - table->caseLines()->colWidth(1));
}

TEST_F(CaseTableTest, GridsScrollTogetherAndTheHeadNamesTheRemedyUnderTheMouse) {
  // Forty remedies and ten lines: more than the body shows either way.
  Rubric* wide = rubric("Боль");
  wide->remedies->clearEntries();
  // Names run from Rem10 to Rem49, and the grades go round 1, 2, 3, 4 with 1 + i % 4.
  for (int i = 0; i < 40; ++i) wide->remedies->appendEntry(remedy("Rem" + std::to_string(10 + i)), 1 + i % 4);
  for (int32_t bit : {1, 2, 4, 8, 16}) mark(wide, bit);
  setRemedies(rubric("Жар"), {{"Rem10", 2}});
  for (int32_t bit : {1, 2, 4, 8, 16}) mark(rubric("Жар"), bit);
  ASSERT_EQ(table->caseGrades()->colCount(), 40);
  // If all columns or rows fitted on screen, there would be nothing to scroll and the checks below
  // would prove nothing.
  ASSERT_LT(table->caseGrades()->visibleColCount(), 40);
  ASSERT_LT(table->caseGrades()->visibleRowCount(), 10);

  // The body shares its columns with the head and its rows with the path grid, and scrolling
  // either side moves the other. There is no settle() in between: the partner must follow within
  // the call.
  table->caseGrades()->setLeftCol(5);
  EXPECT_EQ(table->caseRemedyHeads()->leftCol(), 5);
  table->caseGrades()->setTopRow(3);
  EXPECT_EQ(table->caseLines()->topRow(), 3);
  table->caseLines()->setTopRow(1);
  EXPECT_EQ(table->caseGrades()->topRow(), 1);
  table->caseRemedyHeads()->setLeftCol(2);
  EXPECT_EQ(table->caseGrades()->leftCol(), 2);

  // The name of the remedy under the mouse, in bold.
  table->caseGrades()->setLeftCol(0);
  settle();
  const Rect third = table->caseRemedyHeads()->cellRect(2, 0);
  QTest::mouseMove(table->caseRemedyHeads()->viewport(), QPoint(third.left + 2, third.top + 5));
  EXPECT_EQ(table->remedyNameLabel()->text(), toQString(engine().cellText(3, 0)));
  EXPECT_FALSE(table->remedyNameLabel()->text().isEmpty());
  EXPECT_TRUE(table->remedyNameLabel()->font().bold());

  // At the far end the head still stands above the body, and the body
  // beside the path grid, although only the body has a vertical scroll bar
  // and the path grid always has a horizontal one.
  EXPECT_EQ(table->caseRemedyHeads()->clientWidth(), table->caseGrades()->clientWidth());
  EXPECT_EQ(table->caseLines()->clientHeight(), table->caseGrades()->clientHeight());
  // Different column widths leave different remainders at the right edge, where a last column
  // could be cut off. For each width the last one must show whole.
  for (int w = 16; w <= 40; w += 3) {
    SCOPED_TRACE("column width " + std::to_string(w));
    table->caseGrades()->setDefaultColWidth(w);
    table->caseRemedyHeads()->setDefaultColWidth(w);
    // Asks for one past the last column, 39, so the grid goes as far right as it can.
    table->caseGrades()->setLeftCol(40);
    settle();
    const Rect last = table->caseGrades()->cellRect(39, table->caseGrades()->topRow());
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.right, table->caseGrades()->clientWidth());
    EXPECT_EQ(table->caseRemedyHeads()->leftCol(), table->caseGrades()->leftCol());
  }
  table->caseLines()->setFocus();
  QTest::keyClick(table->caseLines(), Qt::Key_End, Qt::ControlModifier);
  settle();
  EXPECT_EQ(table->caseLines()->row(), 9);
  EXPECT_GT(table->caseLines()->topRow(), 0);
  EXPECT_EQ(table->caseGrades()->topRow(), table->caseLines()->topRow());

  // With few remedies only the path grid has a horizontal scroll bar; the
  // rows still line up at the bottom.
  wide->remedies->clearEntries();
  wide->remedies->appendEntry(remedy("Rem10"), 1);
  engine().switchLine(0);  // the engine recounts on a change of its lines
  engine().switchLine(0);
  form->repaintCaseTable();
  settle();
  ASSERT_EQ(table->caseGrades()->colCount(), 1);
  EXPECT_EQ(table->caseLines()->clientHeight(), table->caseGrades()->clientHeight());
  // Going to the top first makes the jump to the end scroll anew under the changed scroll bars.
  QTest::keyClick(table->caseLines(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(table->caseLines(), Qt::Key_End, Qt::ControlModifier);
  settle();
  EXPECT_EQ(table->caseGrades()->topRow(), table->caseLines()->topRow());
}

// The user sizes the head's columns and rows by their borders; a body column
// follows its head column, so each grade stays under its remedy's name.
TEST_F(CaseTableTest, HeadBordersAreDraggedAndTheBodyColumnFollows) {
  twoLineCase();
  DrawGrid* head = table->caseRemedyHeads();
  DrawGrid* body = table->caseGrades();
  // The pointer is moved to the border before the press, as a real mouse would be, and the release
  // comes at the same point as the last move.
  auto drag = [&](QPoint from, QPoint by) {
    QTest::mouseMove(head->viewport(), from);
    QTest::mousePress(head->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(head->viewport(), from + by);
    QTest::mouseRelease(head->viewport(), Qt::LeftButton, Qt::NoModifier, from + by);
    settle();
  };
  const int width = head->colWidth(0);
  const Rect first = head->cellRect(0, 0);
  // The right edge of column 0 is the border itself, and dragging it by 25 pixels widens the
  // column by as much.
  drag(QPoint(first.right, first.top + 10), QPoint(25, 0));
  EXPECT_EQ(head->colWidth(0), width + 25);
  EXPECT_EQ(body->colWidth(0), width + 25);
  EXPECT_EQ(head->colWidth(1), width) << "the other columns keep their widths";
  // The left edges are compared because a widened column shifts those after it; equal edges mean
  // that the grades stand under their names.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(head->cellRect(c, 1).left, body->cellRect(c, 0).left) << "column " << c;

  const int names = head->rowHeight(0);
  // The lower border of the name row is dragged up by 10 pixels, which must change that height and
  // no column width.
  drag(QPoint(first.left + 5, head->cellRect(0, 0).bottom), QPoint(0, -10));
  EXPECT_EQ(head->rowHeight(0), names - 10);
  EXPECT_EQ(body->colWidth(0), width + 25) << "a row drag leaves the columns";
}

TEST_F(CaseTableTest, FontSizeSetsTheThreeGridsAndTheirRowsAndColumns) {
  twoLineCase();
  table->setCaseTableFontSize(12);
  settle();
  EXPECT_EQ(table->caseTableFontSize(), 12);
  for (DrawGrid* g : {table->caseRemedyHeads(), table->caseGrades(), table->caseLines()}) EXPECT_EQ(g->gridFont().size, 12);
  Canvas& canvas = table->caseGrades()->canvas();
  canvas.font = table->caseGrades()->gridFont();
  const int h = canvas.textHeight("l");
  const int w = canvas.textWidth("999");
  // Guards the comparisons below: a height of 12 or less would mean that the canvas did not
  // measure with the enlarged font.
  EXPECT_GT(h, 12);
  EXPECT_EQ(table->caseGrades()->defaultRowHeight(), h);
  EXPECT_EQ(table->caseLines()->defaultRowHeight(), h);
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(1), h);
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(0), 136 - h - 1);
  EXPECT_EQ(table->caseGrades()->defaultColWidth(), w + 4);
  EXPECT_EQ(table->caseLines()->colWidth(1), w);

  // The compact toggle keeps the size.
  QTest::mouseClick(table->totalsButton(), Qt::LeftButton);
  EXPECT_EQ(table->caseTableFontSize(), 12);
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(3), h);
  EXPECT_EQ(table->caseRemedyHeads()->rowHeight(0), 136 - 3 * h - 3);
}

}  // namespace

// A line title cut at the grid's edge shows whole in a tooltip, its tags
// left out; a title that shows whole leaves the grid's own hint.
TEST_F(CaseTableTest, CutLineTitlesShowWholeInATooltip) {
  const std::string longText(150, 'x');
  Rubric* itch = rubric("Зуд");
  // The title has to be wider than its column, hence the 150 letters, and it holds a tag that the
  // tooltip must drop. The text is set before mark() makes the line.
  itch->text = cp(("Зуд " + longText + " <B>конец").c_str());
  setRemedies(rubric("Боль"), {{"acon", 2}});
  setRemedies(itch, {{"acon", 3}});
  mark(rubric("Боль"), 1);
  mark(itch, 1);
  ASSERT_EQ(engine().lineCount(), 2);
  auto tooltipAt = [&](int row) {
    // A tip left from an earlier call would otherwise be read as the answer to this one.
    QToolTip::showText(QPoint(), QString());  // hides at once
    // The visible part of the cell is used, so that the pointer lies inside the viewport even when
    // the cell runs past its edge.
    const Rect r = table->caseLines()->visibleCellRect(2, row);
    const QPoint at(r.left + 5, r.top + 3);
    QHelpEvent help(QEvent::ToolTip, at, table->caseLines()->viewport()->mapToGlobal(at));
    // The help event is sent directly, without waiting for the mouse to rest, and is handled
    // before sendEvent() returns.
    QApplication::sendEvent(table->caseLines()->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // Both lines carry the same bit, so the test looks up which row holds the long title instead of
  // relying on the order of adding.
  const int itchRow = utf8(engine().cellText(0, 4)).find("Зуд") != std::string::npos ? 0 : 1;
  const QString shortTip = tooltipAt(1 - itchRow);
  EXPECT_FALSE(shortTip.contains(QStringLiteral("Боль"))) << shortTip.toStdString();
  EXPECT_EQ(shortTip, QStringLiteral("Для удаления симптома из списка нажмите правую кнопку мыши"));
  const QString longTip = tooltipAt(itchRow);
  EXPECT_TRUE(longTip.contains(QString::fromStdString(longText + " конец"))) << longTip.toStdString();
  EXPECT_FALSE(longTip.contains(QStringLiteral("<B>")));
}

// The tool buttons show their picture files.
TEST_F(CaseTableTest, ButtonsShowTheirPictureFiles) {
  const std::pair<QToolButton*, const char*> pictures[] = {
      {table->lineOffButton(), "case-counted"},
      {table->deleteLineButton(), "case-delete"},
      {table->totalsButton(), "case-totals"},
      {table->sortByMatchesButton(), "case-sort-matches"},
      {table->sortByGradeSumButton(), "case-sort-grade-sum"},
      {table->sortByGradientButton(), "case-sort-gradient"},
  };
  for (auto [button, picture] : pictures) {
    const QIcon expected = icons::named(QString::fromLatin1(picture));
    // If the picture were missing, two empty images could compare equal and the check below would
    // pass, so the expected icon is asserted first.
    ASSERT_FALSE(expected.isNull()) << picture;
    // QIcon has no comparison of its own, so both icons are rendered at 16 by 16 and their pixels
    // compared.
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage()) << picture;
  }
}
