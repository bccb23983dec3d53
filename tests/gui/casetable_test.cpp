// The case table under the browser: its cells and colours, switching lines
// off and deleting them by mouse, key, button and menu, the compact and full
// totals with the three sort modes, the splitter, scrolling together and the
// remedy name under the mouse.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/eqs.h"
#include "model/model.h"
#include "platform/color.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/CaseTable.h"
#include "ui/Start.h"
#include "ui/forms.h"

#include "gui_fixture.h"

namespace {

using guitest::cp;

std::string utf8(const std::string& bytes) { return cp1251::toUtf8(bytes); }

const QColor kGrade4(255, 17, 85);

bool isReddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }

// Whether any pixel of a rectangle of an image passes a test.
template <typename Test>
bool anyPixel(const QImage& image, const Rect& r, Test test) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (test(image.pixel(x, y))) return true;
  return false;
}

class CaseTableTest : public guitest::MainWindowFixture {
 public:  // the tables of actions below reach the fixture
  using MainWindowFixture::click;

  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    // One chapter of four rubrics; the tests give them their remedy lists.
    writeSources("Голова\n", "Голова\nБоль: Acon\nЖар: Acon\nЗуд: Acon\nСыпь: Acon\n");
    openMainWindow();
    table = TCaseTable::of(form.get());
    ASSERT_NE(table, nullptr);
    settle();
  }

  // Lets the three grids paint as well (the painting fits their counts to
  // the case).
  void settle() override {
    MainWindowFixture::settle();
    if (!table) return;
    table->HeadGrid->repaintNow();
    table->DrawGrid4->repaintNow();
    table->PathGrid->repaintNow();
  }

  int32_t remedy(const std::string& name) {
    const int32_t k = form->dataRoot->AllLek->indexOf(name);
    return k >= 0 ? k : form->dataRoot->AllLek->add(name);
  }

  void setRemedies(JProperty* r, std::initializer_list<std::pair<const char*, int>> entries) {
    r->remedies->clearEntries();
    for (const auto& [name, grade] : entries) r->remedies->appendEntry(remedy(name), static_cast<uint8_t>(grade));
  }

  // Marks a rubric under a window's bit, as the windows do.
  void mark(JProperty* r, int32_t bit) {
    r->marks |= bit;
    engine().addLine(r, nullptr, bit);
    form->repaintCaseTable();
    settle();
  }

  // The case of the worked example: acon 4 and 1, bell 3 and 3, and two remedies
  // found in one line each. Line 0 is the main window's, line 1 the
  // location arm's.
  void twoLineCase() {
    setRemedies(rubric("Боль"), {{"acon", 4}, {"bell", 3}, {"calc", 1}});
    setRemedies(rubric("Жар"), {{"acon", 1}, {"bell", 3}, {"dulc", 2}});
    mark(rubric("Боль"), 1);
    mark(rubric("Жар"), 8);
  }

  // Remedy names of the head grid's columns, from the texts it draws.
  std::vector<std::string> headNames() {
    std::vector<std::string> names;
    for (int c = 0; c < table->HeadGrid->colCount(); ++c) names.push_back(utf8(engine().cellText(c + 1, 0)));
    return names;
  }

  QImage image(DrawGrid* grid) { return grid->viewport()->grab().toImage(); }

  // Fill colour of a cell, away from its text.
  QColor fill(DrawGrid* grid, int col, int row) {
    const Rect r = grid->cellRect(col, row);
    EXPECT_FALSE(r.isEmpty()) << "cell " << col << "," << row << " not on screen";
    return image(grid).pixelColor(r.left + 1, r.top + 1);
  }

  bool hasTick(int row) {
    const Rect r = table->PathGrid->cellRect(0, row);
    return anyPixel(image(table->PathGrid), r, isReddish);
  }

  QColor textColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }

  void dragSplitter(int dx) {
    QWidget* bar = table->Splitter4;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
    QTest::mouseMove(bar, QPoint(1 + dx, 10));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(1 + dx, 10));
    settle();
  }

  TCaseTable* table = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(CaseTableTest, StartsCompactWithItsLayoutCaseNameAndMenuItem) {
  EXPECT_TRUE(table->compact());
  EXPECT_EQ(engine().sortMode(), 0);
  EXPECT_FALSE(table->SortButton1->isEnabled());
  EXPECT_FALSE(table->SortButton2->isEnabled());
  EXPECT_TRUE(table->SortButton0->isChecked());
  EXPECT_FALSE(table->Label3->isVisibleTo(table));
  EXPECT_FALSE(table->Label4->isVisibleTo(table));
  EXPECT_EQ(table->Label2->y(), 119);
  EXPECT_EQ(textColor(table->Label2), QColor(Qt::red));
  EXPECT_EQ(table->HeadPanel->height(), 136);

  // Rows and columns measured in the body grid's font.
  Canvas& canvas = table->DrawGrid4->canvas();
  canvas.font = table->DrawGrid4->gridFont();
  const int h = canvas.textHeight("l");
  const int w = canvas.textWidth("999");
  EXPECT_EQ(table->HeadGrid->rowCount(), 2);
  EXPECT_EQ(table->HeadGrid->rowHeight(1), h);
  EXPECT_EQ(table->HeadGrid->rowHeight(0), table->HeadGrid->clientHeight() - h - 1);
  EXPECT_EQ(table->HeadGrid->clientHeight(), 136);
  EXPECT_EQ(table->DrawGrid4->defaultRowHeight(), h);
  EXPECT_EQ(table->PathGrid->defaultRowHeight(), h);
  EXPECT_EQ(table->DrawGrid4->defaultColWidth(), w);
  EXPECT_EQ(table->HeadGrid->defaultColWidth(), w);
  EXPECT_EQ(table->PathGrid->colWidth(1), w);
  EXPECT_EQ(table->PathGrid->colWidth(2),
            table->PathGrid->clientWidth() - 1 - table->PathGrid->colWidth(0) - w);
  EXPECT_EQ(table->PathGrid->fixedCols(), 2);
  EXPECT_EQ(table->HeadGrid->fixedRows(), 0);
  EXPECT_EQ(table->DrawGrid4->fixedCols(), 0);
  EXPECT_EQ(table->caseTableFontSize(), 8);

  // The head columns stand above the body columns.
  EXPECT_EQ(table->HeadGrid->width(), table->DrawGrid4->width());
  EXPECT_EQ(table->HeadGrid->mapTo(table, QPoint(0, 0)).x(), table->DrawGrid4->x());

  EXPECT_EQ(form->IllName, table->IllName);
  EXPECT_EQ(table->IllName->text(), toQString(defaultCaseName));

  // "Выделить" (Insert) stands in the edit menu before "Очистить".
  const QList<QAction*> items = form->EditMenu->actions();
  const qsizetype n17 = items.indexOf(table->N17);
  ASSERT_GE(n17, 0);
  EXPECT_LT(n17, items.indexOf(form->ClearMenu));
  EXPECT_EQ(table->N17->text(), QStringLiteral("Выделить"));
  EXPECT_EQ(table->N17->shortcut(), QKeySequence(Qt::Key_Insert));
}

