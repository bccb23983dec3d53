// The toolkit layer on the offscreen platform: grid geometry, scrolling,
// keyboard and mouse, painting, the canvas, colours, the text bridge and the
// dialog seam.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/helpviewer.h"
#include "platform/keys.h"
#include "platform/progressbar.h"
#include "platform/qtext.h"

namespace {

// A grid laid out like the rubric grids: a 16-pixel fixed mark column, a text
// column, 18-pixel rows, vertical lines only, in a 300 × 200 view.
struct GridLayout {
  // Goes into SCOPED_TRACE, so a failure inside the loop says which layout it came from.
  const char* name;
  int fixedRows;
  GridOptions options;
  int rowPitch;     // row height + horizontal line
  int fixedHeight;  // height of the fixed rows with their lines
};

// There is no horizontal line option here, so the row pitch stays at the bare 18 pixels.
// goRowSelect makes the whole row the selection, which also changes what Home, End and Right do.
constexpr GridOptions kRubricOptions = goFixedVertLine | goVertLine | goRowSelect | goThumbTracking;
// Horizontal lines add a pixel to each row, 18 + 1 = 19, in the fixed rows as well. Without
// goRowSelect a single cell is current, and without goThumbTracking the view waits for the thumb's
// release.
constexpr GridOptions kResultOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;

// The shared starting point whose numbers the tests build on. The columns start at x = 0, 17 and
// 118, since a one-pixel line follows each width of 16, 100 and 80, so x = 199 and beyond lies
// outside the last column. Changing a size here shifts the expected values in nearly all grid
// tests.
std::unique_ptr<DrawGrid> makeGrid(int fixedRows, GridOptions options, int rows = 50) {
  auto grid = std::make_unique<DrawGrid>();
  // With neither a frame nor scroll bars the client area is exactly the 300 × 200 given to resize,
  // which the row counts rely on.
  grid->setFrameShape(QFrame::NoFrame);
  grid->setScrollBars(ScrollBars::None);
  grid->setColCount(3);
  grid->setRowCount(rows);
  grid->setFixedCols(1);
  grid->setFixedRows(fixedRows);
  grid->setOptions(options);
  grid->setDefaultRowHeight(18);
  grid->setColWidth(0, 16);
  grid->setColWidth(1, 100);
  grid->setColWidth(2, 80);
  grid->resize(300, 200);
  grid->show();
  // This has to be EXPECT and not ASSERT: a fatal assertion returns without a value, which does
  // not compile in a function that returns a pointer.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  return grid;
}

// Keyboard tests call this before sending keys, because a widget gets the focus only while its
// window is active.
void activate(QWidget* w) {
  w->activateWindow();
  // A fatal failure here leaves only this helper; the calling test carries on, so later failures
  // in it may just be a result of this one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->setFocus();
  // Delivers the pending focus events now, so that they do not reach handlers a test installs
  // afterwards.
  QApplication::processEvents();
}

}  // namespace

// ---- Geometry ----

TEST(DrawGridGeometry, CellRectAndCellUnderPointAgreeWithFixedColumnAndScrolledRows) {
  const GridLayout layouts[] = {
      {"rubric grid", 0, kRubricOptions, 18, 0},
      {"result grid", 1, kResultOptions, 19, 19},
  };
  // The second layout adds a fixed row and horizontal lines, so the same checks run with an offset
  // at the top and a larger pitch.
  for (const GridLayout& l : layouts) {
    SCOPED_TRACE(l.name);
    auto grid = makeGrid(l.fixedRows, l.options);
    ASSERT_EQ(grid->clientWidth(), 300);
    ASSERT_EQ(grid->clientHeight(), 200);
    // Row 20 is below the last possible top row in both layouts, so it is taken unclamped. Row 22
    // then starts at 2 × 18 = 36 in the first layout and at 19 + 2 × 19 = 57 in the second; its
    // line is not part of the rectangle, which stays 18 high.
    grid->setTopRow(20);
    ASSERT_EQ(grid->topRow(), 20);

    // Column 0 at 0, column 1 after its one-pixel line, rows from the top row on.
    EXPECT_EQ(grid->cellRect(1, 22), (Rect{17, l.fixedHeight + 2 * l.rowPitch, 117, l.fixedHeight + 2 * l.rowPitch + 18}));
    EXPECT_EQ(grid->cellRect(0, 20), (Rect{0, l.fixedHeight, 16, l.fixedHeight + 18}));
    // Column 2 starts after 16 + 1 + 100 + 1 = 118 pixels.
    EXPECT_EQ(grid->cellRect(2, 21).left, 118);
    // Scrolled out above, beyond the view below, outside the grid: no rectangle.
    EXPECT_TRUE(grid->cellRect(1, 19).isEmpty());
    EXPECT_TRUE(grid->cellRect(1, 40).isEmpty());
    EXPECT_TRUE(grid->cellRect(3, 20).isEmpty());
    EXPECT_TRUE(grid->cellRect(-1, 20).isEmpty());
    // A fixed row keeps its place at the top although the view is scrolled to row 20.
    if (l.fixedRows > 0) {
      EXPECT_EQ(grid->cellRect(1, 0), (Rect{17, 0, 117, 18}));
    }

    // Every cell on screen maps back from its corners and from its grid lines.
    int seen = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
      for (int col = 0; col < grid->colCount(); ++col) {
        // Rows scrolled away give an empty rectangle and are skipped, so the loop needs no
        // knowledge of which rows are visible.
        const Rect r = grid->cellRect(col, row);
        if (r.isEmpty()) continue;
        ++seen;
        const GridCoord cell{col, row};
        EXPECT_EQ(grid->mouseCoord(r.left, r.top), cell);
        EXPECT_EQ(grid->mouseCoord(r.right - 1, r.bottom - 1), cell);
        // The right edge is exclusive, so r.right is the pixel of the line itself. Both layouts
        // draw vertical lines in the fixed and the ordinary columns, so this holds for column 0
        // too.
        EXPECT_EQ(grid->mouseCoord(r.right, r.bottom - 1).col, col) << "vertical line belongs to the cell before";
      }
    // Guards against a loop that skipped everything. The row cut off at the bottom must count: the
    // second layout shows 1 fixed and 9 whole rows, which alone give 30 cells, and the partial row
    // brings them to 33.
    EXPECT_GT(seen, 3 * 10);

    // Beyond the last column, below the last row, left of or above the view: -1 in that axis.
    int col = 0, row = 0;
    // The two axes are resolved separately: x = 250 is past the last column, yet y is 5 pixels
    // into the top row, so the row is still reported.
    grid->mouseToCell(250, 5 + l.fixedHeight, col, row);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, 20);
    grid->mouseToCell(-1, -1, col, row);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
    // The old top row 20 no longer exists, so the view returns to the first row that is not fixed.
    // Eight rows end at 144 or 152 pixels, well above y = 199.
    grid->setRowCount(8);  // fewer rows than the view holds
    EXPECT_EQ(grid->topRow(), l.fixedRows);
    EXPECT_EQ(grid->mouseCoord(20, 199).row, -1);
  }
}

