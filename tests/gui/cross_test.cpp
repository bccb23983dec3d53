// The St Andrew's Cross: the workspace with its four arms, their lists in
// every mode, marking with the arm's own bit, the keyboard, the commands of
// the tool bar, the main window's resets and the result window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QFontMetrics>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/caseengine.h"
#include "gui_fixture.h"
#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "platform/helpviewer.h"
#include "ui/CaseTable.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/Icons.h"
#include "ui/RemedyTextWindow.h"
#include "ui/MainWindow.h"
#include "ui/cross/CrossResultWindow.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/cross/ArmWindow.h"
#include "ui/appvalues.h"

namespace {

using guitest::cp;

constexpr int32_t kMain = ArmWindow::kMainSymptom;
constexpr int32_t kConc = ArmWindow::kConcomitant;
constexpr int32_t kLoc = ArmWindow::kLocation;
constexpr int32_t kMod = ArmWindow::kModality;

// The repertory of the tests, written as dat.dat beside the "executable":
//   ГОЛОВА            БОЛЬ (Acon 4, Bell 3, Cham 4) with утром, <Iвечером {M}, см. ЖАР (reference)
//                     ЛОБ {L} (Acon 4, Bell 3, Cham 3, Dulc 4)
//                     УХУДШЕНИЕ ОТ ХОЛОДА {M} with на ветру {M}, днём
//                     ЖАР (a cross reference), ПУСТО (no remedies)
//   ГОЛОВА, ПРОДОЛЖЕНИЕ (continuation)   ЗАТЫЛОК {L}
//   МОДАЛЬНОСТИ В ОБЩЕМ                  ХОЛОД {M}, ТЕПЛО {M}
void writeRepertory(const std::string& path) {
  Repertory root;
  auto remedy = [&](const char* name) {
    const int32_t k = root.remedyNames->indexOf(name);
    return k >= 0 ? k : root.remedyNames->add(name);
  };
  auto fill = [&](RemedyList& list, std::vector<std::pair<const char*, int>> entries) {
    for (auto [name, grade] : entries) list.appendEntry(remedy(name), static_cast<uint8_t>(grade));
  };
  auto rubric = [&](Chapter* c, const char* text, uint8_t flags, std::vector<std::pair<const char*, int>> entries) {
    Rubric* r = c->newRubric();
    r->text = cp(text);
    r->flags = flags;
    fill(*r->remedies, std::move(entries));
    return r;
  };
  auto sub = [&](Rubric* r, const char* text, uint8_t flags, std::vector<std::pair<const char*, int>> entries) {
    SubRubric* s = r->newSubRubric();
    s->text = cp(text);
    s->flags = flags;
    fill(*s->remedies, std::move(entries));
    return s;
  };

  Chapter* head = root.chapters->newChapter();
  head->name = cp("ГОЛОВА");
  Rubric* pain = rubric(head, "БОЛЬ", 3, {{"Acon", 4}, {"Bell", 3}, {"Cham", 4}});
  sub(pain, "утром", 3, {{"Acon", 1}});
  sub(pain, "<Iвечером", 3 | kFlagModality, {{"Bell", 2}});
  sub(pain, "см. ЖАР", 3, {})->reference = 1;
  rubric(head, "ЛОБ", 3 | kFlagLocation, {{"Acon", 4}, {"Bell", 3}, {"Cham", 3}, {"Dulc", 4}});
  Rubric* worse = rubric(head, "УХУДШЕНИЕ ОТ ХОЛОДА", 3 | kFlagModality, {{"Bell", 1}});
  sub(worse, "на ветру", 3 | kFlagModality, {{"Bell", 1}});
  sub(worse, "днём", 3, {{"Cham", 1}});
  rubric(head, "ЖАР", 3, {})->reference = 1;
  rubric(head, "ПУСТО", 3, {});

  Chapter* more = root.chapters->newChapter();
  more->name = cp("ГОЛОВА, ПРОДОЛЖЕНИЕ");
  more->continuation = 1;
  rubric(more, "ЗАТЫЛОК", 3 | kFlagLocation, {{"Bell", 3}});

  Chapter* general = root.chapters->newChapter();
  general->name = cp("МОДАЛЬНОСТИ В ОБЩЕМ");
  rubric(general, "ХОЛОД", 3 | kFlagModality, {{"Acon", 2}});
  rubric(general, "ТЕПЛО", 3 | kFlagModality, {{"Bell", 1}});

  root.saveDatabase(path);
}

bool isRed(QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90; }
bool isGreen(QRgb p) { return qGreen(p) > 70 && qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; }
bool isDark(QRgb p) { return qRed(p) < 120 && qGreen(p) < 120 && qBlue(p) < 120; }

template <typename Test>
bool anyPixel(const QImage& image, const Rect& r, Test test) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (test(image.pixel(x, y))) return true;
  return false;
}

// How a row of an arm's grid is drawn: the tick in the mark column, and the
// colour and left edge of its text.
struct RowLook {
  bool tick = false;
  bool green = false;
  bool red = false;
  bool dark = false;
  int inkLeft = -1;  // leftmost x of the text's ink, relative to the cell
};

RowLook lookOf(DrawGrid* grid, int row) {
  grid->repaintNow();
  const QImage image = grid->viewport()->grab().toImage();
  RowLook look;
  const Rect mark = grid->cellRect(0, row);
  const Rect text = grid->cellRect(1, row);
  if (mark.isEmpty() || text.isEmpty()) return look;
  look.tick = anyPixel(image, mark, isRed);
  const Rect visible{text.left, text.top, std::min(text.right, image.width()), text.bottom};
  look.green = anyPixel(image, visible, isGreen);
  look.red = anyPixel(image, visible, isRed);
  look.dark = anyPixel(image, visible, isDark);
  for (int x = visible.left; x < visible.right && look.inkLeft < 0; ++x)
    for (int y = visible.top; y < visible.bottom; ++y)
      if (qGray(image.pixel(x, y)) < 200) {
        look.inkLeft = x - text.left;
        break;
      }
  return look;
}

std::string itemText(const RowEntry& item) { return item.empty() ? std::string("-") : std::string(item.text()); }