TEST_F(CaseTableTest, EmptyCaseShowsOneWhiteBodyCellAnUntickedRowAndBlankTotals) {
  EXPECT_EQ(table->DrawGrid4->colCount(), 1);
  EXPECT_EQ(table->DrawGrid4->rowCount(), 1);
  EXPECT_EQ(table->HeadGrid->colCount(), 1);
  EXPECT_EQ(table->PathGrid->rowCount(), 1);
  EXPECT_EQ(engine().cellText(1, 1), " ");
  EXPECT_EQ(fill(table->DrawGrid4, 0, 0), QColor(Qt::white));
  const Rect body = table->DrawGrid4->cellRect(0, 0);
  EXPECT_FALSE(anyPixel(image(table->DrawGrid4), body, [](QRgb p) { return qGray(p) < 128; })) << "no text";
  EXPECT_FALSE(hasTick(0));
  EXPECT_EQ(fill(table->HeadGrid, 0, 0), QColor(128, 128, 128));
  EXPECT_EQ(fill(table->HeadGrid, 0, 1), QColor(Qt::cyan));
  EXPECT_FALSE(table->HideButton2->isChecked());
}

TEST_F(CaseTableTest, CellsShowTheRankedRemediesGradesTicksAndLetters) {
  twoLineCase();
  EXPECT_EQ(table->HeadGrid->colCount(), 4);
  EXPECT_EQ(table->DrawGrid4->colCount(), 4);
  EXPECT_EQ(table->DrawGrid4->rowCount(), 2);
  EXPECT_EQ(table->PathGrid->rowCount(), 2);
  EXPECT_EQ(headNames(), (std::vector<std::string>{"acon", "bell", "dulc", "calc"}));

  // Grades in rank order, with their colours; an absent remedy is "0" on white.
  const std::vector<std::vector<std::pair<std::string, QColor>>> body = {
      {{"4", kGrade4}, {"3", Qt::cyan}, {"0", Qt::white}, {"1", Qt::yellow}},
      {{"1", Qt::yellow}, {"3", Qt::cyan}, {"2", Qt::green}, {"0", Qt::white}},
  };
  const QImage shot = image(table->DrawGrid4);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("line " + std::to_string(r) + " rank " + std::to_string(c));
      EXPECT_EQ(engine().cellText(c + 1, r + 4), body[r][c].first);
      const Rect cell = table->DrawGrid4->cellRect(c, r);
      EXPECT_EQ(shot.pixelColor(cell.left + 1, cell.top + 1), body[r][c].second);
      EXPECT_TRUE(anyPixel(shot, cell, [](QRgb p) { return qGray(p) < 100 && !isReddish(p); })) << "its digit";
    }

  // Head: names white on gray, the match counts on aqua.
  const QImage head = image(table->HeadGrid);
  const Rect name = table->HeadGrid->cellRect(0, 0);
  EXPECT_EQ(head.pixelColor(name.left, name.bottom - 1), QColor(128, 128, 128));
  EXPECT_TRUE(anyPixel(head, name, [](QRgb p) { return qGray(p) > 240; })) << "the name in white";
  EXPECT_EQ(fill(table->HeadGrid, 0, 1), QColor(Qt::cyan));
  EXPECT_EQ(utf8(engine().cellText(1, 1)), "2");

  // Path: both lines counted; the arm's line has its letter in red.
  EXPECT_TRUE(hasTick(0));
  EXPECT_TRUE(hasTick(1));
  const QImage path = image(table->PathGrid);
  EXPECT_FALSE(anyPixel(path, table->PathGrid->cellRect(1, 0), isReddish)) << "no letter for the main window";
  EXPECT_TRUE(anyPixel(path, table->PathGrid->cellRect(1, 1), isReddish)) << "the location letter";
  EXPECT_EQ(utf8(engine().cellText(0, 4)), "Голова Боль");

  // The remedy under the mouse in the head; beyond the columns it stays.
  const Rect second = table->HeadGrid->cellRect(1, 0);
  QTest::mouseMove(table->HeadGrid->viewport(), QPoint(second.left + 2, second.top + 5));
  EXPECT_EQ(table->PNameLabel->text(), QStringLiteral("bell"));
  QTest::mouseMove(table->HeadGrid->viewport(), QPoint(table->HeadGrid->cellRect(3, 0).right + 30, 5));
  EXPECT_EQ(table->PNameLabel->text(), QStringLiteral("bell"));

  // The selected title: blue with the focus, the inactive caption without.
  const Rect title = table->PathGrid->cellRect(2, 0);
  const QPoint away(title.right - 4, title.top + title.height() / 2);
  table->PathGrid->setFocus();
  settle();
  ASSERT_TRUE(table->PathGrid->hasFocus());
  EXPECT_EQ(image(table->PathGrid).pixelColor(away), QColor(Qt::blue));
  EXPECT_EQ(image(table->PathGrid).pixelColor(away.x(), table->PathGrid->cellRect(2, 1).top + 2), QColor(Qt::white));
  form->L1Text->setFocus();
  settle();
  EXPECT_EQ(image(table->PathGrid).pixelColor(away), toQColor(clInactiveCaption));
  EXPECT_TRUE(table->HideButton2->isChecked());
}