TEST(DrawGridGeometry, VisibleRowCountAndTheLastTopRow) {
  struct Case {
    const char* name;
    int fixedRows;
    GridOptions options;
    int rows;
    int top;
    int visible;  // rows wholly inside the 200-pixel view from the top row
    int maxTop;   // setTopRow(large) ends here
  };
  // The visible count is the space below the fixed rows divided by the pitch, rounded down, and
  // the last top row is the row count less that. So 200 / 18 gives 11 and 50 - 11 = 39; with a
  // header row (200 - 19) / 19 gives 9 and 50 - 9 = 41. With nothing but a fixed row the top row
  // equals the row count and no row is visible.
  const Case cases[] = {
      {"18-pixel rows, no lines", 0, kRubricOptions, 50, 0, 11, 39},
      {"19-pixel pitch", 0, kResultOptions, 50, 0, 10, 40},
      {"fixed header row", 1, kResultOptions, 50, 1, 9, 41},
      {"fewer rows than room", 0, kRubricOptions, 4, 0, 4, 0},
      {"fixed row only", 1, kResultOptions, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = makeGrid(c.fixedRows, c.options, c.rows);
    EXPECT_EQ(grid->topRow(), c.top);
    EXPECT_EQ(grid->visibleRowCount(), c.visible);
    // Far past the end on purpose: the grid must clamp the value instead of refusing it or leaving
    // empty space below the last row.
    grid->setTopRow(100000);
    EXPECT_EQ(grid->topRow(), c.maxTop);
    // Holds only for grids that can scroll; where all rows fit, the top row has not moved and the
    // count was checked above.
    if (c.rows > c.visible + c.fixedRows) {
      EXPECT_EQ(grid->visibleRowCount(), c.visible) << "the last rows fill the view";
    }
  }
}

TEST(DrawGridGeometry, PerRowHeightsAndColumnWidthsMoveTheCells) {
  auto grid = makeGrid(0, kRubricOptions, 4);
  // Makes column 0 an ordinary column, so the positions below depend on the set sizes alone.
  grid->setFixedCols(0);
  grid->setDefaultColWidth(30);  // every column
  EXPECT_EQ(grid->colWidth(1), 30);
  // These options draw no horizontal lines, so row 1 runs from 70 to 82 and row 2 from 82 to 100.
  // Columns do have lines: column 2 starts at 2 × (30 + 1) = 62.
  grid->setRowHeight(0, 70);
  grid->setRowHeight(1, 12);
  EXPECT_EQ(grid->cellRect(0, 1), (Rect{0, 70, 30, 82}));
  EXPECT_EQ(grid->cellRect(2, 2), (Rect{62, 82, 92, 100}));
  // x = 61 is the line after column 1 and y = 81 the last pixel of row 1, so both axes are tested
  // at their outermost point.
  EXPECT_EQ(grid->mouseCoord(61, 81), (GridCoord{1, 1}));
  // Setting the default drops the heights given to single rows, so it has to come before any
  // setRowHeight that should last.
  grid->setDefaultRowHeight(18);  // every row again
  EXPECT_EQ(grid->rowHeight(0), 18);
  EXPECT_EQ(grid->cellRect(0, 1).top, 18);
}

// ---- Scrolling ----

TEST(DrawGridScrolling, TopLeftChangedFiresOncePerChangeAndCountsClampTheView) {
  auto grid = makeGrid(0, kRubricOptions, 100);
  int fired = 0;
  // Installed after makeGrid, so changes during the setup are not counted.
  grid->onTopLeftChanged = [&] { ++fired; };
  grid->setTopRow(30);
  grid->setTopRow(30);
  EXPECT_EQ(fired, 1);
  grid->setRowCount(35);  // the view would show empty rows: it moves up
  EXPECT_EQ(grid->topRow(), 35 - 11);
  EXPECT_EQ(fired, 2);
  // The view shows rows 24 to 34 at this point, so making row 34 current needs no scrolling. It
  // puts the current row where the next, smaller count cuts it off.
  grid->setCurrent(1, 34);
  grid->setRowCount(10);
  // The current row is pulled back to the last remaining row, and since 10 rows fit into the view
  // the top row goes to 0.
  EXPECT_EQ(grid->row(), 9);
  EXPECT_EQ(grid->topRow(), 0);
}

TEST(DrawGridScrolling, ScrollBarThumbMovesTheViewWhileDraggedOnlyWithThumbTracking) {
  for (bool tracking : {true, false}) {
    SCOPED_TRACE(tracking ? "thumb tracking" : "no thumb tracking");
    auto grid = makeGrid(0, tracking ? kRubricOptions : (kRubricOptions & ~goThumbTracking), 100);
    grid->setScrollBars(ScrollBars::Vertical);
    QApplication::processEvents();
    QScrollBar* bar = grid->verticalScrollBar();
    // The bar's range is the range of top rows, here 100 - 11 = 89, so its value can be used as a
    // row number directly.
    EXPECT_EQ(bar->maximum(), grid->rowCount() - grid->visibleRowCount());
    // Holding the slider down marks the coming position change as a drag, without any real mouse
    // events.
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    EXPECT_EQ(grid->topRow(), tracking ? 40 : 0);
    // Without tracking the view has stayed at row 0 until now, and the release alone takes it to
    // row 40.
    bar->setSliderDown(false);
    EXPECT_EQ(grid->topRow(), 40);
  }
}

// ---- Keyboard ----

TEST(DrawGridKeys, NavigationMovesTheCurrentCellAndKeepsItOnScreen) {
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The state expected after the key. The steps of a case share one grid, so each starts where
    // the one before it ended and their order matters.
    int col, row, top;
  };
  struct Case {
    const char* name;
    GridOptions options;
    std::vector<Step> steps;
  };
  // Paging moves the current row and the top row by the same amount: from 1 with top 0 to 12 with
  // top 11, and back from 49 with top 39 to 38 with top 28. With row selection plain Home and End
  // go to the first and last row; with cell selection they need Ctrl for that, and plain Home
  // stops at column 1 because column 0 is fixed. The larger pitch shows 10 rows, so the last top
  // row there is 40.
  const Case cases[] = {
      {"row selection",
       kRubricOptions,
       {
           {Qt::Key_Down, Qt::NoModifier, 1, 1, 0},
           {Qt::Key_PageDown, Qt::NoModifier, 1, 12, 11},   // a page of 11 rows, same place on screen
           {Qt::Key_Down, Qt::NoModifier, 1, 13, 11},
           {Qt::Key_End, Qt::NoModifier, 1, 49, 39},        // the last row at the bottom
           {Qt::Key_PageUp, Qt::NoModifier, 1, 38, 28},
           {Qt::Key_Right, Qt::NoModifier, 1, 38, 28},      // scrolls sideways, the row stays
           {Qt::Key_Home, Qt::NoModifier, 1, 0, 0},
           {Qt::Key_Up, Qt::NoModifier, 1, 0, 0},           // already at the top
       }},
      {"cell selection",
       kResultOptions,
       {
           {Qt::Key_Right, Qt::NoModifier, 2, 0, 0},
           {Qt::Key_Right, Qt::NoModifier, 2, 0, 0},
           {Qt::Key_Home, Qt::NoModifier, 1, 0, 0},
           {Qt::Key_End, Qt::ControlModifier, 2, 49, 40},
           {Qt::Key_Home, Qt::ControlModifier, 1, 0, 0},
           {Qt::Key_Down, Qt::NoModifier, 1, 1, 0},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = makeGrid(0, c.options);
    activate(grid.get());
    for (const Step& s : c.steps) {
      // Adds the key's name to a failure message, since several steps expect the same numbers.
      SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
      QTest::keyClick(grid.get(), s.key, s.modifiers);
      EXPECT_EQ(grid->col(), s.col);
      EXPECT_EQ(grid->row(), s.row);
      EXPECT_EQ(grid->topRow(), s.top);
    }
  }
}

TEST(DrawGridKeys, AMoveByKeysShowsTheTargetBeforeAskingToSelectIt) {
  auto grid = makeGrid(0, kRubricOptions);
  activate(grid.get());
  // Done before the handler is installed, so this move is not among the recorded questions. Row 11
  // shows only 2 pixels, 198 to 200, so the next Down starts right at the edge of the view.
  grid->setCurrent(1, 10);  // the last whole row on screen
  std::vector<std::string> asked;
  // The rectangle is asked for inside the handler, which shows whether the view has already
  // scrolled when the question arrives. A handler may therefore rely on the target cell's
  // rectangle even if the move is then refused.
  grid->onSelectCell = [&](int col, int row, bool& can) {
    asked.push_back(std::to_string(row) + (grid->cellRect(col, row).isEmpty() ? " off screen" : " on screen"));
    can = row != 30;
  };
  QTest::keyClick(grid.get(), Qt::Key_Down);
  QTest::keyClick(grid.get(), Qt::Key_PageDown);
  QTest::keyClick(grid.get(), Qt::Key_End);
  grid->setCurrent(1, 30);  // refused
  // PageDown goes from 11 to 11 + 11 = 22. The last entry shows that setCurrent scrolls first as
  // well: after End the view began at row 39, yet row 30 is on screen when asked about.
  EXPECT_EQ(asked, (std::vector<std::string>{"11 on screen", "22 on screen", "49 on screen", "30 on screen"}));
  EXPECT_EQ(grid->row(), 49);
}

TEST(DrawGridKeys, KeyDownCanSwallowAKeyButItsCharacterStillArrivesInCp1251) {
  auto grid = makeGrid(0, kRubricOptions);
  activate(grid.get());
  std::vector<int> keys;
  std::vector<char> chars;
  std::vector<ShiftState> shifts;
  grid->onKeyDown = [&](int& key, ShiftState shift) {
    if (key == kKeyShift || key == kKeyControl || key == kKeyMenu) return;  // the modifier keys come as keys too
    keys.push_back(key);
    shifts.push_back(shift);
    // The key is passed by reference, and setting it to 0 swallows it. Space is swallowed here
    // too, to show that its character is still delivered.
    if (key == kKeyDown || key == kKeySpace) key = 0;
  };
  grid->onKeyPress = [&](char& ch) { chars.push_back(ch); };

  QTest::keyClick(grid.get(), Qt::Key_Down);
  EXPECT_EQ(grid->row(), 0) << "a swallowed key does not move the grid";
  QTest::keyClick(grid.get(), Qt::Key_Space, Qt::ShiftModifier);
  QTest::keyClick(grid.get(), Qt::Key_Return, Qt::ControlModifier);
  // An event with text but no key code. It reaches onKeyPress as the single byte 0xE6 and leaves
  // no entry in the key list.
  QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ж"));
  QApplication::sendEvent(grid.get(), &cyrillic);
  QTest::keyClick(grid.get(), Qt::Key_Up);  // not swallowed: the grid handles it (nothing to move)
  QTest::keyClick(grid.get(), Qt::Key_F, Qt::AltModifier);  // a menu key: no character

  // Up is recorded although it moves nothing, and Alt+F is recorded as a key but adds no
  // character.
  EXPECT_EQ(keys, (std::vector<int>{kKeyDown, kKeySpace, kKeyReturn, kKeyUp, 'F'}));
  // Index 1 is Space with Shift and index 2 is Return with Ctrl; the modifier keys' own events
  // were left out, so the indexes match the list of keys.
  EXPECT_EQ(shifts[1], kShift);
  EXPECT_EQ(shifts[2], kCtrl);
  // The arrow keys give no character, and Return with Ctrl arrives as a line feed.
  EXPECT_EQ(chars, (std::vector<char>{' ', '\n', '\xE6'}));
}

TEST(DrawGridKeys, ShiftWithRangeSelectionStretchesTheSelection) {
  // Range selection is combined with row selection, so the selected block covers both ordinary
  // columns, 1 to 2, whatever the current column is.
  auto grid = makeGrid(0, kRubricOptions | goRangeSelect);
  activate(grid.get());
  grid->setCurrent(1, 5);
  QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  // Row 5 stays as the anchor while Shift moves the other end to 7. Both ends are inclusive.
  EXPECT_EQ(grid->selection(), (GridRect{1, 5, 2, 7}));
  QTest::keyClick(grid.get(), Qt::Key_Up);
  // A move without Shift starts from the moving end, 7, not from the anchor, and collapses the
  // selection to the one row 6.
  EXPECT_EQ(grid->selection(), (GridRect{1, 6, 2, 6}));
}

// ---- Mouse ----

TEST(DrawGridMouse, ClickAsksSelectCellFirstThenReportsTheMouseDown) {
  auto grid = makeGrid(0, kRubricOptions);
  activate(grid.get());
  std::vector<std::string> events;
  bool allow = true;
  // Records the current row at the time of the question, which proves that the grid has not moved
  // yet when the handler is asked.
  grid->onSelectCell = [&](int col, int row, bool& can) {
    events.push_back("select " + std::to_string(col) + "," + std::to_string(row) + " from row " +
                     std::to_string(grid->row()));
    can = allow;
  };
  // The handler gets client coordinates, so it must call mouseToCell itself. It also records the
  // current row, which shows that the selection is settled before the mouse-down is reported.
  grid->onMouseDown = [&](MouseButton b, ShiftState shift, int x, int y) {
    int col, row;
    grid->mouseToCell(x, y, col, row);
    events.push_back(std::string(b == MouseButton::Left ? "left" : "right") + " down " + std::to_string(col) +
                     "," + std::to_string(row) + ((shift & kCtrl) ? " ctrl" : "") + " now row " +
                     std::to_string(grid->row()));
  };
  const Rect r3 = grid->cellRect(1, 3);
  // Clicks go to the viewport, because that is the widget whose coordinates cellRect uses.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(r3.left + 5, r3.top + 5));
  // From here on every selection is refused; the mouse-down must be reported all the same.
  allow = false;
  const Rect r5 = grid->cellRect(1, 5);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r5.left + 5, r5.top + 5));
  // The mark column is fixed, so this click must not even raise a question, while the handler
  // still learns which cell was hit.
  const Rect mark = grid->cellRect(0, 7);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(mark.left + 2, mark.top + 2));
  QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(r5.left + 5, r5.top + 5));

  EXPECT_EQ(events, (std::vector<std::string>{
                        "select 1,3 from row 0",
                        "left down 1,3 ctrl now row 3",
                        "select 1,5 from row 3",  // vetoed
                        "left down 1,5 now row 3",
                        "left down 0,7 now row 3",   // the fixed column selects nothing
                        "right down 1,5 now row 3",  // only the left button selects
                    }));
}