class CrossTest : public guitest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    writeRepertory((dir / "dat.dat").string());

    // The order of the start-up: the workspace with its arms first.
    workspace = new CrossWorkspace();
    workspace->createArms();
    result = new CrossResultWindow();
    mainWindow = &openMainWindow({workspace, result, nullptr, nullptr});
    workspace->resize(900, 640);
    workspace->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace));
    workspace->arrangeArms();
    settle();
    root = mainWindow->dataRoot.get();
    engine = &mainWindow->caseEvents->session().engine();
    head = root->chapters->chapter(0);
  }

  void TearDown() override {
    MainWindowFixture::TearDown();  // the main window goes first
    mainWindow = nullptr;
    delete result;
    delete workspace;
  }

  // Besides the main window's grids, the arms' grids paint, which brings
  // their row counts into line with their lists.
  void settle() override {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    MainWindowFixture::settle();
    if (!workspace) return;
    for (ArmWindow* a : workspace->arms()) {
      a->rubricGrid()->repaintNow();
      a->subRubricGrid()->repaintNow();
    }
  }

  ArmWindow* arm(int32_t bit) { return workspace->armByBit(bit); }

  // The texts an arm lists in its rubric grid, in row order.
  std::vector<std::string> rubricRows(ArmWindow* a) {
    std::vector<std::string> out;
    for (int32_t row = 0; row < a->rubricRows().count(); ++row) out.push_back(itemText(a->rubricRows().at(row)));
    return out;
  }
  std::vector<std::string> subRubricRows(ArmWindow* a) {
    std::vector<std::string> out;
    for (int32_t row = 0; row < a->subRubricRowCount(); ++row) out.push_back(a->subRubricRowAt(row)->text.str());
    return out;
  }

  void activate(ArmWindow* a, QWidget* focus) {
    workspace->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(workspace));
    workspace->armArea()->setActiveSubWindow(a);
    focus->setFocus();
    settle();
  }

  std::vector<std::pair<int32_t, std::string>> lines() {
    std::vector<std::pair<int32_t, std::string>> out;
    for (int32_t i = 0; i < engine->lineCount(); ++i) {
      const CaseLine* line = engine->line(i);
      out.emplace_back(line->mark, line->lineSubRubric ? line->lineSubRubric->text : line->lineRubric->text);
    }
    return out;
  }

  MainWindow* mainWindow = nullptr;
  CrossWorkspace* workspace = nullptr;
  CrossResultWindow* result = nullptr;
  Repertory* root = nullptr;
  CaseEngine* engine = nullptr;
  Chapter* head = nullptr;
};

// ---- Workspace: tool bar, arms, placement ----

TEST_F(CrossTest, WorkspaceHasItsArmsToolBarAndStartState) {
  EXPECT_EQ(workspace->windowTitle(), QStringLiteral("Реперторизация по Кресту Святого Андрея"));
  struct Expected {
    int32_t bit;
    QString caption;
  };
  const Expected arms[] = {{kConc, QStringLiteral("Сопутствующий симптом")},
                           {kLoc, QStringLiteral("Локализация")},
                           {kMod, QStringLiteral("Модальность")},
                           {kMain, QStringLiteral("Основной симптом")}};
  const QList<ArmWindow*> list = workspace->arms();
  ASSERT_EQ(list.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i]->armBit, arms[i].bit);
    EXPECT_EQ(list[i]->windowTitle(), arms[i].caption);
    EXPECT_EQ(workspace->armByBit(arms[i].bit), list[i]);
  }
  EXPECT_EQ(workspace->armByBit(1), nullptr);
  EXPECT_EQ(workspace->activeArm(), arm(kMain));
  EXPECT_TRUE(workspace->showAll);
  // The workspace has had the keyboard: the main-symptom arm's rubric grid
  // took it, which selects that arm's current row.
  EXPECT_EQ(QApplication::focusWidget(), arm(kMain)->rubricGrid());
  EXPECT_EQ(workspace->activeArmBit, kMain);

  struct Button {
    const char* name;
    int left;
    QString hint;
  };
  const Button buttons[] = {
      {"chaptersButton", 5, QStringLiteral("Перейти в окно выбора глав")},
      {"arrangeButton", 28, QStringLiteral("Расположение всех окон без перекрытия")},
      {"markToggleButton", 61, QStringLiteral("Отметить/снять отметку симптома")},
      {"clearButton", 84, QStringLiteral("Отменить выбор всех симптомов")},
      {"showMarkedButton", 107, QStringLiteral("Отобразить только выбранные симптомы")},
      {"remediesButton", 130, QStringLiteral("Показать список препаратов")},
      {"resultButton", 165, QStringLiteral("Результат реперторизации")},
      {"generalModalityButton", 188, QStringLiteral("Показать модальность в общем")},
      {"singleListButton", 216, QStringLiteral("Показать в виде списка")},
      {"twoListsButton", 216, QStringLiteral("Показать в виде дерева")},
      {"helpButton", 253, QStringLiteral("Помощь")},
      {"exitButton", 276, QStringLiteral("Выход из программы")},
  };
  for (const Button& b : buttons) {
    auto* button = workspace->findChild<QToolButton*>(QString::fromLatin1(b.name));
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->x(), b.left) << b.name;
    EXPECT_EQ(button->toolTip(), b.hint) << b.name;
  }
  EXPECT_EQ(workspace->generalModalityButton()->text(), QStringLiteral("M"));
  EXPECT_TRUE(workspace->generalModalityButton()->font().bold());
  EXPECT_EQ(workspace->generalModalityButton()->font().pixelSize(), 16);
  EXPECT_TRUE(workspace->singleListButton()->isVisible());
  EXPECT_FALSE(workspace->twoListsButton()->isVisible());
  EXPECT_TRUE(workspace->generalModalityPartner()->isChecked());
  EXPECT_FALSE(workspace->generalModalityPartner()->isVisible());
  EXPECT_EQ(workspace->showMarkedCommand()->text(), QStringLiteral("Скрыть"));
  EXPECT_FALSE(workspace->showMarkedCommand()->isVisible());

  // The arms' own hints.
  for (ArmWindow* a : list) {
    EXPECT_EQ(a->rubricSearchNext()->toolTip(), QStringLiteral("Поиск следующего совпадения"));
    EXPECT_EQ(a->subRubricSearchNext()->toolTip(), QStringLiteral("Поиск следующего совпадения"));
    EXPECT_EQ(a->rubricGrid()->toolTip(), QStringLiteral("Выберите симптомы"));
  }
}

TEST_F(CrossTest, ArmsSitInTheCrossAfterArrangeAndEveryResize) {
  auto expectCross = [&](const char* when) {
    const QRect mainRect = arm(kMain)->geometry();
    const QRect loc = arm(kLoc)->geometry();
    const QRect mod = arm(kMod)->geometry();
    const QRect conc = arm(kConc)->geometry();
    for (ArmWindow* a : workspace->arms())
      EXPECT_FALSE(a->isMinimized() || a->isMaximized()) << when << ": " << a->windowTitle().toStdString();
    EXPECT_LT(mainRect.x(), loc.x()) << when;
    EXPECT_EQ(mainRect.y(), loc.y()) << when;
    EXPECT_EQ(mainRect.x(), mod.x()) << when;
    EXPECT_LT(mainRect.y(), mod.y()) << when;
    EXPECT_EQ(conc.x(), loc.x()) << when;
    EXPECT_EQ(conc.y(), mod.y()) << when;
    // The four fill the frame edge to edge without overlapping.
    const QRect area = workspace->armArea()->viewport()->rect();
    EXPECT_FALSE(mainRect.intersects(loc) || mainRect.intersects(mod) || mainRect.intersects(conc)) << when;
    EXPECT_EQ(mainRect.topLeft(), area.topLeft()) << when;
    EXPECT_EQ(loc.topRight(), area.topRight()) << when;
    EXPECT_EQ(mod.bottomLeft(), area.bottomLeft()) << when;
    EXPECT_EQ(conc.bottomRight(), area.bottomRight()) << when;
    EXPECT_EQ(loc.left(), mainRect.right() + 1) << when;
    EXPECT_EQ(conc.left(), mod.right() + 1) << when;
    EXPECT_EQ(mod.top(), mainRect.bottom() + 1) << when;
    EXPECT_EQ(conc.top(), loc.bottom() + 1) << when;
  };
  expectCross("after arrange");

  workspace->resize(1000, 760);
  settle();
  expectCross("after a resize");

  // A minimised and a maximised arm are brought back into the pattern, by
  // the arrange command and by the next resize alike.
  arm(kMod)->showMinimized();
  arm(kLoc)->showMaximized();
  settle();
  workspace->arrangeButton()->click();
  settle();
  expectCross("after arrange with a minimised and a maximised arm");

  // The arm the user works in stays active, its grid keeps the focus.
  arm(kConc)->showMinimized();
  activate(arm(kMain), arm(kMain)->rubricGrid());
  arm(kMain)->showMaximized();
  settle();
  workspace->resize(820, 600);
  settle();
  EXPECT_EQ(workspace->activeArm(), arm(kMain));
  EXPECT_TRUE(arm(kMain)->rubricGrid()->hasFocus());
  expectCross("after a resize with a minimised and a maximised arm");
}