TEST_F(CaseTableTest, EverySwitchTurnsTheSelectedLineOffAndOnAgain) {
  struct Way {
    const char* name;
    std::function<void(CaseTableTest&)> act;  // on line 1, which is selected
  };
  const std::vector<Way> ways = {
      {"left click in the mark column", [](CaseTableTest& t) { t.click(t.table->PathGrid, 0, 1, Qt::LeftButton); }},
      {"Space",
       [](CaseTableTest& t) {
         QTest::keyClick(t.table->PathGrid, Qt::Key_Space);
         t.settle();
       }},
      {"HideButton2",
       [](CaseTableTest& t) {
         QTest::mouseClick(t.table->HideButton2, Qt::LeftButton);
         t.settle();
       }},
      {"N17",
       [](CaseTableTest& t) {
         t.table->N17->trigger();
         t.settle();
       }},
      {"Insert",
       [](CaseTableTest& t) {
         QTest::keyClick(t.table->PathGrid, Qt::Key_Insert);
         t.settle();
       }},
  };
  twoLineCase();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    table->PathGrid->setFocus();
    ASSERT_TRUE(table->PathGrid->setCurrent(2, 1));
    settle();
    ASSERT_TRUE(table->HideButton2->isChecked());

    form->caseSaved = 1;
    way.act(*this);
    EXPECT_EQ(form->caseSaved, 0) << "switching a line off is an edit of the case";
    ASSERT_EQ(engine().lineCount(), 2);
    EXPECT_TRUE(engine().line(1)->switchedOff);
    EXPECT_TRUE(hasTick(0));
    EXPECT_FALSE(hasTick(1));
    EXPECT_FALSE(table->HideButton2->isChecked());
    EXPECT_TRUE(rubric("Жар")->marks & 8) << "a switched-off line stays marked";
    // Dulc was only in the switched-off line; the line still shows the others.
    EXPECT_EQ(headNames(), (std::vector<std::string>{"acon", "bell", "calc"}));
    EXPECT_EQ(table->DrawGrid4->colCount(), 3);
    EXPECT_EQ(engine().cellText(1, 5), "1");
    EXPECT_EQ(engine().cellText(1, 1), "1") << "acon matches only the counted line";
    EXPECT_EQ(fill(table->DrawGrid4, 0, 1), QColor(Qt::yellow));

    form->caseSaved = 1;
    way.act(*this);
    EXPECT_EQ(form->caseSaved, 0);
    EXPECT_FALSE(engine().line(1)->switchedOff);
    EXPECT_TRUE(hasTick(1));
    EXPECT_TRUE(table->HideButton2->isChecked());
    EXPECT_EQ(table->DrawGrid4->colCount(), 4);
  }

  // Selecting another line moves the button with it.
  form->caseSaved = 1;
  engine().switchLine(0);
  form->repaintCaseTable();
  ASSERT_TRUE(table->PathGrid->setCurrent(2, 0));
  EXPECT_FALSE(table->HideButton2->isChecked());
  ASSERT_TRUE(table->PathGrid->setCurrent(2, 1));
  EXPECT_TRUE(table->HideButton2->isChecked());
  EXPECT_EQ(form->caseSaved, 1);
}