TEST(DrawGridMouse, ClickFocusesTheGridFirstAndAPressFromCodeDoesNot) {
  QWidget window;
  // A plain widget that can hold the focus, so the grid starts without it and a later change is
  // visible. The window owns both children.
  auto* other = new QWidget(&window);
  other->setFocusPolicy(Qt::StrongFocus);
  auto* grid = new DrawGrid(&window);
  grid->setGeometry(0, 30, 200, 150);
  grid->setColCount(2);
  grid->setRowCount(10);
  grid->setFixedRows(0);
  grid->setTabStop(false);
  window.resize(200, 200);
  window.show();
  activate(&window);
  other->setFocus();
  QApplication::processEvents();

  std::vector<std::string> events;
  // Installed after the focus has settled on the other widget, so only focus changes caused by the
  // test are recorded.
  grid->onEnter = [&] { events.push_back("enter"); };
  grid->onMouseDown = [&](MouseButton, ShiftState, int, int) { events.push_back("down"); };
  const Rect r = grid->cellRect(1, 2);
  // A press from code selects the cell and reports the mouse-down like a click, but leaves the
  // focus where it is.
  grid->press(MouseButton::Left, 0, r.left + 1, r.top + 1);
  EXPECT_EQ(grid->row(), 2);
  EXPECT_FALSE(grid->hasFocus());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left + 1, r.top + 1));
  EXPECT_TRUE(grid->hasFocus()) << "a grid that is no tab stop still takes the focus by click";
  // The first entry comes from the press in code. In the real click the focus arrives before the
  // mouse-down, so a mouse-down handler already finds the grid focused.
  EXPECT_EQ(events, (std::vector<std::string>{"down", "enter", "down"}));
}