TEST_F(CrossTest, CloseRequestsAreRefused) {
  mainWindow->hide();
  workspace->close();
  settle();
  EXPECT_TRUE(workspace->isVisible());
  EXPECT_TRUE(mainWindow->isVisible()) << "a close request brings the main window forward";
  for (ArmWindow* a : workspace->arms()) {
    EXPECT_FALSE(a->close());
    EXPECT_TRUE(a->isVisible());
  }
  EXPECT_EQ(workspace->arms().size(), 4);
}

TEST_F(CrossTest, HelpAndExitButtonsRunTheMainWindowsCommands) {
  ASSERT_NE(mainWindow->helpCommands(), nullptr);
  workspace->helpButton()->click();
  settle();
  HelpViewer* viewer = mainWindow->helpCommands()->helpViewer();
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->currentAnchor(), QStringLiteral("СОДЕРЖАНИЕ"));
  EXPECT_TRUE(workspace->findChildren<HelpViewer*>().isEmpty()) << "one help window for the whole program";
  viewer->hide();

  // Exit asks to save the unsaved case; Cancel goes on working.
  click(arm(kMain)->rubricGrid(), 0, 0);
  dialogs::testing::setNextAnswer(dialogs::MsgAnswer::Cancel);
  workspace->exitButton()->click();
  EXPECT_TRUE(dialogs::testing::lastMessage().text.endsWith(QStringLiteral("\nСохранить данный случай в файл")));
  EXPECT_EQ(engine->lineCount(), 1);
}

TEST_F(CrossTest, ArmResizeIsClampedTo100Pixels) {
  ArmWindow* a = arm(kMain);
  a->resize(40, 300);
  EXPECT_EQ(a->width(), 100);
  a->resize(300, 20);
  EXPECT_EQ(a->height(), 100);
  a->resize(150, 120);
  EXPECT_EQ(a->size(), QSize(150, 120));
}

// ---- What the arms list ----

TEST_F(CrossTest, EachArmListsItsClassOfTheChapter) {
  const std::vector<std::string> all = {cp("БОЛЬ"), cp("ЛОБ"), cp("УХУДШЕНИЕ ОТ ХОЛОДА"), cp("ЖАР"), cp("ПУСТО")};
  EXPECT_EQ(rubricRows(arm(kMain)), all);
  EXPECT_EQ(rubricRows(arm(kConc)), all);
  EXPECT_EQ(rubricRows(arm(kLoc)), (std::vector<std::string>{cp("ЛОБ"), cp("ЗАТЫЛОК")}))
      << "the location arm lists the group's location rubrics across its continuation chapters";
  EXPECT_EQ(rubricRows(arm(kMod)), (std::vector<std::string>{cp("УХУДШЕНИЕ ОТ ХОЛОДА")}));

  // A modality rubric whose text names a worsening is a heading: red and set
  // in by three blanks, marked or not; the location rubric is drawn plainly.
  ArmWindow* main = arm(kMain);
  const int blank = main->rubricGrid()->canvas().textWidth(" ");
  click(main->rubricGrid(), 0, 2);
  click(main->rubricGrid(), 1, 0);
  const RowLook heading = lookOf(main->rubricGrid(), 2);
  const RowLook plain = lookOf(main->rubricGrid(), 1);
  EXPECT_TRUE(heading.tick);
  EXPECT_TRUE(heading.red);
  EXPECT_FALSE(heading.green);
  EXPECT_FALSE(plain.red);
  EXPECT_GE(heading.inkLeft - plain.inkLeft, 3 * blank - 1);

  // The location list is the group's in the continuation chapter too.
  mainWindow->browser()->chapterListPressed(MouseButton::Left, 0, 5, mainWindow->browser()->chapterList()->cellRect(0, 1).top + 2);
  EXPECT_EQ(arm(kLoc)->currentChapter, root->chapters->chapter(1));
  EXPECT_EQ(rubricRows(arm(kLoc)), (std::vector<std::string>{cp("ЛОБ"), cp("ЗАТЫЛОК")}));
}

TEST_F(CrossTest, ModalityArmListsModalitySubRubricsAndGeneralModalitiesWithM) {
  ArmWindow* mod = arm(kMod);
  ArmWindow* main = arm(kMain);
  // The first listed rubric is current after a chapter load; the modality
  // arm lists only its modality sub-rubrics, the other arms all of them.
  EXPECT_EQ(subRubricRows(mod), (std::vector<std::string>{cp("на ветру")}));
  EXPECT_EQ(subRubricRows(main), (std::vector<std::string>{cp("утром"), cp("<Iвечером"), cp("см. ЖАР")}));

  workspace->generalModalityButton()->click();
  EXPECT_TRUE(mod->generalModality);
  EXPECT_FALSE(workspace->generalModalityPartner()->isChecked());
  EXPECT_EQ(rubricRows(mod), (std::vector<std::string>{cp("ХОЛОД"), cp("ТЕПЛО")}));
  EXPECT_EQ(rubricRows(main).size(), 5u) << "only the modality arm follows M";
  // Whatever chapter is chosen.
  mainWindow->browser()->chapterListPressed(MouseButton::Left, 0, 5, mainWindow->browser()->chapterList()->cellRect(0, 1).top + 2);
  EXPECT_EQ(rubricRows(mod), (std::vector<std::string>{cp("ХОЛОД"), cp("ТЕПЛО")}));

  workspace->generalModalityButton()->click();
  EXPECT_FALSE(mod->generalModality);
  EXPECT_TRUE(rubricRows(mod).empty()) << "the continuation chapter has no modality rubric";
  mod->rubricGrid()->repaintNow();
  EXPECT_EQ(mod->rubricGrid()->rowCount(), 1) << "an empty list shows one blank row";
  // Loaded with an empty list, the arm's search box is off.
  mainWindow->browser()->chapterListPressed(MouseButton::Left, 0, 5, mainWindow->browser()->chapterList()->cellRect(0, 1).top + 2);
  EXPECT_FALSE(mod->rubricSearchBox()->isEnabled());
  EXPECT_EQ(mod->currentRubric, nullptr);
}