TEST_F(CaseTableTest, ClicksOutsideTheMarkColumnOrBelowTheLinesChangeNothing) {
  twoLineCase();
  click(table->PathGrid, 1, 0, Qt::LeftButton);
  click(table->PathGrid, 2, 0, Qt::RightButton);
  click(table->PathGrid, 2, 1, Qt::LeftButton);
  const Rect last = table->PathGrid->cellRect(0, 1);
  QTest::mouseClick(table->PathGrid->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(last.left + 2, last.bottom + 8));
  settle();
  ASSERT_EQ(engine().lineCount(), 2);
  EXPECT_FALSE(engine().line(0)->switchedOff);
  EXPECT_FALSE(engine().line(1)->switchedOff);

  // Without any line the buttons and keys do nothing, and the switch stays up.
  engine().deleteLine(1);
  engine().deleteLine(0);
  form->repaintCaseTable();
  settle();
  QTest::mouseClick(table->HideButton2, Qt::LeftButton);
  EXPECT_FALSE(table->HideButton2->isChecked());
  QTest::mouseClick(table->DelButton2, Qt::LeftButton);
  QTest::keyClick(table->PathGrid, Qt::Key_Delete);
  table->N17->trigger();
  EXPECT_EQ(engine().lineCount(), 0);
}