// Dragging a border sizes its column or row where the options allow it; the
// pointer shows the border first. A press that grabs a border selects
// nothing; elsewhere a press is the usual click.
TEST(DrawGridMouse, BordersAreDraggedToSizeOnlyWhereTheOptionsAllow) {
  struct Case {
    const char* name;
    GridOptions options;
    bool columnBorder;  // else the lower border of row 2
    // In pixels along the axis of the border; a negative value makes the column narrower.
    int drag;
    Qt::CursorShape cursor;
    int colWidth1;
    int rowHeight2;
    // Whether the press is reported as a mouse-down. Exactly one of the two happens: a report of a
    // size or a click.
    bool clicked;
  };
  const GridOptions lines = kResultOptions;
  // The width follows the pointer, 100 + 30 = 130, but does not go below 4 pixels: a drag of -200
  // would give -100 and ends at 4. Column and row sizing are separate options, so the last case
  // allows one and must still treat the other border as a click.
  const Case cases[] = {
      {"column wider", lines | goColSizing | goRowSizing, true, 30, Qt::SplitHCursor, 130, 18, false},
      {"column held at the least width", lines | goColSizing, true, -200, Qt::SplitHCursor, 4, 18, false},
      {"row taller", lines | goColSizing | goRowSizing, false, 10, Qt::SplitVCursor, 100, 28, false},
      {"no sizing options: a click", lines, true, 30, Qt::ArrowCursor, 100, 18, true},
      {"rows only: a column border is a click", lines | goRowSizing, true, 30, Qt::ArrowCursor, 100, 18, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = makeGrid(0, c.options);
    bool clicked = false;
    grid->onMouseDown = [&](MouseButton, ShiftState, int, int) { clicked = true; };
    std::vector<std::pair<bool, int>> sized;
    grid->onUserSized = [&](bool column, int index) { sized.emplace_back(column, index); };
    const Rect cell = grid->cellRect(1, 2);
    // The right and bottom edges are exclusive, so these points lie exactly on the grid line. The
    // other coordinate keeps clear of the crossing border.
    const QPoint border = c.columnBorder ? QPoint(cell.right, cell.top + 5) : QPoint(cell.left + 20, cell.bottom);
    const QPoint to = border + (c.columnBorder ? QPoint(c.drag, 0) : QPoint(0, c.drag));
    QWidget* view = grid->viewport();
    // Starts well inside the cell, 20 pixels from the column border or 8 from the row border, so
    // the cursor has to change on the way to the border.
    QTest::mouseMove(view, border - (c.columnBorder ? QPoint(20, 0) : QPoint(0, 8)));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor) << "inside a cell";
    QTest::mouseMove(view, border);
    EXPECT_EQ(view->cursor().shape(), c.cursor);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, border);
    // A single move makes a single drag step, and the release at the same point changes nothing
    // further; hence one report is expected.
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(grid->colWidth(1), c.colWidth1);
    EXPECT_EQ(grid->rowHeight(2), c.rowHeight2);
    EXPECT_EQ(grid->colWidth(2), 80) << "the other columns keep their widths";
    EXPECT_EQ(grid->rowHeight(1), 18) << "the other rows keep their heights";
    EXPECT_EQ(clicked, c.clicked);
    // A line belongs to the cell before it, so a press on the border that counts as a click
    // selects row 2.
    EXPECT_EQ(grid->row(), c.clicked ? 2 : 0);
    std::vector<std::pair<bool, int>> expectedSized;
    if (!c.clicked) expectedSized.emplace_back(c.columnBorder, c.columnBorder ? 1 : 2);
    EXPECT_EQ(sized, expectedSized) << "one report per drag step that changed a size";
  }
}