TEST_F(CrossTest, ModalityArmShowsOnlyItsMarkedEntriesWithMUpAndDown) {
  ArmWindow* mod = arm(kMod);
  click(mod->subRubricGrid(), 0, 0);  // на ветру, under УХУДШЕНИЕ ОТ ХОЛОДА
  workspace->generalModalityButton()->click();
  click(mod->rubricGrid(), 0, 0);  // ХОЛОД, a general modality
  ASSERT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{kMod, cp("на ветру")}, {kMod, cp("ХОЛОД")}}));

  workspace->showMarkedButton()->click();
  EXPECT_EQ(rubricRows(mod), (std::vector<std::string>{cp("ХОЛОД")}));
  workspace->generalModalityButton()->click();
  EXPECT_EQ(rubricRows(mod), (std::vector<std::string>{cp("УХУДШЕНИЕ ОТ ХОЛОДА")}));
  click(mod->rubricGrid(), 1, 0);
  EXPECT_EQ(subRubricRows(mod), (std::vector<std::string>{cp("на ветру")}));
}

TEST_F(CrossTest, MTurnsTheModalitySearchOnOverTheGeneralModalitiesAndOffAgain) {
  ArmWindow* mod = arm(kMod);
  // The continuation chapter has no modality rubric: the search is off.
  mainWindow->browser()->chapterListPressed(MouseButton::Left, 0, 5, mainWindow->browser()->chapterList()->cellRect(0, 1).top + 2);
  ASSERT_FALSE(mod->rubricSearchBox()->isEnabled());

  workspace->generalModalityButton()->click();
  ASSERT_EQ(rubricRows(mod), (std::vector<std::string>{cp("ХОЛОД"), cp("ТЕПЛО")}));
  EXPECT_TRUE(mod->rubricSearchBox()->isEnabled());
  EXPECT_TRUE(mod->rubricSearchNext()->isEnabled());
  activate(mod, mod->rubricGrid());
  type(mod->rubricGrid(), QStringLiteral("теп"));
  EXPECT_EQ(mod->rubricSearchBox()->text(), QStringLiteral("теп"));
  EXPECT_EQ(mod->rubricGrid()->row(), 1);
  EXPECT_EQ(mod->currentRubric, root->chapters->chapter(2)->rubric(1));

  // Back to the chapter's empty list: off again, the text kept.
  workspace->generalModalityButton()->click();
  EXPECT_FALSE(mod->rubricSearchBox()->isEnabled());
  EXPECT_FALSE(mod->rubricSearchNext()->isEnabled());
  EXPECT_EQ(mod->rubricSearchBox()->text(), QStringLiteral("теп"));
}

TEST_F(CrossTest, SingleListInterleavesIndentedSubRubricsAndSearchesThem) {
  ArmWindow* main = arm(kMain);
  workspace->singleListButton()->click();
  settle();
  EXPECT_TRUE(main->singleList);
  EXPECT_TRUE(main->subRubricGrid()->isHidden());
  EXPECT_FALSE(main->subRubricSearchBox()->isVisible());
  EXPECT_TRUE(workspace->twoListsButton()->isVisible());
  EXPECT_FALSE(workspace->singleListButton()->isVisible());
  EXPECT_EQ(main->rubricGrid()->width(), main->widget()->width());

  EXPECT_EQ(rubricRows(main),
            (std::vector<std::string>{cp("БОЛЬ"), cp("утром"), cp("<Iвечером"), cp("см. ЖАР"), cp("ЛОБ"),
                                      cp("УХУДШЕНИЕ ОТ ХОЛОДА"), cp("на ветру"), cp("днём"), cp("ЖАР"),
                                      cp("ПУСТО")}));
  EXPECT_EQ(main->rubricRows().at(1).subRubric, head->rubric(0)->subRubric(0));
  EXPECT_TRUE(main->rubricRows().at(10).empty());
  // The modality arm's list carries only the modality sub-rubrics.
  EXPECT_EQ(rubricRows(arm(kMod)), (std::vector<std::string>{cp("УХУДШЕНИЕ ОТ ХОЛОДА"), cp("на ветру")}));

  // A sub-rubric row is drawn five blanks further in than a rubric row.
  const int blank = main->rubricGrid()->canvas().textWidth(" ");
  const RowLook rubric = lookOf(main->rubricGrid(), 4);
  const RowLook subRow = lookOf(main->rubricGrid(), 1);
  ASSERT_GE(rubric.inkLeft, 0);
  EXPECT_GE(subRow.inkLeft - rubric.inkLeft, 5 * blank - 1);

  // The mark column of a sub-rubric row marks the sub-rubric.
  click(main->rubricGrid(), 0, 1);
  EXPECT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{kMain, cp("утром")}}));
  EXPECT_EQ(engine->line(0)->lineRubric, nullptr);
  EXPECT_EQ(head->rubric(0)->subRubric(0)->marks, kMain);
  EXPECT_EQ(head->rubric(0)->marks, 0);

  // The search box finds sub-rubric rows by their own text.
  main->rubricSearchBox()->setText(toQString(cp("на в")));
  EXPECT_EQ(main->rubricSearchRow, 6);
  EXPECT_EQ(main->rubricGrid()->row(), 6);
  EXPECT_EQ(main->currentSubRubric, head->rubric(2)->subRubric(0));
  EXPECT_EQ(main->currentRubric, nullptr);

  // Back to two grids.
  workspace->twoListsButton()->click();
  settle();
  EXPECT_FALSE(main->singleList);
  EXPECT_FALSE(main->subRubricGrid()->isHidden());
  EXPECT_EQ(main->subRubricGrid()->width(), main->widget()->width() / 2);
  EXPECT_EQ(rubricRows(main).size(), 5u);
}

// ---- Marking ----