TEST_F(CaseTableTest, EveryDeletionRemovesTheLineAndUnmarksItsSymptom) {
  struct Way {
    const char* name;
    std::function<void(CaseTableTest&)> act;  // on line 0, which is selected
  };
  const std::vector<Way> ways = {
      {"right click in the mark column",
       [](CaseTableTest& t) { t.click(t.table->PathGrid, 0, 0, Qt::RightButton); }},
      {"Delete",
       [](CaseTableTest& t) {
         QTest::keyClick(t.table->PathGrid, Qt::Key_Delete);
         t.settle();
       }},
      {"DelButton2",
       [](CaseTableTest& t) {
         QTest::mouseClick(t.table->DelButton2, Qt::LeftButton);
         t.settle();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    twoLineCase();
    ASSERT_TRUE(table->PathGrid->setCurrent(2, 0));
    table->PathGrid->setFocus();
    settle();

    form->caseSaved = 1;
    way.act(*this);
    EXPECT_EQ(form->caseSaved, 0) << "a deleted line is an edit of the case";
    ASSERT_EQ(engine().lineCount(), 1);
    EXPECT_EQ(utf8(engine().line(0)->title), "Голова Жар");
    EXPECT_EQ(rubric("Боль")->marks & 1, 0) << "unmarked in the browser";
    EXPECT_EQ(rubric("Жар")->marks, 8);
    EXPECT_EQ(table->PathGrid->rowCount(), 1);
    EXPECT_EQ(table->DrawGrid4->rowCount(), 1);
    EXPECT_EQ(headNames(), (std::vector<std::string>{"bell", "dulc", "acon"}));

    engine().deleteLine(0);
    form->repaintCaseTable();
    settle();
  }
}

TEST_F(CaseTableTest, CompactAndFullTotalsAndTheThreeSortModes) {
  twoLineCase();
  Canvas& canvas = table->DrawGrid4->canvas();
  canvas.font = table->DrawGrid4->gridFont();
  const int h = canvas.textHeight("l");

  QTest::mouseClick(table->SumOnOffButton, Qt::LeftButton);
  settle();
  EXPECT_FALSE(table->compact());
  EXPECT_TRUE(table->SortButton1->isEnabled());
  EXPECT_TRUE(table->SortButton2->isEnabled());
  EXPECT_TRUE(table->Label3->isVisible());
  EXPECT_TRUE(table->Label4->isVisible());
  EXPECT_EQ(table->Label2->y(), 80);
  EXPECT_EQ(table->HeadGrid->rowCount(), 4);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(table->HeadGrid->rowHeight(r), h);
  EXPECT_EQ(table->HeadGrid->rowHeight(0), table->HeadGrid->clientHeight() - 3 * h - 3);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(fill(table->HeadGrid, 0, r), QColor(Qt::cyan));

  struct Mode {
    QObject* control;
    int mode;
    std::vector<std::string> names;
    QLabel* label;
    QToolButton* button;
  };
  const std::vector<Mode> modes = {
      {table->Label4, 2, {"bell", "acon", "calc", "dulc"}, table->Label4, table->SortButton2},
      {table->SortButton1, 1, {"bell", "acon", "dulc", "calc"}, table->Label3, table->SortButton1},
      {table->Label2, 0, {"acon", "bell", "dulc", "calc"}, table->Label2, table->SortButton0},
      {table->SortButton2, 2, {"bell", "acon", "calc", "dulc"}, table->Label4, table->SortButton2},
      {table->Label3, 1, {"bell", "acon", "dulc", "calc"}, table->Label3, table->SortButton1},
      {table->SortButton0, 0, {"acon", "bell", "dulc", "calc"}, table->Label2, table->SortButton0},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.control->objectName().toStdString());
    if (auto* label = qobject_cast<QLabel*>(m.control))
      QTest::mouseClick(label, Qt::LeftButton);
    else
      QTest::mouseClick(static_cast<QToolButton*>(m.control), Qt::LeftButton);
    settle();
    EXPECT_EQ(engine().sortMode(), m.mode);
    EXPECT_EQ(headNames(), m.names);
    for (QLabel* l : {table->Label2, table->Label3, table->Label4})
      EXPECT_EQ(textColor(l), l == m.label ? QColor(Qt::red) : QColor(Qt::black)) << l->objectName().toStdString();
    for (QToolButton* b : {table->SortButton0, table->SortButton1, table->SortButton2})
      EXPECT_EQ(b->isChecked(), b == m.button) << b->objectName().toStdString();
  }
  // The full totals of the top remedy: matches, sum, gradient sum (bell in mode 2).
  QTest::mouseClick(table->Label4, Qt::LeftButton);
  EXPECT_EQ(engine().cellText(1, 1), "2");
  EXPECT_EQ(engine().cellText(1, 2), "6");
  EXPECT_EQ(engine().cellText(1, 3), "8");

  // Back to compact: sorted by matches, the other modes out of reach.
  QTest::mouseClick(table->SumOnOffButton, Qt::LeftButton);
  settle();
  EXPECT_TRUE(table->compact());
  EXPECT_EQ(engine().sortMode(), 0);
  EXPECT_EQ(headNames(), (std::vector<std::string>{"acon", "bell", "dulc", "calc"}));
  EXPECT_FALSE(table->SortButton1->isEnabled());
  EXPECT_FALSE(table->SortButton2->isEnabled());
  EXPECT_FALSE(table->Label3->isVisible());
  EXPECT_FALSE(table->Label4->isVisible());
  EXPECT_EQ(table->Label2->y(), 119);
  EXPECT_EQ(textColor(table->Label2), QColor(Qt::red));
  EXPECT_EQ(table->HeadGrid->rowCount(), 2);
  EXPECT_EQ(table->HeadGrid->rowHeight(0), table->HeadGrid->clientHeight() - h - 1);
}

TEST_F(CaseTableTest, SplitterRefusesAPathGridNarrowerThan250Pixels) {
  const int start = table->PathGrid->width();
  ASSERT_GE(start, 280);
  dragSplitter(-(start - 200));
  EXPECT_EQ(table->PathGrid->width(), start) << "refused, not clamped";
  dragSplitter(-(start - 250));
  EXPECT_EQ(table->PathGrid->width(), 250);
  dragSplitter(-1);
  EXPECT_EQ(table->PathGrid->width(), 250);
  dragSplitter(60);
  EXPECT_EQ(table->PathGrid->width(), 310);

  // The head follows the body, and the title column the path grid's width.
  EXPECT_EQ(table->HeadGrid->width(), table->DrawGrid4->width());
  EXPECT_EQ(table->HeadGrid->mapTo(table, QPoint(0, 0)).x(), table->DrawGrid4->x());
  EXPECT_EQ(table->PathGrid->colWidth(2), 310 - 1 - table->PathGrid->colWidth(0) - table->PathGrid->colWidth(1));
}

TEST_F(CaseTableTest, GridsScrollTogetherAndTheHeadNamesTheRemedyUnderTheMouse) {
  // Forty remedies and ten lines: more than the body shows either way.
  JProperty* wide = rubric("Боль");
  wide->remedies->clearEntries();
  for (int i = 0; i < 40; ++i) wide->remedies->appendEntry(remedy("Rem" + std::to_string(10 + i)), 1 + i % 4);
  for (int32_t bit : {1, 2, 4, 8, 16}) mark(wide, bit);
  setRemedies(rubric("Жар"), {{"Rem10", 2}});
  for (int32_t bit : {1, 2, 4, 8, 16}) mark(rubric("Жар"), bit);
  ASSERT_EQ(table->DrawGrid4->colCount(), 40);
  ASSERT_LT(table->DrawGrid4->visibleColCount(), 40);
  ASSERT_LT(table->DrawGrid4->visibleRowCount(), 10);

  table->DrawGrid4->setLeftCol(5);
  EXPECT_EQ(table->HeadGrid->leftCol(), 5);
  table->DrawGrid4->setTopRow(3);
  EXPECT_EQ(table->PathGrid->topRow(), 3);
  table->PathGrid->setTopRow(1);
  EXPECT_EQ(table->DrawGrid4->topRow(), 1);
  table->HeadGrid->setLeftCol(2);
  EXPECT_EQ(table->DrawGrid4->leftCol(), 2);

  // The name of the remedy under the mouse, in bold.
  table->DrawGrid4->setLeftCol(0);
  settle();
  const Rect third = table->HeadGrid->cellRect(2, 0);
  QTest::mouseMove(table->HeadGrid->viewport(), QPoint(third.left + 2, third.top + 5));
  EXPECT_EQ(table->PNameLabel->text(), toQString(engine().cellText(3, 0)));
  EXPECT_FALSE(table->PNameLabel->text().isEmpty());
  EXPECT_TRUE(table->PNameLabel->font().bold());

  // At the far end the head still stands above the body, and the body
  // beside the path grid, although only the body has a vertical scroll bar
  // and the path grid always has a horizontal one.
  EXPECT_EQ(table->HeadGrid->clientWidth(), table->DrawGrid4->clientWidth());
  EXPECT_EQ(table->PathGrid->clientHeight(), table->DrawGrid4->clientHeight());
  for (int w = 16; w <= 40; w += 3) {
    SCOPED_TRACE("column width " + std::to_string(w));
    table->DrawGrid4->setDefaultColWidth(w);
    table->HeadGrid->setDefaultColWidth(w);
    table->DrawGrid4->setLeftCol(40);
    settle();
    const Rect last = table->DrawGrid4->cellRect(39, table->DrawGrid4->topRow());
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.right, table->DrawGrid4->clientWidth());
    EXPECT_EQ(table->HeadGrid->leftCol(), table->DrawGrid4->leftCol());
  }
  table->PathGrid->setFocus();
  QTest::keyClick(table->PathGrid, Qt::Key_End, Qt::ControlModifier);
  settle();
  EXPECT_EQ(table->PathGrid->row(), 9);
  EXPECT_GT(table->PathGrid->topRow(), 0);
  EXPECT_EQ(table->DrawGrid4->topRow(), table->PathGrid->topRow());

  // With few remedies only the path grid has a horizontal scroll bar; the
  // rows still line up at the bottom.
  wide->remedies->clearEntries();
  wide->remedies->appendEntry(remedy("Rem10"), 1);
  engine().switchLine(0);  // the engine recounts on a change of its lines
  engine().switchLine(0);
  form->repaintCaseTable();
  settle();
  ASSERT_EQ(table->DrawGrid4->colCount(), 1);
  EXPECT_EQ(table->PathGrid->clientHeight(), table->DrawGrid4->clientHeight());
  QTest::keyClick(table->PathGrid, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(table->PathGrid, Qt::Key_End, Qt::ControlModifier);
  settle();
  EXPECT_EQ(table->DrawGrid4->topRow(), table->PathGrid->topRow());
}

// The user sizes the head's columns and rows by their borders; a body column
// follows its head column, so each grade stays under its remedy's name.
TEST_F(CaseTableTest, HeadBordersAreDraggedAndTheBodyColumnFollows) {
  twoLineCase();
  DrawGrid* head = table->HeadGrid;
  DrawGrid* body = table->DrawGrid4;
  auto drag = [&](QPoint from, QPoint by) {
    QTest::mouseMove(head->viewport(), from);
    QTest::mousePress(head->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(head->viewport(), from + by);
    QTest::mouseRelease(head->viewport(), Qt::LeftButton, Qt::NoModifier, from + by);
    settle();
  };
  const int width = head->colWidth(0);
  const Rect first = head->cellRect(0, 0);
  drag(QPoint(first.right, first.top + 10), QPoint(25, 0));
  EXPECT_EQ(head->colWidth(0), width + 25);
  EXPECT_EQ(body->colWidth(0), width + 25);
  EXPECT_EQ(head->colWidth(1), width) << "the other columns keep their widths";
  for (int c = 0; c < 3; ++c) EXPECT_EQ(head->cellRect(c, 1).left, body->cellRect(c, 0).left) << "column " << c;

  const int names = head->rowHeight(0);
  drag(QPoint(first.left + 5, head->cellRect(0, 0).bottom), QPoint(0, -10));
  EXPECT_EQ(head->rowHeight(0), names - 10);
  EXPECT_EQ(body->colWidth(0), width + 25) << "a row drag leaves the columns";
}

TEST_F(CaseTableTest, FontSizeSetsTheThreeGridsAndTheirRowsAndColumns) {
  twoLineCase();
  table->setCaseTableFontSize(12);
  settle();
  EXPECT_EQ(table->caseTableFontSize(), 12);
  for (DrawGrid* g : {table->HeadGrid, table->DrawGrid4, table->PathGrid}) EXPECT_EQ(g->gridFont().size, 12);
  Canvas& canvas = table->DrawGrid4->canvas();
  canvas.font = table->DrawGrid4->gridFont();
  const int h = canvas.textHeight("l");
  const int w = canvas.textWidth("999");
  EXPECT_GT(h, 12);
  EXPECT_EQ(table->DrawGrid4->defaultRowHeight(), h);
  EXPECT_EQ(table->PathGrid->defaultRowHeight(), h);
  EXPECT_EQ(table->HeadGrid->rowHeight(1), h);
  EXPECT_EQ(table->HeadGrid->rowHeight(0), 136 - h - 1);
  EXPECT_EQ(table->DrawGrid4->defaultColWidth(), w);
  EXPECT_EQ(table->PathGrid->colWidth(1), w);

  // The compact toggle keeps the size.
  QTest::mouseClick(table->SumOnOffButton, Qt::LeftButton);
  EXPECT_EQ(table->caseTableFontSize(), 12);
  EXPECT_EQ(table->HeadGrid->rowHeight(3), h);
  EXPECT_EQ(table->HeadGrid->rowHeight(0), 136 - 3 * h - 3);
}

}  // namespace