// ---- Painting ----

TEST(DrawGridPaint, OnlyTheCellsOnScreenArePaintedEvenInAHugeGrid) {
  auto grid = makeGrid(0, kRubricOptions, 14500);
  grid->setColWidth(1, 1600);  // wider than the view: column 2 is off screen
  int calls = 0;
  int lowest = INT32_MAX, highest = -1;
  std::vector<std::string> states;
  // A handler may take the rectangle it is given as the one cellRect returns for that cell.
  grid->onDrawCell = [&](int col, int row, const Rect& rect, CellState state) {
    ++calls;
    lowest = std::min(lowest, row);
    highest = std::max(highest, row);
    EXPECT_EQ(rect, grid->cellRect(col, row));
    // Only the current row's states are kept, as one row is enough to see the fixed and the
    // selected cell.
    if (row == grid->row())
      states.push_back(std::to_string(col) + (state.fixed ? " fixed" : "") + (state.selected ? " selected" : "") +
                       (state.focused ? " focused" : ""));
  };
  // Without the focus the selected cell must not be marked as focused, so the expected states stay
  // the same for each position.
  grid->clearFocus();
  // Top row 14500 is clamped to 14500 - 11 = 14489, which leaves 11 rows and 22 calls. The other
  // two positions show part of a twelfth row and give 24.
  for (int top : {0, 13000, 14500}) {
    SCOPED_TRACE(top);
    grid->setTopRow(top);
    grid->setCurrent(1, grid->topRow() + 1);
    // Reset after the scrolling and the change of the current cell, so that only the explicit
    // repaint below is counted.
    calls = 0;
    lowest = INT32_MAX;
    highest = -1;
    states.clear();
    grid->repaintNow();
    // 11 whole rows and a part of the twelfth (when there is one), two columns each.
    EXPECT_EQ(calls, 2 * std::min(12, grid->rowCount() - grid->topRow()));
    EXPECT_EQ(lowest, grid->topRow());
    EXPECT_EQ(highest, std::min(grid->topRow() + 11, 14499));
    EXPECT_EQ(states, (std::vector<std::string>{"0 fixed", "1 selected"}));
  }
}

TEST(DrawGridPaint, ADrawHandlerMayResizeTheGridWhilePainting) {
  auto grid = makeGrid(0, kRubricOptions, 1);
  int modelRows = 30;
  std::vector<int> rows;  // painted rows of column 0, the first cell of a row
  grid->onDrawCell = [&](int col, int row, const Rect&, CellState) {
    if (col == 0) rows.push_back(row);
    // Changes the row count in the middle of a paint. The loop that called this handler must not
    // go on with rows that may be gone.
    if (grid->rowCount() != modelRows) grid->setRowCount(modelRows);
  };
  grid->repaintNow();
  EXPECT_EQ(grid->rowCount(), 30);
  // The new paint comes through the event loop, so the test has to wait. Thirteen entries are the
  // one row of the first paint and rows 0 to 11 of the second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows.size() >= 13; }, 2000)) << "the next paint shows the new rows";
  EXPECT_EQ(rows.back(), 11);

  modelRows = 3;
  // Allowed with 30 rows, whose last top row is 30 - 11 = 19. The handler then cuts the grid to 3
  // rows while row 15 is being painted.
  grid->setTopRow(15);
  rows.clear();
  grid->repaintNow();
  EXPECT_EQ(grid->topRow(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows.size() >= 4; }, 2000));
  EXPECT_EQ(rows, (std::vector<int>{15, 0, 1, 2})) << "the paint stops at the change and starts again";
}

TEST(DrawGridPaint, DefaultDrawingFillsCellsAndHandsTheCanvasItsColours) {
  auto grid = makeGrid(1, kResultOptions, 5);
  // With default drawing the grid fills the cell and sets brush and font before it calls the
  // handler, so a handler that only writes text gets matching colours.
  grid->setDefaultDrawing(true);
  // These options select single cells, so the highlight belongs to cell 2,2 alone and cell 1,2
  // keeps the window colour.
  grid->setCurrent(2, 2);
  std::vector<std::string> seen;
  grid->onDrawCell = [&](int col, int row, const Rect&, CellState) {
    // Three rows are enough: a header row, an ordinary one and the one with the current cell.
    if (row > 2) return;
    const Canvas& c = grid->canvas();
    seen.push_back(std::to_string(col) + "," + std::to_string(row) + ":" +
                   (c.brush.color == clBtnFace ? "face" : c.brush.color == clHighlight ? "highlight" : c.brush.color == clWindow ? "window" : "?") +
                   (c.font.color == clHighlightText ? "/highlight text" : ""));
  };
  grid->repaintNow();
  EXPECT_EQ(seen, (std::vector<std::string>{"0,0:face", "1,0:face", "2,0:face", "0,1:face", "1,1:window", "2,1:window",
                                            "0,2:face", "1,2:window", "2,2:highlight/highlight text"}));
  // Grabbing paints the grid again and runs the handler again, so it has to come after the check
  // of the recorded colours.
  const QImage shot = grid->grab().toImage();
  const Rect current = grid->cellRect(2, 2);
  // The handler draws nothing, so the pixels show the grid's own fill.
  EXPECT_EQ(shot.pixelColor(current.left + 5, current.top + 5), toQColor(clHighlight));
  EXPECT_EQ(shot.pixelColor(5, 5), toQColor(clBtnFace));
}

// ---- Canvas ----