TEST_F(CrossTest, MarkingUsesTheArmsOwnBitAndLine) {
  ArmWindow* loc = arm(kLoc);
  ArmWindow* main = arm(kMain);
  Rubric* forehead = head->rubric(1);
  mainWindow->caseEvents->setSaved(1);

  // Marked first in the main window, then in the location arm: two lines.
  ASSERT_TRUE(mainWindow->browser()->markToggle(forehead, nullptr));
  click(loc->rubricGrid(), 0, 0);
  EXPECT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{1, cp("ЛОБ")}, {kLoc, cp("ЛОБ")}}));
  EXPECT_EQ(forehead->marks, 1 | kLoc);
  EXPECT_EQ(mainWindow->caseSaved(), false);
  EXPECT_EQ(workspace->activeArmBit, kLoc);
  EXPECT_EQ(loc->currentRubric, forehead);
  EXPECT_TRUE(workspace->markToggleButton()->isChecked());

  // In the main-symptom arm the rubric carries no mark of its own: black,
  // no tick. Its own press adds its own line; the other marks stay.
  RowLook look = lookOf(main->rubricGrid(), 1);
  EXPECT_FALSE(look.tick);
  EXPECT_FALSE(look.green);
  EXPECT_TRUE(look.dark);
  click(main->rubricGrid(), 0, 1);
  EXPECT_EQ(forehead->marks, 1 | kLoc | kMain);
  EXPECT_EQ(engine->lineCount(), 3);
  click(main->rubricGrid(), 1, 0);  // the marked row no longer selected
  look = lookOf(main->rubricGrid(), 1);
  EXPECT_TRUE(look.tick);
  EXPECT_TRUE(look.green);

  // Unmarking in the arm deletes only its line.
  click(loc->rubricGrid(), 0, 0);
  EXPECT_EQ(forehead->marks, 1 | kMain);
  EXPECT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{1, cp("ЛОБ")}, {kMain, cp("ЛОБ")}}));
  EXPECT_FALSE(workspace->markToggleButton()->isChecked());
}

TEST_F(CrossTest, RefusedMarksAndSubRubricPresses) {
  ArmWindow* main = arm(kMain);
  mainWindow->caseEvents->setSaved(1);
  // A cross reference and a rubric without remedies: selected, not marked.
  for (int row : {3, 4}) {
    click(main->rubricGrid(), 0, row);
    EXPECT_EQ(main->currentRubric, head->rubric(row));
    EXPECT_EQ(main->rubricGrid()->row(), row);
    EXPECT_EQ(head->rubric(row)->marks, 0);
  }
  EXPECT_EQ(engine->lineCount(), 0);
  EXPECT_EQ(mainWindow->caseSaved(), false);

  // In the sub-rubric grid the mark column of a cross reference does nothing.
  click(main->rubricGrid(), 1, 0);
  click(main->subRubricGrid(), 1, 0);
  EXPECT_EQ(main->currentSubRubric, head->rubric(0)->subRubric(0));
  click(main->subRubricGrid(), 0, 2);
  EXPECT_EQ(main->currentSubRubric, head->rubric(0)->subRubric(0));
  EXPECT_EQ(engine->lineCount(), 0);

  // A sub-rubric press marks it, and the remedy window follows this arm.
  workspace->activeArmBit = kLoc;
  click(main->subRubricGrid(), 0, 1);
  EXPECT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{kMain, cp("<Iвечером")}}));
  EXPECT_EQ(main->currentSubRubric, head->rubric(0)->subRubric(1));
  EXPECT_EQ(workspace->activeArmBit, kMain);
  EXPECT_TRUE(workspace->markToggleButton()->isChecked());
}

TEST_F(CrossTest, ShowOnlyMarkedNarrowsTheListsAtTheNextPaint) {
  ArmWindow* main = arm(kMain);
  Rubric* pain = head->rubric(0);
  click(main->rubricGrid(), 1, 0);
  click(main->subRubricGrid(), 0, 0);  // утром
  click(main->rubricGrid(), 0, 1);  // ЛОБ
  ASSERT_EQ(engine->lineCount(), 2);

  workspace->showMarkedButton()->click();
  EXPECT_FALSE(workspace->showAll);
  EXPECT_EQ(workspace->showMarkedCommand()->text(), QStringLiteral("Показать"));
  EXPECT_EQ(rubricRows(main), (std::vector<std::string>{cp("БОЛЬ"), cp("ЛОБ")}));
  click(main->rubricGrid(), 1, 0);
  EXPECT_EQ(main->currentRubric, pain);
  EXPECT_EQ(subRubricRows(main), (std::vector<std::string>{cp("утром")}));
  EXPECT_TRUE(rubricRows(arm(kLoc)).empty()) << "the other arms have marked nothing";
  main->rubricGrid()->repaintNow();
  EXPECT_EQ(main->rubricGrid()->rowCount(), 2);

  // Unmarking the last marked sub-rubric of a rubric takes the rubric out.
  click(main->subRubricGrid(), 0, 0);
  EXPECT_EQ(pain->subRubric(0)->marks, 0);
  EXPECT_EQ(rubricRows(main), (std::vector<std::string>{cp("ЛОБ")}));
  main->rubricGrid()->repaintNow();
  EXPECT_EQ(main->rubricGrid()->rowCount(), 1);

  // A marked rubric stays while its own mark lasts.
  ASSERT_TRUE(mainWindow->browser()->markToggle(pain, nullptr));  // bit 1 is not this arm's
  EXPECT_EQ(rubricRows(main), (std::vector<std::string>{cp("ЛОБ")}));

  workspace->showMarkedCommand()->click();
  EXPECT_TRUE(workspace->showAll);
  EXPECT_EQ(workspace->showMarkedCommand()->text(), QStringLiteral("Скрыть"));
  EXPECT_EQ(rubricRows(main).size(), 5u);
}

TEST_F(CrossTest, ClearRemovesTheArmLinesAndKeepsTheMainWindowsMarks) {
  Rubric* pain = head->rubric(0);
  Rubric* forehead = head->rubric(1);
  workspace->clearArmLines();
  EXPECT_EQ(engine->lineCount(), 0) << "nothing to clear";

  ASSERT_TRUE(mainWindow->browser()->markToggle(pain, nullptr));
  click(arm(kMain)->rubricGrid(), 0, 0);
  click(arm(kLoc)->rubricGrid(), 0, 0);
  click(arm(kConc)->rubricGrid(), 0, 0);
  ASSERT_EQ(engine->lineCount(), 4);

  // The lines are unsaved: the button asks first, and Cancel keeps them.
  dialogs::testing::reset();
  dialogs::testing::setNextAnswer(dialogs::MsgAnswer::Cancel);
  workspace->clearButton()->click();
  EXPECT_EQ(engine->lineCount(), 4);
  ASSERT_EQ(dialogs::testing::messages().size(), 1u);
  EXPECT_TRUE(dialogs::testing::lastMessage().text.endsWith(QStringLiteral("Текущий случай не сохранен. Сохранить в файл?")));
  // Over the workspace: a question over the main window brought that window
  // in front of the workspace the user was working in.
  EXPECT_EQ(dialogs::testing::lastMessage().parent, &*workspace);

  dialogs::testing::setNextAnswer(dialogs::MsgAnswer::No);
  workspace->clearButton()->click();
  EXPECT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{1, cp("БОЛЬ")}}));
  EXPECT_EQ(pain->marks, 1);
  EXPECT_EQ(forehead->marks, 0);

  // With no arm line left, nothing is asked.
  workspace->clearButton()->click();
  EXPECT_EQ(dialogs::testing::messages().size(), 2u);
}