TEST(CanvasText, TextOutPutsTheTopOfTheTextAtYAndFillsItsBoxWithTheBrush) {
  QImage image(200, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  int width = 0, height = 0;
  {
    // The inner block ends the painter before the image's pixels are read.
    QPainter painter(&image);
    Canvas canvas(&painter);
    canvas.font = Font("Arial", 12, clBlack);
    canvas.brush.color = clYellow;
    canvas.textOut(10, 20, fromQString(QStringLiteral("Жук")));
    width = canvas.textWidth(fromQString(QStringLiteral("Жук")));
    height = canvas.textHeight("Ж");
    // After the text the pen stands at its right end on the same y, so another piece can be
    // written straight after it.
    EXPECT_EQ(canvas.penPos(), (Point{10 + width, 20}));
  }
  ASSERT_GT(width, 0);
  EXPECT_EQ(height, QFontMetrics(toQFont(Font("Arial", 12))).height());
  int top = INT32_MAX, left = INT32_MAX, bottom = -1;
  // Finds the bounds of the ink. Yellow and white are both far brighter than the limit of 100, so
  // only the black letters count.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 100) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
      }
  EXPECT_GE(top, 20);
  // Taking y for the baseline would put ink above 20. This bound catches the opposite mistake,
  // text that sits too low in its box.
  EXPECT_LT(top, 20 + height / 2);
  EXPECT_LE(bottom, 20 + height);
  EXPECT_GE(left, 10);
  EXPECT_EQ(image.pixelColor(10, 20), QColor(255, 255, 0)) << "the text box is filled with the brush";
  // One pixel of slack beyond the box, to the right here and below in the next check: the fill
  // must stop with the text.
  EXPECT_EQ(image.pixelColor(10 + width + 1, 20), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(10, 20 + height + 1), QColor(Qt::white));
}

TEST(CanvasText, DesignedFontFamiliesAreDrawnWithInstalledLookAlikes) {
  struct Case {
    const char* designed;
    const char* drawn;
  };
  const Case cases[] = {
      {"Arial", "Liberation Sans"},           {"Arial Cyr", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designed);
    EXPECT_EQ(mapFontFamily(c.designed), QString::fromLatin1(c.drawn));
    // QFontInfo reports the font really in use, so this fails where the Liberation fonts are not
    // installed, even if the name mapping is right.
    EXPECT_EQ(QFontInfo(toQFont(Font(c.designed, 8))).family(), QString::fromLatin1(c.drawn));
  }
  // The values fit 96 pixels to the inch, rounded: 8 × 96 / 72 = 10.67 gives 11, and 10 points
  // give 13.33 and so 13.
  EXPECT_EQ(pointsToPixels(8), 11);
  EXPECT_EQ(pointsToPixels(10), 13);
  EXPECT_EQ(toQFont(Font("Arial", 8)).pixelSize(), 11);
  Font bold("Times New Roman", 12);
  bold.setStyle(true, false);
  EXPECT_TRUE(toQFont(bold).bold());
  EXPECT_FALSE(toQFont(bold).italic());
}

TEST(CanvasDrawing, FillRectRectangleAndImagesLandOnTheirPixels) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPixmap tick(16, 16);
  tick.fill(Qt::red);
  ImageList images(16, 16);
  // Takes index 0, so drawing image 1 below proves that the index is used and that it counts from
  // zero.
  images.add(QPixmap(16, 16));
  images.add(tick);
  {
    QPainter painter(&image);
    Canvas canvas(&painter);
    canvas.brush.color = clAqua;
    canvas.fillRect({0, 0, 10, 10});
    canvas.brush.color = clWhite;
    canvas.pen.color = clBlue;
    canvas.rectangle(20, 0, 30, 10);
    canvas.draw(40, 20, images, 1);
    // The list holds images 0 and 1; an index past the end draws nothing.
    canvas.draw(0, 20, images, 2);  // no such image
  }
  EXPECT_EQ(image.pixelColor(9, 9), QColor(0, 255, 255));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white)) << "right and bottom edges are exclusive";
  EXPECT_EQ(image.pixelColor(20, 5), QColor(0, 0, 255));
  // The outline lies inside the given bounds: its last column is 30 - 1 = 29 and its last row 10 -
  // 1 = 9.
  EXPECT_EQ(image.pixelColor(29, 9), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(30, 10), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(25, 5), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(40, 20), QColor(Qt::red));
  // The last pixel region of the image, which spans 40 to 55 across and 20 to 35 down, so it is
  // drawn at full size.
  EXPECT_EQ(image.pixelColor(55, 35), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(5, 25), QColor(Qt::white));
}

// ---- Colours ----

TEST(Colors, ClassicValuesAndSystemColoursMapToWhatIsPainted) {
  struct Fixed {
    Color color;
    QColor painted;
  };
  // The red part is the lowest byte: 0x5511FF is red 0xFF = 255, green 0x11 = 17, blue 0x55 = 85,
  // the same as rgbColor(255, 17, 85). The two caption colours have fixed values and do not follow
  // the palette.
  const Fixed fixed[] = {
      {clBlack, QColor(0, 0, 0)},        {clMaroon, QColor(128, 0, 0)},    {clGreen, QColor(0, 128, 0)},
      {clNavy, QColor(0, 0, 128)},       {clGray, QColor(128, 128, 128)},  {clSilver, QColor(192, 192, 192)},
      {clRed, QColor(255, 0, 0)},        {clLime, QColor(0, 255, 0)},      {clYellow, QColor(255, 255, 0)},
      {clBlue, QColor(0, 0, 255)},       {clAqua, QColor(0, 255, 255)},    {clWhite, QColor(255, 255, 255)},
      {rgbColor(255, 17, 85), QColor(255, 17, 85)},  {Color(0x5511FF), QColor(255, 17, 85)},
      {clInactiveCaption, QColor(128, 128, 128)},    {clActiveCaption, QColor(0, 0, 128)},
      {clNone, QColor(Qt::transparent)},
  };
  for (const Fixed& f : fixed) {
    SCOPED_TRACE(f.color.value);
    EXPECT_EQ(toQColor(f.color), f.painted);
  }
  // The system colours are compared with the running palette and not with fixed numbers, so the
  // test holds under any desktop theme.
  const QPalette palette = QApplication::palette();
  struct System {
    Color color;
    QPalette::ColorRole role;
  };
  const System system[] = {
      {clWindow, QPalette::Base},           {clWindowText, QPalette::Text},
      {clBtnFace, QPalette::Button},        {clBtnText, QPalette::ButtonText},
      {clHighlight, QPalette::Highlight},   {clHighlightText, QPalette::HighlightedText},
      {clBtnShadow, QPalette::Dark},        {clInfoBk, QPalette::ToolTipBase},
  };
  for (const System& s : system) {
    SCOPED_TRACE(s.color.value);
    EXPECT_TRUE(s.color.isSystem());
    EXPECT_EQ(toQColor(s.color), palette.color(QPalette::Active, s.role));
  }
  // The branding file gives system colours with the top bit set.
  EXPECT_EQ(toQColor(Color(0x8000000Fu)), palette.color(QPalette::Button));
  // Only the top bit and the low index matter; the other bits of the top byte are ignored, so this
  // still gives the window colour.
  EXPECT_EQ(toQColor(Color(0xFF000005u)), palette.color(QPalette::Base));
  EXPECT_EQ(fromQColor(QColor(255, 17, 85)), rgbColor(255, 17, 85));
}

// ---- Text bridge ----

TEST(TextBridge, Cp1251RoundTripsAndForeignCharactersBecomeQuestionMarks) {
  // Every byte but zero, including 0x98, to which the code page assigns no character. It must
  // survive too, or text would change merely by passing through a QString.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(fromQString(toQString(all)), all);
  EXPECT_EQ(toQString("\xD2\xE0\xF0\xE2\xEE"), QString::fromUtf8("Тарво"));
  // The literal is split because a hex escape takes in all hex digits that follow, so the 5 would
  // become part of \xB9.
  EXPECT_EQ(fromQString(QString::fromUtf8("Ёж №5")), "\xA8\xE6 \xB9" "5");
  // The emoji takes two UTF-16 units in a QString, so a conversion unit by unit would give two
  // question marks.
  EXPECT_EQ(fromQString(QString::fromUtf8("a日b😀c")), "a?b?c") << "one '?' per character, also outside the BMP";
  // The explicit length keeps the zero byte in the string; the conversion must go by the length
  // and not stop at the zero.
  EXPECT_EQ(toQString(std::string("a\0b", 3)).size(), 3);
  EXPECT_EQ(fromNativePath(toNativePath(QString::fromUtf8("/tmp/Случай.trv"))), QString::fromUtf8("/tmp/Случай.trv"));
}

// ---- Dialog seam ----

class DialogSeam : public ::testing::Test {
 protected:
  // The seam's queues and records are shared by the whole process, so they are cleared before each
  // test and again afterwards. An answer left over would otherwise go to the next dialog opened.
  void SetUp() override { dialogs::testing::reset(); }
  void TearDown() override { dialogs::testing::reset(); }
};

TEST_F(DialogSeam, QueuedAnswersComeInOrderAndEachQuestionIsRecorded) {
  using namespace dialogs;
  namespace seam = dialogs::testing;
  // Both answers are queued before any question is asked; each message box takes the oldest one
  // left.
  seam::setNextAnswer(MsgAnswer::Cancel);
  seam::setNextAnswer(MsgAnswer::Yes);
  const QString caption = QString::fromUtf8("Тарво");
  EXPECT_EQ(messageBox(nullptr, caption, QStringLiteral("one"), MsgIcon::Error, MsgButtons::YesNoCancel, MsgAnswer::No),
            MsgAnswer::Cancel);
  EXPECT_EQ(messageBox(nullptr, caption, QStringLiteral("two"), MsgIcon::Error, MsgButtons::YesNoCancel, MsgAnswer::No),
            MsgAnswer::Yes);
  // Nothing queued: the default button answers, and a default the box lacks falls back to its first button.
  EXPECT_EQ(messageBox(nullptr, caption, QStringLiteral("three"), MsgIcon::Error, MsgButtons::YesNoCancel, MsgAnswer::No),
            MsgAnswer::No);
  EXPECT_EQ(messageBox(nullptr, QStringLiteral("x"), QStringLiteral("four"), MsgIcon::Info, MsgButtons::Ok, MsgAnswer::No),
            MsgAnswer::Ok);

  ASSERT_EQ(seam::messages().size(), 4u);
  const seam::MessageRecord first = seam::messages()[0];
  EXPECT_EQ(first.caption, caption);
  EXPECT_EQ(first.text, QStringLiteral("one"));
  EXPECT_EQ(first.icon, MsgIcon::Error);
  EXPECT_EQ(first.buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(first.defaultButton, MsgAnswer::No);
  EXPECT_EQ(first.answer, MsgAnswer::Cancel);
  // The list keeps the order of the questions, and lastMessage is its newest entry.
  EXPECT_EQ(seam::lastMessage().text, QStringLiteral("four"));
  // The record holds the default that was really used: No was asked for, but the box has only an
  // Ok button.
  EXPECT_EQ(seam::lastMessage().defaultButton, MsgAnswer::Ok);
}

TEST_F(DialogSeam, FileNamesGetTheExtensionOfTheChosenFilter) {
  using namespace dialogs;
  namespace seam = dialogs::testing;
  // Descriptions and patterns alternate, separated by bars, and the filters are numbered from 1.
  const QString caseFilter = QString::fromUtf8("Тарво|*.trv|Все файлы|*.*");
  const QString reportFilter = QString::fromUtf8("Только текст (*.txt)|*.txt|Текст в формате RTF (*.rtf)|*.rtf");
  struct Case {
    const char* name;
    bool save;
    QString filter;
    int chosenFilter;  // 0: the dialog's own
    QString typed;
    QString result;
  };
  // The pattern of the chosen filter wins over the default extension, so the reports get rtf or
  // txt although the default is trv. The *.* pattern names no extension, so there the default
  // applies. Only the last part of the path is searched for a dot, which is why /tmp/a.b/case
  // still gets one. An empty name stands for a cancel.
  const Case cases[] = {
      {"case without extension", true, caseFilter, 0, "/tmp/a/case", "/tmp/a/case.trv"},
      {"all files: the default extension", true, caseFilter, 2, "/tmp/a/case", "/tmp/a/case.trv"},
      {"extension typed", true, caseFilter, 0, "/tmp/a/case.bak", "/tmp/a/case.bak"},
      {"report as RTF", true, reportFilter, 2, "/tmp/a/report", "/tmp/a/report.rtf"},
      {"report as text", true, reportFilter, 1, "/tmp/a/report", "/tmp/a/report.txt"},
      {"dot in a directory only", true, caseFilter, 0, "/tmp/a.b/case", "/tmp/a.b/case.trv"},
      {"open: default extension", false, caseFilter, 0, "/nonexistent/case", "/nonexistent/case.trv"},
      {"cancelled", true, caseFilter, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialogOptions options;
    options.title = QStringLiteral("Сохранить");
    options.filter = c.filter;
    options.defaultExt = QStringLiteral("trv");
    options.fileName = QStringLiteral("start.trv");
    // Has to be queued before the dialog call below, which takes the name and the filter from here
    // instead of showing a window.
    seam::setNextFileName(c.typed, c.chosenFilter);
    const QString got = c.save ? saveFileDialog(nullptr, options) : openFileDialog(nullptr, options);
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(options.fileName, c.result.isEmpty() ? QStringLiteral("start.trv") : c.result)
        << "the dialog keeps the chosen name, a cancel keeps the old one";
    // A filter of 0 leaves the index at its starting value of 1, and so does a cancel.
    EXPECT_EQ(options.filterIndex, c.result.isEmpty() || c.chosenFilter == 0 ? 1 : c.chosenFilter);
    const seam::FileDialogRecord record = seam::lastDialog();
    EXPECT_EQ(record.save, c.save);
    EXPECT_EQ(record.title, options.title);
    EXPECT_EQ(record.filter, c.filter);
    // The record keeps the name the dialog opened with, although the options already hold the
    // chosen one.
    EXPECT_EQ(record.fileName, QStringLiteral("start.trv"));
    EXPECT_EQ(record.result, c.result);
  }
  // Nothing queued in test mode: cancelled, and still recorded.
  FileDialogOptions options;
  options.filter = caseFilter;
  EXPECT_EQ(openFileDialog(nullptr, options), QString());
  // Cancelled dialogs count as well: 8 cases and the one after the loop make 9.
  EXPECT_EQ(seam::fileDialogs().size(), std::size(cases) + 1);
}

TEST_F(DialogSeam, OpenKeepsAnExistingFileWithoutExtension) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("notes"));
  QFile file(plain);
  // Creates an empty file; its mere existence decides that the name is kept and does not become
  // notes.trv.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  dialogs::FileDialogOptions options;
  options.defaultExt = QStringLiteral("trv");
  dialogs::testing::setNextFileName(plain);
  EXPECT_EQ(dialogs::openFileDialog(nullptr, options), plain);
}