TEST_F(CrossTest, DeletingAnArmLineInTheCaseTableRepaintsTheArms) {
  ArmWindow* loc = arm(kLoc);
  click(loc->rubricGrid(), 0, 0);  // ЛОБ
  ASSERT_EQ(lines(), (std::vector<std::pair<int32_t, std::string>>{{kLoc, cp("ЛОБ")}}));
  ASSERT_TRUE(lookOf(loc->rubricGrid(), 0).tick);

  // Paints of the arm's list from here on; the tick must go without any
  // other reason for the arm to paint.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  loc->rubricGrid()->viewport()->installEventFilter(&counter);

  CaseTable* table = CaseTable::of(mainWindow);
  ASSERT_NE(table, nullptr);
  table->caseLines()->repaintNow();
  const Rect line = table->caseLines()->cellRect(0, 0);
  ASSERT_FALSE(line.isEmpty());
  table->caseLinesPressed(MouseButton::Right, 0, line.left + 2, line.top + 2);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  loc->rubricGrid()->viewport()->removeEventFilter(&counter);

  EXPECT_EQ(engine->lineCount(), 0);
  EXPECT_EQ(head->rubric(1)->marks, 0);
  EXPECT_GT(counter.paints, 0) << "the arm still shows the deleted line's tick";
  EXPECT_FALSE(lookOf(loc->rubricGrid(), 0).tick);
}

// ---- Keyboard ----

TEST_F(CrossTest, KeysSearchMarkAndMoveToTheNextArm) {
  ArmWindow* main = arm(kMain);
  activate(main, main->rubricGrid());
  ASSERT_TRUE(main->rubricGrid()->hasFocus());

  // Typed letters go to the search box and select the first match.
  type(main->rubricGrid(), QStringLiteral("ж"));
  EXPECT_EQ(main->rubricSearchBox()->text(), QStringLiteral("ж"));
  EXPECT_EQ(main->rubricGrid()->row(), 3);
  EXPECT_EQ(main->currentRubric, head->rubric(3));
  EXPECT_EQ(workspace->activeArmBit, kMain);

  // Space toggles the current row's mark (ЖАР is a cross reference: go up first).
  QTest::keyClick(main->rubricGrid(), Qt::Key_Escape);
  EXPECT_TRUE(main->rubricSearchBox()->text().isEmpty());
  QTest::keyClick(main->rubricGrid(), Qt::Key_Up);
  settle();
  EXPECT_EQ(main->currentRubric, head->rubric(2));
  QTest::keyClick(main->rubricGrid(), Qt::Key_Space);
  settle();
  EXPECT_EQ(head->rubric(2)->marks, kMain);
  EXPECT_TRUE(workspace->markToggleButton()->isChecked());

  // The tool bar's mark toggle works through the focused grid …
  workspace->markToggleButton()->click();
  EXPECT_EQ(head->rubric(2)->marks, 0);
  EXPECT_FALSE(workspace->markToggleButton()->isChecked());
  // … and does nothing while the focus is in a search box: nothing is
  // marked, and the button does not claim otherwise.
  main->rubricSearchBox()->setFocus();
  settle();
  workspace->markToggleButton()->click();
  EXPECT_EQ(engine->lineCount(), 0);
  EXPECT_FALSE(workspace->markToggleButton()->isChecked());

  // Right arrow makes the next arm window the active one.
  main->rubricGrid()->setFocus();
  settle();
  QTest::keyClick(main->rubricGrid(), Qt::Key_Right);
  settle();
  ArmWindow* next = workspace->activeArm();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, main);
  EXPECT_EQ(next, workspace->arms().first()) << "after the last arm comes the first";
  // The keys go on working in the next arm's list: Right again moves on.
  EXPECT_TRUE(next->rubricGrid()->hasFocus());
  QTest::keyClick(next->rubricGrid(), Qt::Key_Right);
  settle();
  EXPECT_EQ(workspace->activeArm(), workspace->arms().at(1));
  EXPECT_TRUE(workspace->arms().at(1)->rubricGrid()->hasFocus());
}