TEST_F(DialogSeam, FiltersBecomeQtFilters) {
  // A description that already names its pattern in brackets does not get it twice, and *.*
  // becomes Qt's plain *, which also matches names without a dot.
  EXPECT_EQ(dialogs::qtFilters(QString::fromUtf8("Тарво (*.trv)|*.trv|Все файлы|*.*")),
            (QStringList{QString::fromUtf8("Тарво (*.trv)"), QString::fromUtf8("Все файлы (*)")}));
  // Patterns joined by a semicolon are separated by spaces for Qt, and a last description without
  // a pattern is dropped.
  EXPECT_EQ(dialogs::qtFilters(QStringLiteral("Texts|*.txt;*.rtf|broken")), (QStringList{QStringLiteral("Texts (*.txt *.rtf)")}));
}

TEST_F(DialogSeam, ModalDialogsShellAndSoundAreAnsweredAndRecorded) {
  using namespace dialogs;
  namespace seam = dialogs::testing;
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("Probe"));
  bool sawShown = false;
  // The handler runs while the dialog is visible, so a test can inspect or operate it there, and
  // what it returns becomes the result of execDialog. It serves one dialog only.
  seam::setNextDialogHandler([&](QDialog& d) {
    sawShown = d.isVisible() && d.objectName() == QStringLiteral("Probe");
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(execDialog(dialog), QDialog::Rejected);
  EXPECT_TRUE(sawShown);
  EXPECT_EQ(execDialog(dialog), QDialog::Accepted) << "no handler: accepted at once";
  dialog.hide();

  const QString mail = QString::fromUtf8("mailto:author@example.org?subject=Тарво");
  // In the test seam nothing is launched; the address is recorded unchanged, with its Cyrillic
  // letters.
  EXPECT_TRUE(shellOpen(mail));
  EXPECT_EQ(seam::lastShellOpen(), mail);
  EXPECT_EQ(seam::shellOpenCount(), 1);
  playSound(QStringLiteral("/nonexistent/Utopia Default.wav"));  // silent
  EXPECT_EQ(seam::lastSound(), QStringLiteral("/nonexistent/Utopia Default.wav"));
}

TEST(SoundPlayer, TheModuleBesideTheExecutableLoads) {
  EXPECT_TRUE(dialogs::testing::soundPlayerLoads()) << "libtarvo-sound.so beside the executable";
}

// ---- Progress bar and help ----

TEST(ProgressBarAdapter, PositionsFollowTheRangeAndADeletedBarIsIgnored) {
  // Created on the heap because the test deletes it while the adapter still refers to it.
  auto* bar = new QProgressBar;
  bar->setRange(0, 100);
  bar->show();
  QtProgressBar progress(bar);
  progress.setMaximum(400);
  progress.setPosition(100);
  EXPECT_EQ(bar->maximum(), 400);
  EXPECT_EQ(bar->value(), 100);
  // QProgressBar itself ignores a value outside its range and would stay at 100, so the 400 shows
  // that the adapter clamps the position. The same goes for -5, which becomes 0.
  progress.setPosition(1000);
  EXPECT_EQ(bar->value(), 400);
  progress.setPosition(-5);
  EXPECT_EQ(bar->value(), 0);
  delete bar;
  // The adapter must notice that the bar is gone; a plain pointer would be left dangling here.
  progress.setPosition(10);  // the splash window is gone: nothing happens
  EXPECT_EQ(progress.bar(), nullptr);
}

TEST(HelpWindow, OpensTheFileAtAnAnchorOrAGeneratedTopic) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tarvo.html"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body><p>Начало</p>";
  // Pushes the anchor far below the 200-pixel window, so a scroll position above zero proves the
  // jump.
  for (int i = 0; i < 200; ++i) html += "<p>строка</p>";
  html += QString::fromUtf8("<a name=\"СОДЕРЖАНИЕ\"></a><p>Содержание справки</p></body></html>").toUtf8();
  file.write(html);
  // Closing writes out what is still buffered, so the viewer reads the complete page.
  file.close();

  HelpViewer viewer;
  viewer.resize(300, 200);
  // Asked for a topic's generated text; an empty string means there is none, and the viewer opens
  // the file at the anchor.
  viewer.topicHtml = [](const QString& anchor) {
    return anchor == QStringLiteral("Gibson") ? QStringLiteral("<p>generated list</p>") : QString();
  };
  // This also shows the window, so the test never calls show itself. The browser can scroll to the
  // anchor only once it has a layout, hence the wait below.
  viewer.showTopic(path, QString::fromUtf8("СОДЕРЖАНИЕ"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  EXPECT_TRUE(viewer.browser()->toPlainText().contains(QString::fromUtf8("Содержание справки")));
  EXPECT_GT(viewer.browser()->verticalScrollBar()->value(), 0) << "scrolled to the anchor";

  // The file exists and is passed again, but the generated text takes precedence and replaces the
  // whole page.
  viewer.showTopic(path, QStringLiteral("Gibson"));
  EXPECT_EQ(viewer.browser()->toPlainText(), QStringLiteral("generated list"));

  // A missing file gives a page that names it, so the user can see which file was looked for.
  viewer.showTopic(dir.filePath(QStringLiteral("missing.html")), QString());
  EXPECT_TRUE(viewer.browser()->toPlainText().contains(QStringLiteral("missing.html")));
}