TEST_F(CrossTest, CtrlEnterFindsTheNextMatchAndWraps) {
  ArmWindow* main = arm(kMain);
  activate(main, main->rubricGrid());
  main->rubricSearchBox()->setText(toQString(cp("л")));  // ЛОБ only
  EXPECT_EQ(main->rubricSearchRow, 1);
  main->rubricSearchBox()->setText(toQString(cp("")));
  main->rubricSearchBox()->setText(toQString(cp("п")));  // ПУСТО only
  EXPECT_EQ(main->rubricSearchRow, 4);
  // With one match the next-match step stays on it.
  QTest::keyClick(main->rubricGrid(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(main->rubricSearchRow, 4);
  // No match: the selection stays, the search row is -1.
  main->rubricSearchBox()->setText(toQString(cp("щ")));
  EXPECT_EQ(main->rubricSearchRow, -1);
  EXPECT_EQ(main->rubricGrid()->row(), 4);

  // The sub-rubric box searches the sub-rubrics of the current rubric.
  click(main->rubricGrid(), 1, 0);  // БОЛЬ
  activate(main, main->subRubricGrid());
  type(main->subRubricGrid(), QStringLiteral("см"));
  EXPECT_EQ(main->subRubricSearchBox()->text(), QStringLiteral("см"));
  EXPECT_EQ(main->subRubricSearchRow, 2);
  EXPECT_EQ(main->currentSubRubric, head->rubric(0)->subRubric(2));

  // Two matches in the single list (утром, УХУДШЕНИЕ ОТ ХОЛОДА): Ctrl+Enter
  // goes to the next one and after the last back to the first.
  workspace->singleListButton()->click();
  activate(main, main->rubricGrid());
  main->rubricSearchBox()->clear();
  type(main->rubricGrid(), QStringLiteral("у"));
  EXPECT_EQ(main->rubricSearchRow, 1);
  for (int expected : {5, 1}) {
    QTest::keyClick(main->rubricGrid(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(main->rubricSearchRow, expected);
    EXPECT_EQ(main->rubricGrid()->row(), expected);
  }
}

// ---- The main window's resets ----

TEST_F(CrossTest, ChapterChoiceAndMethodSwitchReturnTheArmsToFullLists) {
  ArmWindow* main = arm(kMain);
  click(main->rubricGrid(), 0, 0);
  main->rubricSearchBox()->setText(toQString(cp("л")));
  workspace->toggleShowOnlyMarked();
  ASSERT_FALSE(workspace->showAll);

  mainWindow->browser()->chapterListPressed(MouseButton::Left, 0, 5, mainWindow->browser()->chapterList()->cellRect(0, 0).top + 2);
  EXPECT_TRUE(workspace->showAll);
  EXPECT_EQ(workspace->showMarkedCommand()->text(), QStringLiteral("Скрыть"));
  EXPECT_TRUE(main->rubricSearchBox()->text().isEmpty());
  EXPECT_EQ(main->rubricSearchRow, -1);
  EXPECT_EQ(main->currentRubric, head->rubric(0));
  EXPECT_EQ(main->currentSubRubric, nullptr);
  EXPECT_EQ(main->rubricGrid()->topRow(), 0);
  EXPECT_EQ(head->rubric(0)->marks, kMain) << "marks stay";

  workspace->toggleShowOnlyMarked();
  mainWindow->setMethod(Method::HeringsTripod);
  EXPECT_TRUE(workspace->showAll);
  EXPECT_EQ(rubricRows(main).size(), 5u) << "the arms do not follow the method";
}

// ---- Remedy text and result ----

TEST_F(CrossTest, RemedyWindowFollowsTheArmPressedLast) {
  auto* window = new RemedyTextWindow();
  CrossWorkspace::CaseLinks links = workspace->caseLinks();
  links.remedyText = window;
  workspace->attachCase(links);
  workspace->remediesButton()->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->plainText().find(cp("БОЛЬ")), std::string::npos) << "the main-symptom arm has the keyboard";
  click(arm(kLoc)->rubricGrid(), 1, 1);
  EXPECT_NE(window->plainText().find(cp("ЗАТЫЛОК")), std::string::npos);
  click(arm(kMain)->rubricGrid(), 1, 0);
  click(arm(kMain)->subRubricGrid(), 1, 0);
  EXPECT_NE(window->plainText().find(cp("утром")), std::string::npos);
  workspace->remediesButton()->click();
  EXPECT_FALSE(window->isVisible());
  links.remedyText = nullptr;
  workspace->attachCase(links);
  delete window;
}

struct ResultCase {
  const char* name;
  std::vector<std::pair<int, int32_t>> marks;  // rubric of ГОЛОВА, mark bit
  bool switchFirstOff;
  std::vector<CrossEntry> expected;
};

TEST_F(CrossTest, ResultWindowListsTheRemediesOfEveryLine) {
  const ResultCase cases[] = {
      {"one line: weight 1 whatever the grade, in name order",
       {{0, kMain}},
       false,
       {{"Acon", 1}, {"Bell", 1}, {"Cham", 1}}},
      {"two lines: 4+4 = 16, 3+3 = 8, 4+3 = 2; a remedy missing from one line is out",
       {{0, kMain}, {1, kLoc}},
       false,
       {{"Acon", 16}, {"Bell", 8}, {"Cham", 2}}},
      {"a main-window line takes part", {{0, 1}, {1, kConc}}, false, {{"Acon", 16}, {"Bell", 8}, {"Cham", 2}}},
      {"a switched-off line takes no part", {{0, kMain}, {1, kLoc}}, true,
       {{"Acon", 1}, {"Bell", 1}, {"Cham", 1}, {"Dulc", 1}}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine->clearLines();
    for (auto [position, bit] : c.marks) {
      Rubric* r = head->rubric(position);
      r->marks |= bit;
      engine->addLine(r, nullptr, bit);
    }
    if (c.switchFirstOff) engine->switchLine(0);
    bool shown = false;
    std::vector<CrossEntry> entries;
    int rows = 0;
    dialogs::testing::setNextDialogHandler([&](QDialog& dialog) {
      shown = &dialog == result && dialog.isVisible();
      for (int32_t i = 0; i < result->resultCount(); ++i) entries.push_back(result->resultAt(i));
      rows = result->resultGrid()->rowCount();
      return QDialog::Accepted;
    });
    workspace->resultButton()->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(entries, c.expected);
    EXPECT_EQ(rows, c.expected.empty() ? 2 : static_cast<int>(c.expected.size()) + 1);
    result->hide();
  }

  // An empty result says why in its one row, which is not painted selected:
  // no remedy common to every counted line (here none is counted), or no
  // line at all.
  const struct {
    const char* name;
    bool withLines;
    const char* note;
  } empties[] = {{"no common remedy", true, "Нет препаратов, общих для всех строк"},
                 {"no lines", false, "В случае нет ни одной строки"}};
  for (const auto& e : empties) {
    SCOPED_TRACE(e.name);
    engine->clearLines();
    if (e.withLines) {
      engine->addLine(head->rubric(0), nullptr, kMain);
      engine->addLine(head->rubric(1), nullptr, kLoc);
      engine->switchLines({0, 1});
    }
    bool shown = false;
    bool highlighted = true;
    dialogs::testing::setNextDialogHandler([&](QDialog& dialog) {
      shown = dialog.isVisible();
      result->resultGrid()->repaintNow();
      const QImage image = result->resultGrid()->viewport()->grab().toImage();
      const Rect row = result->resultGrid()->cellRect(0, 1);
      highlighted = anyPixel(image, row, [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 100; });
      return QDialog::Accepted;
    });
    workspace->showCrossResult();
    EXPECT_TRUE(shown);
    EXPECT_EQ(result->resultCount(), 0);
    EXPECT_EQ(result->emptyNote(), cp(e.note));
    EXPECT_FALSE(highlighted);
    EXPECT_EQ(result->resultGrid()->focusPolicy(), Qt::NoFocus);
  }
  dialogs::testing::reset();
}

TEST_F(CrossTest, ResultWindowLayout) {
  EXPECT_EQ(result->windowTitle(), QStringLiteral("Результаты по кресту"));
  EXPECT_EQ(result->closeButton()->text(), QStringLiteral("Закрыть"));
  result->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(result));
  for (QSize wanted : {QSize(200, 100), QSize(500, 400), QSize(321, 245)}) {
    result->resize(wanted);
    settle();
    EXPECT_GE(result->width(), 320);
    EXPECT_GE(result->height(), 244);
    // The columns say what they hold, and the weight's title fits its column.
    const QFontMetrics metrics(toQFont(result->resultGrid()->gridFont()));
    EXPECT_EQ(CrossResultWindow::columnTitle(0), cp("Препарат"));
    EXPECT_EQ(CrossResultWindow::columnTitle(1), cp("Градиентная сумма"));
    EXPECT_GE(result->resultGrid()->colWidth(1), metrics.horizontalAdvance(QStringLiteral("Градиентная сумма")) + 4);
    EXPECT_GE(result->resultGrid()->colWidth(0), metrics.horizontalAdvance(QStringLiteral("Препарат")) + 4);
    EXPECT_EQ(result->resultGrid()->colWidth(0) + 1 + result->resultGrid()->colWidth(1), result->resultGrid()->clientWidth());
    EXPECT_EQ(result->closeButton()->x(), (result->buttonStrip()->width() - result->closeButton()->width()) / 2);
    EXPECT_EQ(result->closeButton()->y(), (result->buttonStrip()->height() - result->closeButton()->height()) / 2);
  }
  result->addResult("Bell", 8);
  result->addResult("Acon", 8);
  result->addResult("Cham", 16);
  EXPECT_EQ(result->resultGrid()->rowCount(), 4);
  EXPECT_EQ(result->resultAt(0).name, "Cham");
  EXPECT_EQ(result->resultAt(1).name, "Acon");
  EXPECT_EQ(result->resultAt(3), CrossEntry{});
  result->clearResults();
  EXPECT_EQ(result->resultGrid()->rowCount(), 2);
  QTest::mouseClick(result->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(result->isVisible());
}

TEST_F(CrossTest, FontSizeSetsTheRowHeightOfBothGrids) {
  workspace->setArmFontSize(14);
  for (ArmWindow* a : workspace->arms()) {
    for (DrawGrid* grid : {a->rubricGrid(), a->subRubricGrid()}) {
      EXPECT_EQ(grid->gridFont().size, 14);
      EXPECT_EQ(grid->defaultRowHeight(), static_cast<int>(1.2 * grid->canvas().textHeight(cp("ЖЖ"))));
      EXPECT_GT(grid->defaultRowHeight(), 18);
    }
  }
}

}  // namespace

namespace {

bool isPureBlue(QRgb p) { return qBlue(p) > 240 && qRed(p) < 20 && qGreen(p) < 20; }

bool rowIsPureBlue(DrawGrid* grid, int row) {
  grid->repaintNow();
  const QImage image = grid->viewport()->grab().toImage();
  const Rect r = grid->visibleCellRect(1, row);
  return !r.isEmpty() && anyPixel(image, r, isPureBlue);
}

QString tooltipAt(DrawGrid* grid, int col, int row) {
  QToolTip::showText(QPoint(), QString());  // hides at once
  const Rect r = grid->visibleCellRect(col, row);
  const QPoint at(r.left + 5, r.top + 3);
  QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid->viewport(), &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

TEST_F(CrossTest, ArmHighlightIsTheCurrentRubricAfterResetsAndShowOnlyMarked) {
  ArmWindow* main = arm(kMain);
  Rubric* forehead = head->rubric(1);
  Rubric* worse = head->rubric(2);
  click(main->rubricGrid(), 0, 1);  // ЛОБ marked
  click(main->rubricGrid(), 1, 2);
  ASSERT_EQ(main->currentRubric, worse);

  // Only the marked: the current rubric is gone, the first row is current.
  workspace->showMarkedButton()->click();
  settle();
  EXPECT_EQ(main->currentRubric, forehead);
  EXPECT_EQ(main->rubricGrid()->row(), 0);
  // Everything again: ЛОБ keeps the highlight at its own row.
  workspace->showMarkedButton()->click();
  settle();
  EXPECT_EQ(main->currentRubric, forehead);
  EXPECT_EQ(main->rubricGrid()->row(), 1);

  // A chapter press in the main window: the first rubric, from the top.
  click(main->rubricGrid(), 1, 2);
  click(main->subRubricGrid(), 1, 1);
  click(mainWindow->browser()->chapterList(), 0, 0);
  for (ArmWindow* a : workspace->arms()) {
    SCOPED_TRACE(a->windowTitle().toStdString());
    EXPECT_EQ(a->rubricGrid()->row(), 0);
    EXPECT_EQ(a->currentRubric, a->rubricRows().at(0).rubric);
    EXPECT_EQ(a->subRubricGrid()->row(), 0);
  }
}

TEST_F(CrossTest, OnlyTheActiveArmsFocusedGridIsPureBlue) {
  ArmWindow* main = arm(kMain);
  ArmWindow* loc = arm(kLoc);
  workspace->activateWindow();
  QApplication::setActiveWindow(workspace);
  click(main->rubricGrid(), 1, 0);
  ASSERT_TRUE(main->rubricGrid()->hasFocus());
  EXPECT_TRUE(rowIsPureBlue(main->rubricGrid(), 0));
  click(loc->rubricGrid(), 1, 0);
  EXPECT_EQ(workspace->activeArm(), loc);
  EXPECT_TRUE(rowIsPureBlue(loc->rubricGrid(), 0));
  EXPECT_FALSE(rowIsPureBlue(main->rubricGrid(), 0)) << "the arm left behind";
  // The workspace left for the main window: no arm has the keyboard.
  mainWindow->activateWindow();
  QApplication::setActiveWindow(mainWindow);
  settle();
  EXPECT_FALSE(rowIsPureBlue(loc->rubricGrid(), 0)) << "the workspace left behind";
}

TEST_F(CrossTest, ArmGridsShowTheirHintWhileHintsAreOnAndNextButtonsShowAPicture) {
  ArmWindow* main = arm(kMain);
  EXPECT_EQ(tooltipAt(main->rubricGrid(), 1, 0), QStringLiteral("Выберите симптомы"));
  workspace->setShowHint(false);
  EXPECT_TRUE(main->rubricGrid()->toolTip().isEmpty());
  EXPECT_TRUE(main->rubricGrid()->viewport()->toolTip().isEmpty());
  workspace->setShowHint(true);
  for (QToolButton* next : {main->rubricSearchNext(), main->subRubricSearchNext(), mainWindow->browser()->rubricSearchNext(), mainWindow->browser()->subRubricSearchNext()}) {
    EXPECT_EQ(next->arrowType(), Qt::NoArrow);
    EXPECT_EQ(next->icon().pixmap(16, 16).toImage(), icons::named(QStringLiteral("find-next")).pixmap(16, 16).toImage());
  }
}

TEST_F(CrossTest, ToolButtonsShowTheirPictureFiles) {
  const std::pair<QToolButton*, const char*> pictures[] = {
      {workspace->chaptersButton(), "cross-chapters"},   {workspace->arrangeButton(), "cross-arrange"},
      {workspace->markToggleButton(), "cross-mark"},     {workspace->clearButton(), "cross-clear"},
      {workspace->showMarkedButton(), "cross-filter"},   {workspace->remediesButton(), "cross-remedies"},
      {workspace->resultButton(), "cross-result"},       {workspace->singleListButton(), "cross-one-list"},
      {workspace->twoListsButton(), "cross-two-lists"},  {workspace->helpButton(), "cross-help"},
      {workspace->exitButton(), "cross-exit"},
  };
  for (auto [button, picture] : pictures) {
    const QIcon expected = icons::named(QString::fromLatin1(picture));
    ASSERT_FALSE(expected.isNull()) << picture;
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage()) << picture;
  }
  // The modality switch shows its letter instead.
  EXPECT_TRUE(workspace->generalModalityButton()->icon().isNull());
  EXPECT_EQ(workspace->generalModalityButton()->text(), QStringLiteral("M"));
}

TEST_F(CrossTest, WorkspaceStartsBehindTheMainWindowWithItsCaptionAndToolBarShowing) {
  const QPoint toolBarFoot = workspace->mapToGlobal(QPoint(0, workspace->toolStrip()->geometry().bottom()));
  EXPECT_LT(toolBarFoot.y(), mainWindow->geometry().top());
  EXPECT_LT(workspace->geometry().left(), mainWindow->geometry().left());
}

TEST_F(CrossTest, ArmsMadeAfterTheMainWindowsCallsTakeWhatTheySetOnce) {
  // At start-up the arms come after the main window has chosen a chapter
  // and set the font; they show that chapter in that font, "M" and all.
  CrossWorkspace late;
  late.loadChapter(head);
  late.setArmFontSize(14);
  late.generalModalityButton()->setChecked(true);
  late.createArms();
  late.createArms();
  ASSERT_EQ(late.arms().size(), 4);
  for (ArmWindow* a : late.arms()) {
    EXPECT_EQ(a->currentChapter, head);
    EXPECT_EQ(a->rubricGrid()->gridFont().size, 14);
    EXPECT_EQ(a->generalModality, a->armBit == ArmWindow::kModality);
  }
  late.closeForShutdown();
}
