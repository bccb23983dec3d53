// The main window's commands: menu items, shortcuts and tool buttons, new,
// open and save of a case, the report commands, the help topics, hints and
// the status bar, the layout switch and the font sizes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/CaseTable.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/FontSizesDialog.h"
#include "ui/Icons.h"
#include "ui/SplashWindow.h"
#include "ui/RemedyTextWindow.h"
#include "ui/SearchWindow.h"
#include "ui/MainWindow.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/cross/ArmWindow.h"
#include "ui/appvalues.h"

#include "gui_fixture.h"

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace fs = std::filesystem;
using dialogs::MsgAnswer;
namespace seam = dialogs::testing;

namespace {

using guitest::cp;
using guitest::readFile;
using guitest::writeFile;

// Expected texts stand in the tests as UTF-8 literals and pass through here; plain ASCII names and
// key strings go through fromLatin1 instead.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// "Боль" has two sub-rubrics; acon stands in three lists with grade 1, bell
// once with grade 4 (capitals) and once with grade 1.
const char* const kTree = "Голова\nКожа\n";
// A chapter line repeats a name from kTree, the lines below it are that chapter's rubrics, and
// "<i>" marks a sub-rubric of the rubric above. The order fixes the indices used in the case files
// below: "Боль" is rubric 0 and "Головокружение" rubric 1 of chapter 0, "Сыпь" is rubric 0 of
// chapter 1. Adding or moving a line shifts those numbers and the remedy counts expected in the
// help test.
const char* const kRubrics =
    "Голова\n"
    "Боль: Acon, BELL\n"
    "<i>утром: Nux-v, Acon\n"
    "<i>вечером: Puls\n"
    "Головокружение: Bell, Acon\n"
    "Кожа\n"
    "Сыпь: Sulph\n";

// A case file of (kind, chapter, rubric, sub-rubric, mark) records.
std::string caseBytes(const std::vector<std::array<int32_t, 5>>& records) {
  std::string bytes;
  // Appends a 32-bit number with its lowest byte first, so 258 becomes 02 01 00 00. The cast to
  // unsigned keeps the shift free of sign bits for negative values.
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
  };
  // The file starts with the number of records. With 17 bytes for each record, two records give 4
  // + 2 × 17 = 38 bytes.
  put(static_cast<int32_t>(records.size()));
  for (const auto& r : records) {
    // The kind takes a single byte, while the four numbers after it take four bytes each. A record
    // has no padding, so a reader has to follow the same widths.
    bytes += static_cast<char>(r[0]);
    for (int i = 1; i < 5; ++i) put(r[i]);
  }
  return bytes;
}

// Fixture that builds the main window together with the windows it commands, and drives it the way
// a user would. A test calls open(), prepares lines with markMain(), markArm() or showRemedies(),
// triggers a command through invoke() or an action, and then reads the engine, the files in dir
// and the dialogs recorded by the seam. The fixture owns the companion windows and the main window
// holds plain pointers to them, so they are built before it and destroyed after it.
class CommandsTest : public guitest::MainWindowFixture {
 public:  // the tables of cases below reach the fixture
  using MainWindowFixture::engine;
  using MainWindowFixture::form;

  // Puts a small repertory and the help file into the test's directory before a window is opened,
  // because the windows and the help commands work from there.
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A fatal assertion in the base SetUp() leaves only that function. Without this check the
    // lines below would write files although the preparation had failed.
    if (HasFatalFailure()) return;
    writeSources(kTree, kRubrics);
    fs::copy_file(fs::path(TARVO_SOURCE_DIR) / "resources/runtime/Tarvo.html", dir / "Tarvo.html");
  }

  // The windows go first, while everything the base fixture provides still exists. The printer
  // choice is cleared because the tests install lambdas that capture their local variables by
  // reference, and those are gone once the test body has ended.
  void TearDown() override {
    close();
    commands::setPrinterChoice({});
    MainWindowFixture::TearDown();
  }

  // The main window with the remedy window and the cross workspace beside it.
  // A splash window given here serves as the About box.
  MainWindow& open(std::unique_ptr<SplashWindow> aboutBox = nullptr) {
    // Closing first lets a test call open() again and again, as the table-driven tests do: each
    // round gets new windows with no lines, names or flags from the round before.
    close();
    splash = std::move(aboutBox);
    if (splash) splash->endSplash();
    richOut = std::make_unique<RemedyTextWindow>();
    cross = std::make_unique<CrossWorkspace>();
    cross->createArms();
    // The main window receives raw pointers only. The second place in the list is left null, and
    // the last one is null too unless the test passed a splash window.
    form = std::make_unique<MainWindow>(nullptr, MainWindow::Windows{cross.get(), nullptr, richOut.get(), splash.get()});
    // These checks are EXPECT and not ASSERT because a fatal assertion needs a function that
    // returns void, and this one returns the window.
    EXPECT_NE(form->viewCommands(), nullptr);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Showing the window does not make it active yet, and shortcuts depend on that, so activation
    // is a step of its own and pending events are worked off before the test goes on.
    activate();
    settle();
    return *form;
  }

  void close() {
    // The main window must go first, since it holds pointers to the other three. On a fixture that
    // has no windows yet the resets do nothing, which lets open() begin with this call.
    form.reset();
    cross.reset();
    richOut.reset();
    splash.reset();
  }

  // Shortcuts of the main window need it to be the active window.
  void activate() {
    // The window system may grant the activation late, so the code waits for it. The focus then
    // goes to the rubric grid, the widget to which invoke() sends its keys.
    form->activateWindow();
    form->raise();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->browser()->rubricGrid()->setFocus();
  }

  // A shortcut typed into the window, or a click of the named tool button.
  void invoke(const QString& how) {
    // The text is looked up as an object name first; "saveSmallButton" finds a button, "Ctrl+S"
    // finds none and is typed as keys. A misspelt button name would therefore be taken for a
    // shortcut. click() also works on a button that is not visible, which is how the large buttons
    // are reached while their bar is hidden.
    if (auto* button = form->findChild<QToolButton*>(how)) {
      button->click();
    } else {
      // Dialogs and other windows of the same test may have taken the activation, so it is fetched
      // again before each key sequence.
      activate();
      QTest::keySequence(form->browser()->rubricGrid(), QKeySequence(how));
    }
    settle();
  }

  // Makes the rubric current by setting the browser's fields directly instead of clicking in the
  // grid. The sub-rubric is set to null so that one left from an earlier step cannot stand in for
  // the rubric's own remedies.
  void showRemedies(const char* rubricText) {
    form->browser()->currentRubric = rubric(rubricText);
    form->browser()->currentSubRubric = nullptr;
    form->browser()->showRemedies();
    QApplication::processEvents();
  }

  // A line of the main window, marked as the browser does.
  void markMain(const char* text) { ASSERT_TRUE(form->browser()->markToggle(rubric(text), nullptr)); }
  // A line of the location arm.
  void markArm(const char* text) {
    // Does by hand what marking in an arm amounts to: the bit in the rubric's marks and the line
    // in the engine belong together, and tests check both. Bits already set, such as the main
    // window's, stay.
    Rubric* r = rubric(text);
    r->marks |= ArmWindow::kLocation;
    engine().addLine(r, nullptr, ArmWindow::kLocation);
  }
  // Compares the whole mark and not single bits, so the main window's lines (mark 1) and the
  // location arm's lines are counted apart even when both stand on one rubric.
  int linesWithMark(int32_t mark) {
    int n = 0;
    for (int i = 0; i < engine().lineCount(); ++i) n += engine().line(i)->mark == mark;
    return n;
  }
  QString caseName() { return form->caseName(); }
  // The full path of a file in the test's directory, which need not exist. The same form is queued
  // as a dialog's answer and expected as the name of the case.
  QString path(const char* name) { return QString::fromStdString((dir / name).string()); }

  // Owned here and lent to the main window as raw pointers; close() releases them after it.
  std::unique_ptr<RemedyTextWindow> richOut;
  std::unique_ptr<CrossWorkspace> cross;
  std::unique_ptr<SplashWindow> splash;
};

// ---------------------------------------------------------------------------
// Menus and tool bars

TEST_F(CommandsTest, MenusHoldTheirItemsInOrderWithCaptionsShortcutsAndHints) {
  open();
  // One expected menu entry. A separator is listed by its object name with the other three fields
  // empty, so its place in the menu is checked as well.
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
  };
  const std::vector<std::pair<const char*, std::vector<Item>>> menus = {
      {"Файл",
       {{"newCaseAction", "Новый", "Ctrl+N", ""},
        {"openCaseAction", "Открыть", "Ctrl+O", "Открыть ранее сохраненный случай"},
        {"recentCasesAction", "Последние случаи", "", ""},
        {"saveCaseAction", "Сохранить", "Ctrl+S", "Сохранить текущий случай в файл"},
        {"saveCaseAsAction", "Сохранить как…", "Ctrl+Shift+S", "Сохранить текущий случай в другой файл"},
        {"saveReportAction", "Сохранить отчет", "Ctrl+F2", "Сохранить в файл результат реперторизации в виде отчета"},
        {"saveAnalysisAction", "Сохранить анализ…", "Ctrl+Shift+F2", "Сохранить анализ случая в PDF, RTF, HTML или CSV"},
        {"reportSeparator", "", "", ""},
        {"printAction", "Печать", "Ctrl+P", "Печать текущего случая"},
        {"printAnalysisAction", "Печать анализа…", "Ctrl+Shift+P", "Напечатать анализ случая"},
        {"patientsSeparator", "", "", ""},
        {"patientsAction", "Картотека пациентов…", "Ctrl+K", "Пациенты, их консультации, случаи и назначения"},
        {"patientsBackupAction", "Резервная копия картотеки…", "", "Записать копию картотеки пациентов в файл"},
        {"exitSeparator", "", "", ""},
        {"exitAction", "Выход", "Alt+X", "Выход из программы"}}},
      {"Правка",
       {{"undoAction", "Отменить", "Ctrl+Z", "Отменить последнее изменение случая"},
        {"redoAction", "Повторить", "Ctrl+Shift+Z", "Повторить отмененное изменение случая"},
        {"undoSeparator", "", "", ""},
        {"copyAction", "Копировать", "Ctrl+C", "Скопировать выделенный текст в буфер обмена"},
        {"selectAllAction", "Выделить все", "Ctrl+A", "Выделить весь текст"},
        {"lineOffAction", "Выделить", "Ins", ""},
        {"clearAction", "Очистить", "Ctrl+W", "Снять выделение всех симптомов"},
        {"searchAction", "Поиск по словам…", "Ctrl+F", "Поиск симптомов по словам во всем репертории"}}},
      {"Просмотр",
       {{"unfilteredMethodAction", "Метод двойной реперторизации", "Ctrl+Alt+L", ""},
        {"universalMethodAction", " Простой усеченный метод", "Ctrl+Alt+U", ""},
        {"triadMethodAction", "Треножник Геринга", "Ctrl+Alt+T", ""},
        {"crossMethodAction", "По ключевому симптому", "Ctrl+Alt+S", ""},
        {"crossAction", "Реперторизация по кресту", "Ctrl+Alt+K", ""},
        {"analysisAction", "Анализ случая", "Ctrl+Alt+A", "Результат реперторизации: диаграмма и таблица препаратов"},
        {"crossSeparator", "", "", ""},
        {"gibsonAction", "Соответствие по Гибсону", "Ctrl+Alt+G", ""}}},
      {"Вид",
       {{"largeToolBarAction", "Большие кнопки", "Alt+B", ""},
        {"hintsAction", "Показывать подсказки", "Ctrl+Alt+H", ""},
        {"glossHintsAction", "Перевод в подсказках", "", ""},
        {"remediesAction", "Препараты", "Alt+P", ""},
        {"treeModeAction", "Дерево", "Alt+T", ""},
        {"remedyCountsAction", "Число препаратов", "Alt+N", "Показывать число препаратов каждого симптома"},
        {"fontSizesAction", "Размер шрифтов...", "", ""}}},
      {"?",
       {{"helpAction", "Помощь", "F1", ""},
        {"webPageAction", "WWW-страница", "", ""},
        {"aboutAction", "О программе", "Ctrl+Shift+F1", ""}}},
  };
  const QList<QAction*> bar = form->menuBar()->actions();
  // The counts are asserted before the loops, here for the menus and further down for the items,
  // because the loops index the window's lists and the table with the same number.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(menus.size()));
  for (std::size_t m = 0; m < menus.size(); ++m) {
    SCOPED_TRACE(menus[m].first);
    EXPECT_EQ(bar[m]->text(), u(menus[m].first));
    // Only visible entries are compared, so an action that exists in a menu but is hidden does not
    // upset the order or the count.
    std::vector<QAction*> shown;
    for (QAction* a : bar[m]->menu()->actions())
      if (a->isVisible()) shown.push_back(a);
    ASSERT_EQ(shown.size(), menus[m].second.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const Item& item = menus[m].second[i];
      SCOPED_TRACE(item.name);
      EXPECT_EQ(shown[i]->objectName(), QString::fromLatin1(item.name));
      // A tab in an action's text separates the caption from a key name shown beside it. Only the
      // part before the tab is compared here; the real shortcut is checked on the next line.
      EXPECT_EQ(shown[i]->text().section(QLatin1Char('\t'), 0, 0), u(item.caption));
      // An empty string makes an empty key sequence, so separators and items without a shortcut
      // pass through the same comparison, and one that gained a shortcut would fail.
      EXPECT_EQ(shown[i]->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
      EXPECT_EQ(shown[i]->statusTip(), u(item.hint));
    }
  }
  // The layout switch answers Ctrl+R out of any menu.
  EXPECT_TRUE(form->action("hintsAction")->isChecked());
  EXPECT_FALSE(form->action("largeToolBarAction")->isChecked());
  EXPECT_EQ(form->action("layoutSwitchAction")->shortcut(), QKeySequence(u("Ctrl+R")));
  // The action starts unchecked although the browser is visible. The layout test below depends on
  // this first state, which decides what each press of Ctrl+R does.
  EXPECT_FALSE(form->action("browserHiddenAction")->isChecked());
  EXPECT_FALSE(form->action("crossAction")->isCheckable()) << "the cross item is no radio item";
  EXPECT_FALSE(form->action("remedyCountsAction")->isChecked()) << "no remedy counts at first";
}

// Reads the buttons of both bars from left to right and compares them with two tables, so order,
// names, hints and sizes are checked in one pass. A button added to a bar has to be added to its
// table too.
TEST_F(CommandsTest, ToolBarsHoldTheirButtonsInOrderWithHints) {
  MainWindow& f = open();
  const std::vector<std::pair<const char*, const char*>> small = {
      {"crossSmallButton", "Реперторизация по Кресту Святого Андрея"},
      {"printSmallButton", "Печатать список препаратов"},
      {"clearSmallButton", "Отменить выбор всех симптомов"},
      {"searchSmallButton", "Поиск по словам"},
      {"gibsonSmallButton", "Соответствие препаратов по Гибсону"},
      {"openSmallButton", "Открыть случай"},
      {"saveSmallButton", "Сохранить случай"},
      {"reportSmallButton", "Сохранить список препаратов"},
      {"remediesSmallButton", "Показать список препаратов"},
      {"analysisSmallButton", "Показать анализ случая"},
      {"helpSmallButton", "Помощь"},
      {"patientsSmallButton", "Картотека пациентов"},
      {"exitSmallButton", "Выход из программы"},
  };
  struct Large {
    const char* name;
    const char* caption;
    const char* hint;
  };
  const std::vector<Large> large = {
      {"crossLargeButton", "Крест\nСв.Андрея", "Реперторизация по Кресту Святого Андрея"},
      {"printLargeButton", "Печать", "Печать списка препаратов"},
      {"clearLargeButton", "Очистить", "Сброс всех выделенных объектов"},
      {"searchLargeButton", "Поиск", "Поиск симптомов по словам во всем репертории"},
      {"gibsonLargeButton", "Препараты", "Соответствие препаратов по Гибсону"},
      {"openLargeButton", "Открыть", "Открыть случай"},
      {"saveLargeButton", "Сохранить", "Сохранить случай в файл"},
      {"reportLargeButton", "Отчет", "Сохранить список препаратов в файл"},
      {"remediesLargeButton", "Список", "Показать список препаратов"},
      {"analysisLargeButton", "Анализ", "Анализ случая: диаграмма и таблица препаратов"},
      {"helpLargeButton", "Помощь", "Помощь по программе и справочные данные"},
      {"exitLargeButton", "Выход", "Выход из программы"},
  };
  // Collects the direct children of a bar that are tool buttons and puts them in the order seen on
  // screen.
  auto buttonsOf = [](QWidget* panel) {
    std::vector<QToolButton*> buttons;
    for (QObject* child : panel->children())
      if (auto* b = qobject_cast<QToolButton*>(child)) buttons.push_back(b);
    // Children come in the order in which they were created or stacked, which need not be the
    // order on screen, so the x position decides. The sort is stable: buttons with the same x keep
    // their order as children.
    std::stable_sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return buttons;
  };
  const auto smallButtons = buttonsOf(f.smallToolBar());
  ASSERT_EQ(smallButtons.size(), small.size());
  for (std::size_t i = 0; i < small.size(); ++i) {
    EXPECT_EQ(smallButtons[i]->objectName(), QString::fromLatin1(small[i].first));
    EXPECT_EQ(smallButtons[i]->toolTip(), u(small[i].second));
    EXPECT_EQ(smallButtons[i]->size(), QSize(22, 22));
    EXPECT_FALSE(smallButtons[i]->icon().isNull());
  }
  // The large bar is hidden at start; lay it out to read its order.
  invoke(u("Alt+B"));
  const auto largeButtons = buttonsOf(f.largeToolBar());
  ASSERT_EQ(largeButtons.size(), large.size());
  for (std::size_t i = 0; i < large.size(); ++i) {
    EXPECT_EQ(largeButtons[i]->objectName(), QString::fromLatin1(large[i].name));
    EXPECT_EQ(largeButtons[i]->text(), u(large[i].caption));
    EXPECT_EQ(largeButtons[i]->toolTip(), u(large[i].hint));
    // The size is checked after the bar has been shown and laid out, so it is the size the user
    // gets and not just a hint.
    EXPECT_EQ(largeButtons[i]->size(), QSize(60, 56));
  }
}

// Every menu item and tool button shows its own picture file, at the size
// it is drawn in (16 pixels in the menus and the small bar, 24 in the large).
TEST_F(CommandsTest, MenuItemsAndToolButtonsShowTheirPictureFiles) {
  MainWindow& f = open();
  // One picture may serve an action and two buttons. A null in the middle field means that the
  // command has no tool button, and only its menu item is compared.
  const struct {
    const char* action;
    const char* buttons;  // the tool buttons' name before "SmallButton" and "LargeButton"
    const char* picture;
  } pictures[] = {
      {"newCaseAction", nullptr, "new"},        {"openCaseAction", "open", "open"},
      {"saveCaseAction", "save", "save"},       {"saveReportAction", "report", "report"},
      {"printAction", "print", "print"},        {"exitAction", "exit", "exit"},
      {"copyAction", nullptr, "copy"},          {"selectAllAction", nullptr, "select-all"},
      {"clearAction", "clear", "clear"},        {"crossAction", "cross", "cross"},
      {"gibsonAction", "gibson", "gibson"},     {"remediesAction", "remedies", "list"},
      {"helpAction", "help", "help"},           {"webPageAction", nullptr, "web"},
      {"aboutAction", nullptr, "about"},        {"fontSizesAction", nullptr, "fonts"},
      {"searchAction", "search", "search"},
      {"analysisAction", "analysis", "analysis"}, {"saveAnalysisAction", nullptr, "report"},
      {"printAnalysisAction", nullptr, "print"}, {"patientsAction", nullptr, "patients"},
  };
  // Icons cannot be compared with each other directly, so both are drawn at the size in question
  // and the resulting images are compared pixel by pixel.
  auto image = [](const QIcon& icon, int size) { return icon.pixmap(size, size).toImage(); };
  QStringList checked;
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.action);
    const QIcon expected = icons::named(QString::fromLatin1(p.picture));
    // Without this check a missing picture file could go unnoticed, because two empty images are
    // equal.
    ASSERT_FALSE(expected.isNull()) << p.picture;
    auto* action = f.findChild<QAction*>(QString::fromLatin1(p.action));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(image(action->icon(), 16), image(expected, 16));
    if (!p.buttons) continue;
    for (auto [bar, size] : {std::pair{"SmallButton", 16}, std::pair{"LargeButton", 24}}) {
      auto* button = f.findChild<QToolButton*>(QString::fromLatin1(p.buttons) + QString::fromLatin1(bar));
      ASSERT_NE(button, nullptr) << bar;
      EXPECT_EQ(button->iconSize(), QSize(size, size)) << bar;
      EXPECT_EQ(image(button->icon(), size), image(expected, size)) << bar;
      // The names are collected so that the loop at the end can find a button that no row of the
      // table covers.
      checked << button->objectName();
    }
  }
  // The card index has a button on the small bar only: the large bar keeps
  // to the width of an 800-pixel screen.
  auto* patients = f.findChild<QToolButton*>(QStringLiteral("patientsSmallButton"));
  ASSERT_NE(patients, nullptr);
  EXPECT_EQ(image(patients->icon(), 16), image(icons::named(QStringLiteral("patients")), 16));
  EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("patientsLargeButton")), nullptr);
  checked << patients->objectName();
  // The reverse check: the table was walked above, now the bars are walked. A new button whose
  // picture is not listed fails here instead of staying untested.
  for (QWidget* bar : {f.smallToolBar(), f.largeToolBar()})
    for (QToolButton* button : bar->findChildren<QToolButton*>())
      EXPECT_TRUE(checked.contains(button->objectName())) << "not in the table: " << button->objectName().toStdString();
}

// Every way to a command (shortcut, small and large tool button) reaches it.
TEST_F(CommandsTest, ShortcutsAndToolButtonsReachTheirCommands) {
  // Counts how often a command asks for a printer. The choice returns false, as if the user had
  // cancelled, so the command is seen to arrive without anything being printed.
  int printed = 0;
  commands::setPrinterChoice([&](QPrinter&, QWidget*) {
    ++printed;
    return false;
  });
  // One command with all the ways that lead to it. The step in before runs on a newly opened
  // window, then one way is invoked, then check looks at the result; both steps get the fixture as
  // an argument.
  struct Case {
    const char* name;
    std::vector<const char*> ways;
    std::function<void(CommandsTest&)> before;
    std::function<void(CommandsTest&)> check;
  };
  auto nothing = [](CommandsTest&) {};
  const std::vector<Case> cases = {
      {"new", {"Ctrl+N"},
       [](CommandsTest& t) {
         t.markMain("Боль");
         // With the case counted as saved no question comes up. The odd title on the next line
         // makes it visible that the command sets the title back.
         t.form->caseEvents->setSaved(1);
         t.form->setWindowTitle(u("x"));
       },
       [](CommandsTest& t) {
         EXPECT_EQ(t.engine().lineCount(), 0);
         EXPECT_EQ(t.form->windowTitle(), toQString(defaultCaseName));
       }},
      {"open", {"Ctrl+O", "openSmallButton", "openLargeButton"}, nothing,
       [](CommandsTest&) {
         // A fatal check inside the lambda leaves only the lambda. That is enough, since the lines
         // after it are the ones that would read a dialog that was not recorded.
         ASSERT_EQ(seam::fileDialogs().size(), 1u);
         EXPECT_FALSE(seam::lastDialog().save);
         EXPECT_EQ(seam::lastDialog().filter, u("Тарво (*.trv)|*.trv|Все файлы|*.*"));
       }},
      {"save", {"Ctrl+S", "saveSmallButton", "saveLargeButton"}, nothing,
       [](CommandsTest&) {
         ASSERT_EQ(seam::fileDialogs().size(), 1u);
         EXPECT_TRUE(seam::lastDialog().save);
         EXPECT_EQ(seam::lastDialog().title, u("Сохранить"));
       }},
      {"save report", {"Ctrl+F2", "reportSmallButton", "reportLargeButton"},
       [](CommandsTest& t) { t.showRemedies("Боль"); },
       [](CommandsTest&) {
         ASSERT_EQ(seam::fileDialogs().size(), 1u);
         EXPECT_EQ(seam::lastDialog().title, u("Сохранить отчет в файл"));
       }},
      {"print", {"Ctrl+P", "printSmallButton", "printLargeButton"}, [](CommandsTest& t) { t.showRemedies("Боль"); },
       [&printed](CommandsTest&) { EXPECT_EQ(printed, 1); }},
      {"exit", {"Alt+X", "exitSmallButton", "exitLargeButton"}, nothing,
       [](CommandsTest& t) { EXPECT_TRUE(t.form->terminateRequested); }},
      {"copy", {"Ctrl+C"},
       [](CommandsTest& t) {
         t.showRemedies("Боль");
         t.richOut->selectAll();
         // An emptied clipboard makes sure that the text found afterwards comes from this copy and
         // not from an earlier one.
         QApplication::clipboard()->clear();
       },
       [](CommandsTest&) { EXPECT_TRUE(QApplication::clipboard()->text().contains(u("Acon, BELL"))); }},
      {"select all", {"Ctrl+A"}, [](CommandsTest& t) { t.showRemedies("Боль"); },
       [](CommandsTest& t) {
         // Lengths are compared and not the texts, because selectedText() has a paragraph
         // separator character where toPlainText() has a line feed. Each is one character, so the
         // lengths agree when all is selected.
         EXPECT_EQ(t.richOut->textView()->textCursor().selectedText().size(),
                   t.richOut->textView()->toPlainText().size());
       }},
      {"switch the case line", {"Insert"}, [](CommandsTest& t) { t.markMain("Боль"); },
       [](CommandsTest& t) {
         // The line stays in the case and is only switched off, which is why the count is still 1.
         ASSERT_EQ(t.engine().lineCount(), 1);
         EXPECT_TRUE(t.engine().line(0)->switchedOff);
       }},
      {"clear", {"Ctrl+W", "clearSmallButton", "clearLargeButton"},
       [](CommandsTest& t) {
         t.markMain("Боль");
         t.markArm("Боль");
         seam::setNextAnswer(MsgAnswer::No);  // the lines are unsaved: it asks first
       },
       [](CommandsTest& t) {
         // Two lines stood on the same rubric, one of the main window and one of the location arm.
         // Only the first may go, so each mark is counted on its own.
         EXPECT_EQ(t.linesWithMark(1), 0);
         EXPECT_EQ(t.linesWithMark(ArmWindow::kLocation), 1);
       }},
      {"method 0", {"Ctrl+Alt+L"}, nothing, [](CommandsTest& t) { EXPECT_EQ(t.form->methodTag, Method::DoubleRepertorization); }},
      {"method 32", {"Ctrl+Alt+U"}, [](CommandsTest& t) { t.form->setMethod(Method::Keynote); },
       [](CommandsTest& t) { EXPECT_EQ(t.form->methodTag, Method::Truncated); }},
      {"method 64, hints untouched", {"Ctrl+Alt+T"}, nothing,
       [](CommandsTest& t) {
         EXPECT_EQ(t.form->methodTag, Method::HeringsTripod);
         EXPECT_TRUE(t.form->action("triadMethodAction")->isChecked());
         EXPECT_TRUE(t.form->viewCommands()->hintsOn());
       }},
      {"hints", {"Ctrl+Alt+H"}, nothing,
       [](CommandsTest& t) {
         EXPECT_FALSE(t.form->viewCommands()->hintsOn());
         // The method a new window starts with is still in force. For the same reason the case for
         // Ctrl+Alt+U sets another method first; otherwise its check would hold without the key
         // doing anything.
         EXPECT_EQ(t.form->methodTag, Method::Truncated);
       }},
      {"save as", {"Ctrl+Shift+S"}, nothing,
       [](CommandsTest&) {
         ASSERT_EQ(seam::fileDialogs().size(), 1u);
         EXPECT_TRUE(seam::lastDialog().save);
         EXPECT_EQ(seam::lastDialog().title, u("Сохранить"));
       }},
      {"method 128", {"Ctrl+Alt+S"}, nothing, [](CommandsTest& t) { EXPECT_EQ(t.form->methodTag, Method::Keynote); }},
      {"cross", {"Ctrl+Alt+K", "crossSmallButton", "crossLargeButton"}, [](CommandsTest& t) { t.cross->hide(); },
       [](CommandsTest& t) { EXPECT_TRUE(t.cross->isVisible()); }},
      {"search", {"Ctrl+F", "searchSmallButton", "searchLargeButton"}, nothing,
       [](CommandsTest& t) {
         ASSERT_NE(t.form->searchWindow(), nullptr);
         EXPECT_TRUE(t.form->searchWindow()->isVisible());
       }},
      {"gibson", {"Ctrl+Alt+G", "gibsonSmallButton", "gibsonLargeButton"}, nothing,
       [](CommandsTest& t) {
         ASSERT_TRUE(t.form->helpCommands()->helpViewer()->isVisible());
         EXPECT_EQ(t.form->helpCommands()->helpViewer()->currentAnchor(), commands::kGibsonTopic);
       }},
      {"large buttons", {"Alt+B"}, nothing,
       [](CommandsTest& t) {
         EXPECT_TRUE(t.form->largeToolBar()->isVisible());
         EXPECT_FALSE(t.form->smallToolBar()->isVisible());
       }},
      {"layout switch", {"Ctrl+R"}, nothing, [](CommandsTest& t) { EXPECT_TRUE(t.form->action("browserHiddenAction")->isChecked()); }},
      {"remedies", {"Alt+P", "remediesSmallButton", "remediesLargeButton"}, nothing,
       [](CommandsTest& t) { EXPECT_TRUE(t.richOut->isVisible()); }},
      {"tree", {"Alt+T"}, nothing, [](CommandsTest& t) { EXPECT_EQ(t.form->browser()->treeMode, 1); }},
      {"help", {"F1", "helpSmallButton", "helpLargeButton"}, nothing,
       [](CommandsTest& t) {
         ASSERT_TRUE(t.form->helpCommands()->helpViewer()->isVisible());
         EXPECT_EQ(t.form->helpCommands()->helpViewer()->currentAnchor(), commands::kContentsTopic);
       }},
      {"about", {"Ctrl+Shift+F1"},
       [](CommandsTest& t) {
         // Opens the windows once more, this time with a splash window, because the loop's own
         // open() passes none.
         t.open(std::make_unique<SplashWindow>(exeDir));
         // The About box is modal, so the key that opens it does not return before the box is
         // closed. The timer is queued beforehand and fires inside the box's own event loop, where
         // it closes the box; without it the test would hang.
         QTimer::singleShot(0, [] {
           if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
         });
       },
       [](CommandsTest& t) {
         EXPECT_EQ(seam::lastSound(), t.path(commands::kAboutSound)) << "the sound beside the executable";
         EXPECT_EQ(t.splash->result(), QDialog::Rejected) << "the About box ran and was closed";
         EXPECT_FALSE(t.splash->isVisible());
       }},
  };
  for (const Case& c : cases) {
    for (const char* way : c.ways) {
      SCOPED_TRACE(std::string(c.name) + " via " + way);
      // The counter outlives the rounds of the loop, so it is set back for each way; otherwise the
      // second way to print would find 2 instead of 1.
      printed = 0;
      open();
      // The record of dialogs is emptied after opening and before the case's own preparation: what
      // was recorded earlier must not count, but an answer queued by before has to survive.
      seam::reset();
      c.before(*this);
      invoke(QString::fromLatin1(way));
      c.check(*this);
    }
  }
}

// Opening an address is caught by the seam, so no browser starts. The first half expects the
// address alone and no message, the second half has the shell refuse and expects a message that
// ends with the address on a line of its own.
TEST_F(CommandsTest, WebPageOpensTheProductAddress) {
  open();
  form->action("webPageAction")->trigger();
  EXPECT_EQ(seam::lastShellOpen(), QString::fromUtf8(TARVO_WEB_PAGE));
  EXPECT_TRUE(seam::messages().empty());

  // Without a browser the address is shown, so that it can be copied.
  seam::setShellTakes(false);
  form->action("webPageAction")->trigger();
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().caption, u("Тарво"));
  EXPECT_TRUE(seam::lastMessage().text.endsWith(u("\n") + QString::fromUtf8(TARVO_WEB_PAGE)))
      << seam::lastMessage().text.toStdString();
}

// ---------------------------------------------------------------------------
// New, Open and Save

TEST_F(CommandsTest, NewAsksAboutAnUnsavedCaseAndGoesOnOnlyWhenItMay) {
  struct Case {
    const char* name;
    bool unsaved;
    MsgAnswer answer;
    QString saveAs;  // the name the save dialog returns ("" cancels)
    bool goesOn;
  };
  // The second name lies in a directory that does not exist, so the dialog returns a name but
  // writing to it fails. That separates a failed save from a cancelled one.
  const QString good = path("case.trv");
  const QString bad = path("no/such/case.trv");
  // The command must go on only if nothing can be lost: the case was saved already, the user said
  // No, or the save really succeeded. Yes with a cancelled dialog or a failed write has to count
  // as a cancel.
  const Case cases[] = {
      {"saved case: no question", false, MsgAnswer::No, {}, true},
      {"cancel", true, MsgAnswer::Cancel, {}, false},
      {"no: nothing saved", true, MsgAnswer::No, {}, true},
      {"yes, saved", true, MsgAnswer::Yes, good, true},
      {"yes, dialog cancelled", true, MsgAnswer::Yes, {}, false},
      {"yes, write failed", true, MsgAnswer::Yes, bad, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by an earlier round would satisfy the check for existence below, so it is
    // removed first.
    fs::remove(dir / "case.trv");
    open();
    markMain("Боль");
    markArm("Головокружение");
    // Set after the two marks, so that it is this value and not an effect of marking that the
    // command finds.
    form->caseEvents->setSaved(c.unsaved ? 0 : 1);
    // Both names get a value that differs from the default. The result then shows whether New
    // reset them or left them alone.
    form->setWindowTitle(u("Прежний"));
    form->caseTable()->setCaseName(u("Прежний"));
    seam::reset();
    seam::setNextAnswer(c.answer);
    // A name for the save dialog is queued only where the answer leads to that dialog. An empty
    // name stands for a cancelled dialog.
    if (c.answer == MsgAnswer::Yes) seam::setNextFileName(c.saveAs);

    form->action("newCaseAction")->trigger();

    ASSERT_EQ(seam::messages().empty(), !c.unsaved);
    if (c.unsaved) {
      EXPECT_EQ(seam::messages().front().text, u("«Случай без имени»\nТекущий случай не сохранен. Сохранить в файл?"));
    }
    EXPECT_EQ(seam::fileDialogs().size(), c.answer == MsgAnswer::Yes ? 1u : 0u);
    // Holds for all rows: with no name, or with the unwritable one, the file must not appear; only
    // a save under the good name may create it.
    EXPECT_EQ(fs::exists(dir / "case.trv"), c.saveAs == good);
    // A main line that is still there proves that New stopped before clearing. The arm's line is
    // expected in both cases, since New works on the main window's lines only.
    EXPECT_EQ(linesWithMark(1), c.goesOn ? 0 : 1);
    EXPECT_EQ(linesWithMark(ArmWindow::kLocation), 1) << "arm lines stay";
    EXPECT_EQ(caseName(), c.goesOn ? toQString(defaultCaseName) : u("Прежний"));
    EXPECT_EQ(form->windowTitle(), caseName());
  }
}

// New replaces the file part of the remembered name and keeps the directory. Starting from
// "/some/dir/case.trv" the first New gives "/some/dir/" plus the default name, and the second must
// give the same again, not a name appended to it. With an empty start there is no directory and
// the bare default name is expected.
TEST_F(CommandsTest, NewTwiceKeepsTheDefaultNameOnceBehindTheDirectory) {
  open();
  const QString name = toQString(defaultCaseName);
  for (const QString& start : {QString(), u("/some/dir/case.trv")}) {
    form->caseFileCommands()->saveDialog.fileName = start;
    form->action("newCaseAction")->trigger();
    form->action("newCaseAction")->trigger();
    EXPECT_EQ(form->caseFileCommands()->saveDialog.fileName, start.isEmpty() ? name : u("/some/dir/") + name);
  }
}

TEST_F(CommandsTest, OpenAsksAboutAnUnsavedCaseAndGoesOnOnlyWhenItMay) {
  // The file to open: one main line on "Головокружение" and a location line
  // on "Боль".
  writeFile(dir / "in.trv", caseBytes({{1, 0, 1, 0, 1}, {1, 0, 0, 0, ArmWindow::kLocation}}));
  struct Case {
    const char* name;
    bool unsaved;
    MsgAnswer answer;
    QString saveAs;
    bool opens;
  };
  // As in the test for New, one name can be written and the other lies in a missing directory, so
  // that a write failure can be told from a cancelled dialog.
  const QString good = path("saved.trv");
  const QString bad = path("no/such/saved.trv");
  const Case cases[] = {
      {"saved case: no question", false, MsgAnswer::No, {}, true},
      {"cancel", true, MsgAnswer::Cancel, {}, false},
      {"no", true, MsgAnswer::No, {}, true},
      {"yes, saved", true, MsgAnswer::Yes, good, true},
      {"yes, dialog cancelled", true, MsgAnswer::Yes, {}, false},
      {"yes, write failed", true, MsgAnswer::Yes, bad, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "saved.trv");
    open();
    markMain("Боль");
    markArm("Головокружение");
    form->caseEvents->setSaved(c.unsaved ? 0 : 1);
    const QString title = form->windowTitle();
    seam::reset();
    seam::setNextAnswer(c.answer);
    if (c.answer == MsgAnswer::Yes) seam::setNextFileName(c.saveAs);
    // Queued after the name for saving, because the save dialog comes before the open dialog when
    // the answer is Yes. Swapping the two would save the old case over the file that is to be
    // opened.
    seam::setNextFileName(path("in.trv"));

    form->action("openCaseAction")->trigger();

    if (c.unsaved) {
      ASSERT_FALSE(seam::messages().empty());
      // The question is taken from the front of the list, as it comes before anything else the
      // command may report, such as a failed write.
      const seam::MessageRecord q = seam::messages().front();
      EXPECT_EQ(q.caption, u("Тарво"));
      EXPECT_EQ(q.text, u("«Случай без имени»\nТекущий случай не сохранен. Сохранить в файл?"));
      EXPECT_EQ(q.icon, dialogs::MsgIcon::Question);
      EXPECT_EQ(q.buttons, dialogs::MsgButtons::YesNoCancel);
      EXPECT_EQ(q.defaultButton, MsgAnswer::Yes);
    } else {
      EXPECT_TRUE(seam::messages().empty());
    }
    EXPECT_EQ(fs::exists(dir / "saved.trv"), c.saveAs == good);
    if (c.opens) {
      // Both old lines are gone, the arm's as well, because a case file also carries the lines of
      // the cross. New and Clear differ here: they leave arm lines alone.
      ASSERT_EQ(engine().lineCount(), 2);
      // The first record is 1, 0, 1, 0, 1, which means chapter 0, rubric 1 and mark 1. The second
      // names rubric 0 of the same chapter with the location mark.
      EXPECT_EQ(engine().line(0)->lineRubric, rubric("Головокружение"));
      EXPECT_EQ(engine().line(0)->mark, 1);
      EXPECT_EQ(engine().line(1)->lineRubric, rubric("Боль"));
      EXPECT_EQ(engine().line(1)->mark, ArmWindow::kLocation);
      EXPECT_EQ(rubric("Боль")->marks, ArmWindow::kLocation) << "the old main mark went";
      EXPECT_EQ(rubric("Головокружение")->marks, 1) << "the old arm mark went";
      EXPECT_EQ(caseName(), path("in.trv"));
      EXPECT_EQ(form->windowTitle(), path("in.trv"));
      // Zero is expected only for the answer No: the flag was 0 before and opening does not touch
      // it. A case that was saved before, or saved through the answer Yes, comes out as 1.
      EXPECT_EQ(form->caseSaved(), c.unsaved && c.saveAs != good ? 0 : 1) << "opening leaves the flag";
    } else {
      // When the command stops, the lines, the marks and both names must be exactly as before,
      // even though a valid file name for opening was waiting in the queue.
      EXPECT_EQ(linesWithMark(1), 1);
      EXPECT_EQ(linesWithMark(ArmWindow::kLocation), 1);
      EXPECT_EQ(rubric("Боль")->marks, 1);
      EXPECT_EQ(form->windowTitle(), title);
      EXPECT_EQ(caseName(), toQString(defaultCaseName));
    }
  }
}

TEST_F(CommandsTest, OpenDialogCancelledOrFileRejectedKeepsTheCaseName) {
  // Shorter than the four-byte record count at the start of a case file, so reading must fail at
  // once.
  writeFile(dir / "bad.trv", "\x02\x00");
  open();
  markMain("Боль");
  // The case counts as saved, so the question about saving stays out of the way and the messages
  // below come from opening alone.
  form->caseEvents->setSaved(1);
  const QString title = form->windowTitle();

  seam::setNextFileName(QString());  // the dialog is cancelled
  form->action("openCaseAction")->trigger();
  EXPECT_TRUE(seam::messages().empty());
  EXPECT_EQ(linesWithMark(1), 1) << "nothing is cleared";

  // An unreadable file gives one error box with an OK button that names the file. The title and
  // the case name are compared with their values from before, since a name taken over too early
  // would make a later save overwrite the rejected file.
  seam::setNextFileName(path("bad.trv"));
  form->action("openCaseAction")->trigger();
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().caption, u("Ошибка"));
  EXPECT_EQ(seam::lastMessage().text, u("Ошибка в файле\n") + path("bad.trv"));
  EXPECT_EQ(seam::lastMessage().icon, dialogs::MsgIcon::Error);
  EXPECT_EQ(seam::lastMessage().buttons, dialogs::MsgButtons::Ok);
  EXPECT_EQ(form->windowTitle(), title);
  EXPECT_EQ(caseName(), toQString(defaultCaseName));
}

// A report is saved first so that the settings of its dialog could carry over into the case
// dialog. The case dialog has to come with its own title, filter, extension and filter index each
// time.
TEST_F(CommandsTest, SaveSetsItsFilterAndTitleAgainAfterAReportAndNamesTheCaseByItsFile) {
  open();
  showRemedies("Боль");
  // The name has no extension; the chosen filter supplies it, and the file appears as
  // "report.rtf". In the same way "case" becomes "case.trv" below.
  seam::setNextFileName(path("report"), RemedyTextWindow::kRtfReport);
  form->action("saveReportAction")->trigger();
  ASSERT_TRUE(fs::exists(dir / "report.rtf"));

  markMain("Боль");
  seam::setNextFileName(path("case"), 1);
  form->action("saveCaseAction")->trigger();
  // A copy of the record, so that the checks do not depend on what later dialogs put in its place.
  const seam::FileDialogRecord d = seam::lastDialog();
  EXPECT_TRUE(d.save);
  EXPECT_EQ(d.title, u("Сохранить"));
  EXPECT_EQ(d.filter, u("Тарво|*.trv|Все файлы|*.*"));
  EXPECT_EQ(d.defaultExt, u("trv"));
  EXPECT_EQ(d.filterIndex, 1) << "the case filter is offered first, not the report's choice";
  EXPECT_TRUE(fs::exists(dir / "case.trv"));
  EXPECT_EQ(form->caseSaved(), true);
  EXPECT_EQ(caseName(), path("case.trv")) << "as after Open: the full path";
  EXPECT_EQ(form->windowTitle(), path("case.trv"));

  // A save that is cancelled or fails keeps both names.
  for (const QString& name : {QString(), path("no/such/other.trv")}) {
    // The empty name is a cancelled dialog, the other one a failed write. "Save as" is used
    // because the case has its own file by now and a plain save would write to it without asking.
    SCOPED_TRACE(name.toStdString());
    seam::setNextFileName(name);
    form->action("saveCaseAsAction")->trigger();
    EXPECT_EQ(caseName(), path("case.trv"));
    EXPECT_EQ(form->windowTitle(), path("case.trv"));
  }
}

// ---------------------------------------------------------------------------
// Report commands

TEST_F(CommandsTest, ReportIsSavedAsTextOrRtfWithTheWindowShownOrClosed) {
  open();
  // Closed, without a current symptom: one line says why, and no dialog.
  form->browser()->currentRubric = nullptr;
  // Both fields have to be null; with either one set there would be a current symptom to report
  // on.
  form->browser()->currentSubRubric = nullptr;
  form->action("saveReportAction")->trigger();
  EXPECT_TRUE(seam::fileDialogs().empty());
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().text, u("Нечего сохранить: не выбран ни один симптом."));
  // Closed, with one: the current symptom's remedies, and the window stays closed.
  form->browser()->currentRubric = rubric("Головокружение");
  // Again a name without an extension: the text filter makes it "closed.txt".
  seam::setNextFileName(path("closed"), RemedyTextWindow::kTextReport);
  form->action("saveReportAction")->trigger();
  ASSERT_TRUE(fs::exists(dir / "closed.txt"));
  EXPECT_NE(readFile(dir / "closed.txt").find("Bell, Acon"), std::string::npos);
  EXPECT_FALSE(richOut->isVisible());
  // Removes the message about the missing symptom, so that the count of exactly one message at the
  // end of the test refers to the failed write only.
  seam::reset();

  showRemedies("Боль");
  seam::setNextFileName(path("plain"), RemedyTextWindow::kTextReport);
  form->action("saveReportAction")->trigger();
  const seam::FileDialogRecord d = seam::lastDialog();
  EXPECT_EQ(d.filter, toQString(RemedyTextWindow::kReportFilter));
  EXPECT_EQ(d.title, toQString(RemedyTextWindow::kReportDialogTitle));
  ASSERT_TRUE(fs::exists(dir / "plain.txt"));
  const std::string text = readFile(dir / "plain.txt");
  EXPECT_NE(text.find("Acon, BELL"), std::string::npos);
  // The text format must be free of RTF control words, which shows that the filter chooses the
  // format and not just the extension.
  EXPECT_EQ(text.find("\\rtf"), std::string::npos);

  seam::setNextFileName(path("styled"), RemedyTextWindow::kRtfReport);
  form->action("saveReportAction")->trigger();
  ASSERT_TRUE(fs::exists(dir / "styled.rtf"));
  // Searching backwards from position 0 can match at the very start only, so this is a test for
  // what the file begins with.
  EXPECT_EQ(readFile(dir / "styled.rtf").rfind("{\\rtf", 0), 0u);

  // A report that cannot be written is reported, not lost in silence.
  seam::setNextFileName(path("no/such/report.txt"), RemedyTextWindow::kTextReport);
  form->action("saveReportAction")->trigger();
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().caption, u("Тарво"));
  EXPECT_EQ(seam::lastMessage().icon, dialogs::MsgIcon::Error);
}

TEST_F(CommandsTest, PrintGoesThroughThePrinterChoiceWithTheWindowShownOrClosed) {
  const QString pdf = path("report.pdf");
  int asked = 0;
  // Stands in for the print dialog: it directs the output into a PDF file and returns true, which
  // means go ahead. The counter shows that a command asked exactly once, or not at all when there
  // was nothing to print.
  commands::setPrinterChoice([&](QPrinter& printer, QWidget*) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  });
  open();
  // Closed, without a current symptom: one line says why.
  form->browser()->currentRubric = nullptr;
  form->browser()->currentSubRubric = nullptr;
  form->action("printAction")->trigger();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(fs::exists(dir / "report.pdf"));
  EXPECT_EQ(seam::lastMessage().text, u("Нечего печатать: не выбран ни один симптом."));
  // Closed, with one: its remedies are printed (Ctrl+P as well).
  form->browser()->currentRubric = rubric("Головокружение");
  // The shortcut is used here and the menu action elsewhere in the test, so both ways are seen to
  // print.
  invoke(QStringLiteral("Ctrl+P"));
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(fs::exists(dir / "report.pdf"));
  EXPECT_FALSE(richOut->isVisible());
  // The remedy window supplies the printed text, so it is filled although it stays closed.
  EXPECT_NE(richOut->plainText().find("Bell, Acon"), std::string::npos);
  // The file and the counter are cleared before the next part; otherwise the earlier print would
  // satisfy the checks that follow.
  fs::remove(dir / "report.pdf");
  asked = 0;

  // Ctrl+P in the cross workspace prints the symptom of the arm worked in.
  cross->show();
  cross->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(cross.get()));
  // The arm must be the active one in the workspace and have a current symptom of its own, because
  // the print command takes its symptom from there when the cross window is being worked in.
  ArmWindow* arm = cross->armByBit(ArmWindow::kMainSymptom);
  cross->armArea()->setActiveSubWindow(arm);
  arm->rubricGrid()->setFocus();
  arm->pressCurrentRow(arm->rubricGrid(), 1, 0, 1);
  ASSERT_NE(arm->currentRubric, nullptr);
  const std::string armSymptom = arm->currentRubric->text.str();
  // The main window gets a different current symptom on purpose, and the next line makes sure that
  // the texts differ. Only then does the printed text show which of the two windows was asked.
  form->browser()->currentRubric = rubric("Головокружение");
  ASSERT_NE(armSymptom, form->browser()->currentRubric->text.str());
  QTest::keySequence(arm->rubricGrid(), QKeySequence(u("Ctrl+P")));
  EXPECT_EQ(asked, 1);
  EXPECT_NE(richOut->plainText().find(armSymptom), std::string::npos);
  fs::remove(dir / "report.pdf");
  asked = 0;
  // The cross window was active until here. The last part works with the main window again.
  activate();

  showRemedies("Боль");
  form->action("printAction")->trigger();
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(fs::exists(dir / "report.pdf"));
  EXPECT_EQ(readFile(dir / "report.pdf").rfind("%PDF", 0), 0u);

  // A cancelled choice prints nothing.
  fs::remove(dir / "report.pdf");
  // Returning false stands for a cancelled print dialog. The file was removed just before, so its
  // absence shows that nothing was written.
  commands::setPrinterChoice([&](QPrinter&, QWidget*) { return false; });
  form->action("printAction")->trigger();
  EXPECT_FALSE(fs::exists(dir / "report.pdf"));
}

// ---------------------------------------------------------------------------
// Layout, tool bars and hints

TEST_F(CommandsTest, LayoutSwitchHidesTheBrowserOnTheSecondPressAndBringsItBackOnTheThird) {
  MainWindow& f = open();
  // A fixed size makes the heights of this test comparable from run to run and leaves room for
  // both parts.
  f.resize(757, 547);
  settle();
  const int browser = f.browser()->height();
  // The height that the browser and the case panel share. The splitter's handle lies between them
  // and belongs to neither, so it is taken off.
  const int space = f.browserCaseSplitter()->height() - f.browserCaseSplitter()->handleWidth();

  invoke(u("Ctrl+R"));  // starts unchecked while the browser shows
  // The first press only checks the action and the layout stays as it is, because the action
  // starts unchecked while the browser is visible. From then on checked goes with a visible
  // browser, whatever the object's name suggests.
  EXPECT_TRUE(form->action("browserHiddenAction")->isChecked());
  EXPECT_TRUE(f.browser()->chapterList()->isVisible());
  EXPECT_NEAR(f.browser()->height(), browser, 1);

  // Unchecking is what hides the browser. The three lists are looked at one by one, because each
  // of them has to disappear.
  invoke(u("Ctrl+R"));
  EXPECT_FALSE(form->action("browserHiddenAction")->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(f.browser()->chapterList()), static_cast<QWidget*>(f.browser()->rubricGrid()),
                     static_cast<QWidget*>(f.browser()->subRubricGrid())})
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  // Compared with the full height of the splitter and not with the shared space, since with one
  // part hidden no handle takes up room.
  EXPECT_EQ(f.casePanel()->height(), f.browserCaseSplitter()->height()) << "the case panel fills the window";

  invoke(u("Ctrl+R"));
  EXPECT_TRUE(form->action("browserHiddenAction")->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(f.browser()->chapterList()), static_cast<QWidget*>(f.browser()->rubricGrid()),
                     static_cast<QWidget*>(f.browser()->subRubricGrid())})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_NEAR(f.browser()->height(), browser, 1);
  // The user's division has to come back and not some default one: the browser has its old height
  // and the case panel the rest. One pixel of difference is allowed for rounding.
  EXPECT_NEAR(f.casePanel()->height(), space - browser, 1);
}

// The first start makes the window larger than its design size (80 % of
// the screen); the case table used to keep its 200 pixels, four case lines,
// and give all the rest to the browser.
TEST_F(CommandsTest, ALargerWindowGivesTheCaseTableItsShareOfTheHeight) {
  MainWindow& f = open();
  f.resize(757, 547);
  settle();
  const int browser = f.browser()->height();
  const int cases = f.casePanel()->height();
  f.resize(1272, 768);  // the first start on a 1600 x 1000 screen
  settle();
  // The growth of both parts together: their new heights minus their old ones.
  const int grown = f.browser()->height() + f.casePanel()->height() - browser - cases;
  // The window grows by 768 − 547 = 221 pixels. Asking for more than 150 makes sure that the two
  // parts really received that space, since the shares below would mean little for a small growth.
  ASSERT_GT(grown, 150);
  // At least a quarter has to go to the case panel; for a growth of 221 pixels that is 221 / 4 =
  // 55 in whole numbers.
  EXPECT_GE(f.casePanel()->height() - cases, grown / 4);
  EXPECT_GT(f.browser()->height() - browser, f.casePanel()->height() - cases) << "the browser keeps the larger part";
}

// Exactly one of the two bars is visible at a time, and the check mark of the action follows. Two
// toggles have to lead back to the first state.
TEST_F(CommandsTest, LargeButtonsSwitchTheToolBarsBackAndForth) {
  MainWindow& f = open();
  EXPECT_FALSE(f.largeToolBar()->isVisible());
  EXPECT_TRUE(f.smallToolBar()->isVisible());
  form->viewCommands()->toggleLargeToolBar();
  EXPECT_TRUE(form->action("largeToolBarAction")->isChecked());
  EXPECT_TRUE(f.largeToolBar()->isVisible());
  EXPECT_FALSE(f.smallToolBar()->isVisible());
  form->viewCommands()->toggleLargeToolBar();
  EXPECT_FALSE(form->action("largeToolBarAction")->isChecked());
  EXPECT_FALSE(f.largeToolBar()->isVisible());
  EXPECT_TRUE(f.smallToolBar()->isVisible());
}

// Counts the tooltip requests that reach a widget.
class ToolTipWatch : public QObject {
 public:
  // Set back to zero by the test before each request, so it tells whether that one request came
  // through.
  int seen = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip) ++seen;
    // The event is only counted and passes on to the widget. Returning true would swallow it and
    // change the behaviour under test.
    return false;
  }
};

TEST_F(CommandsTest, HintsOffStopTooltipsAndStatusBarUpdates) {
  MainWindow& f = open();
  QToolButton* button = form->findChild<QToolButton*>("crossSmallButton");
  ToolTipWatch watch;
  // The watch sits on the button itself, so its count rises only if nothing has stopped the
  // request on the way there.
  button->installEventFilter(&watch);
  // Whether a tooltip request reaches the button, which would show its tip.
  auto tipShown = [&] {
    watch.seen = 0;
    // A tooltip request carries the position within the widget and the same point on the screen,
    // so the second is computed from the first.
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(button, &help);
    return watch.seen > 0;
  };
  auto hint = [](QWidget* w, const QString& text) {
    // A status tip event that a widget does not take goes up to its parents, so one sent to the
    // button can reach the main window, as it does when the mouse is over it.
    QStatusTipEvent tip(text);
    QApplication::sendEvent(w, &tip);
  };

  EXPECT_TRUE(tipShown());
  hint(button, u("Крест|Реперторизация по кресту"));
  EXPECT_EQ(f.statusLine()->currentMessage(), u("Реперторизация по кресту")) << "the part after the first |";
  hint(button, u("Без черты"));
  EXPECT_EQ(f.statusLine()->currentMessage(), u("Без черты"));
  // A control with a tooltip only gives it as its hint.
  QEvent enter(QEvent::Enter);
  // The event goes to the viewport because in a scrolling widget that is the part under the mouse.
  QApplication::sendEvent(f.browser()->chapterList()->viewport(), &enter);
  EXPECT_EQ(f.statusLine()->currentMessage(), u("Выберите раздел"));

  form->viewCommands()->toggleHints();
  EXPECT_FALSE(form->action("hintsAction")->isChecked());
  // Both ways are closed with one switch: the tooltip request no longer reaches the button, and
  // the status bar does not take the new text. The cross workspace has its own setting, which has
  // to follow.
  EXPECT_FALSE(tipShown());
  EXPECT_FALSE(cross->showHint());
  hint(button, u("Другая|подсказка"));
  EXPECT_EQ(f.statusLine()->currentMessage(), u("Выберите раздел")) << "the status bar keeps its last text";

  form->viewCommands()->toggleHints();
  EXPECT_TRUE(tipShown());
  EXPECT_TRUE(cross->showHint());
  // The text differs from all earlier ones, so finding it in the status bar proves that the update
  // works again and is not something left over.
  hint(button, u("Снова"));
  EXPECT_EQ(f.statusLine()->currentMessage(), u("Снова"));
  // Takes away a tooltip that the test may have brought up, so that it does not stay over the
  // windows of the next one.
  QToolTip::hideText();
}

// ---------------------------------------------------------------------------
// Help

// The rows of the first table of a document: first cell → the others.
std::map<QString, std::vector<QString>> tableRows(QTextDocument* doc) {
  // Reads the table cell by cell from the document's structure, so the result does not depend on
  // how the HTML was written. A document without a table gives an empty map, and of two rows with
  // the same first cell the later one stays.
  std::map<QString, std::vector<QString>> rows;
  for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    // Starts at 1 because row 0 holds the column headings.
    for (int r = 1; r < table->rows(); ++r) {
      std::vector<QString> cells;
      for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        QTextCursor cursor = cell.firstCursorPosition();
        // The cursor stands at the start of the cell and moves to its end while the anchor stays,
        // which selects the cell's whole text. An empty cell gives an empty string.
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cells.push_back(cursor.selectedText());
      }
      rows[cells.front()] = {cells.begin() + 1, cells.end()};
    }
    // Stops after the first table, so further tables in the document do not mix into the rows.
    break;
  }
  return rows;
}

TEST_F(CommandsTest, HelpOpensTheFileBesideTheExecutableAtBothTopics) {
  open();
  // The current directory changes; the help file is still found.
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directory(elsewhere);
  // A relative path to the help file would now point to an empty directory, so the file can be
  // found only through the place of the executable.
  fs::current_path(elsewhere);

  form->action("helpAction")->trigger();
  HelpViewer* viewer = form->helpCommands()->helpViewer();
  ASSERT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->currentPath(), path("Tarvo.html"));
  // The global name has to be the full path as well, since it must stay valid when the current
  // directory changes.
  EXPECT_EQ(helpFileName, (dir / "Tarvo.html").string());
  EXPECT_EQ(viewer->currentAnchor(), commands::kContentsTopic);
  EXPECT_TRUE(viewer->browser()->toPlainText().contains(u("Содержание"), Qt::CaseInsensitive));

  // The Gibson topic is the index of the loaded repertory's remedies.
  form->action("gibsonAction")->trigger();
  EXPECT_EQ(viewer->currentAnchor(), commands::kGibsonTopic);
  const auto rows = tableRows(viewer->browser()->document());
  // The four columns count a remedy's entries by grade, from 1 to 4. "acon" stands in three lists
  // with grade 1 and gives 3, 0, 0, 0; "bell" stands once with grade 1 and once in capitals with
  // grade 4, which gives 1, 0, 0, 1.
  const std::map<QString, std::vector<QString>> expected = {
      {u("acon"), {u("3"), u("0"), u("0"), u("0")}},  {u("bell"), {u("1"), u("0"), u("0"), u("1")}},
      {u("nux-v"), {u("1"), u("0"), u("0"), u("0")}}, {u("puls"), {u("1"), u("0"), u("0"), u("0")}},
      {u("sulph"), {u("1"), u("0"), u("0"), u("0")}},
  };
  EXPECT_EQ(rows, expected);

  // Its link leads back to the contents of the file.
  emit viewer->browser()->anchorClicked(QUrl(u("#") + commands::kContentsTopic));
  EXPECT_EQ(viewer->currentAnchor(), commands::kContentsTopic);
  // The contents page may have tables of its own. What matters is that the remedy index is gone,
  // so the check accepts no table as well as one without a row for "acon".
  EXPECT_TRUE(tableRows(viewer->browser()->document()).empty() ||
              !tableRows(viewer->browser()->document()).count(u("acon")));
}

// Checks the file as it is delivered: both topics the program jumps to have to be present as
// anchors. Renaming one in the page or in the code without the other fails here.
TEST(HelpFile, HoldsBothTopicsAsAnchors) {
  const std::string bytes = textfile::readAll(TARVO_SOURCE_DIR "/resources/runtime/Tarvo.html");
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QStringList anchors;
  // Qt keeps an anchor's name in the format of the text fragment it belongs to and not in a list
  // of its own, so all fragments of all blocks are visited.
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) anchors += it.fragment().charFormat().anchorNames();
  }
  EXPECT_TRUE(anchors.contains(commands::kContentsTopic)) << anchors.join(',').toStdString();
  EXPECT_TRUE(anchors.contains(commands::kGibsonTopic)) << anchors.join(',').toStdString();
}

// The page lays out the remedy index as a table, one row per remedy.
TEST(GibsonIndex, PageHasOneRowPerRemedyWithItsCounts) {
  Repertory root;
  // The position in this list is the number by which rubrics refer to a remedy: "Zinc" is 0,
  // "acon" is 1 and "unused" is 2.
  for (const char* name : {"Zinc", "acon", "unused"}) root.remedyNames->add(name);
  Rubric* rubric = root.chapters->newChapter()->newRubric();
  // Remedy 0 is entered with grade 4 and remedy 1 with grade 2, so "Zinc" has its 1 in the fourth
  // column and "acon" in the second.
  rubric->remedies->appendEntry(0, 4);
  rubric->remedies->appendEntry(1, 2);

  QTextDocument doc;
  doc.setHtml(commands::gibsonIndexHtml(root));
  const auto rows = tableRows(&doc);
  // Three rows and not two: a remedy that no rubric lists still gets a row, filled with zeros.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at(u("Zinc")), (std::vector<QString>{u("0"), u("0"), u("0"), u("1")}));
  EXPECT_EQ(rows.at(u("acon")), (std::vector<QString>{u("0"), u("1"), u("0"), u("0")}));
  EXPECT_EQ(rows.at(u("unused")), (std::vector<QString>{u("0"), u("0"), u("0"), u("0")}));
}

// Only the first bar divides, so later bars stay in the text: "a|b|c" gives "b|c". A text without
// a bar is returned whole, an empty short part is allowed, and an empty text stays empty.
TEST(LongHint, PartAfterTheFirstBar) {
  EXPECT_EQ(commands::longHint(u("a|b|c")), u("b|c"));
  EXPECT_EQ(commands::longHint(u("whole")), u("whole"));
  EXPECT_EQ(commands::longHint(u("|long")), u("long"));
  EXPECT_EQ(commands::longHint(QString()), QString());
}

// ---------------------------------------------------------------------------
// Font sizes

TEST_F(CommandsTest, FontDialogOkAppliesTheSizesAndCancelChangesNothing) {
  MainWindow& f = open();
  CaseTable* table = CaseTable::of(&f);
  ASSERT_NE(table, nullptr);
  showRemedies("Боль");
  // Collects the sizes each dialog showed when it opened, before the handler picks others. The
  // last entry belongs to the dialog just answered.
  std::vector<FontSizes> shown;
  // Answers the dialog: notes what it shows, picks sizes, presses a button.
  auto answer = [&](int chapters, int rubrics, int caseTable, const char* button) {
    // The handler runs later, when the action opens the dialog. The sizes and the button name are
    // therefore captured by value, as the parameters are gone by then; only the list, which lives
    // as long as the test, is captured by reference.
    seam::setNextDialogHandler([&shown, chapters, rubrics, caseTable, button](QDialog& d) {
      auto* dialog = qobject_cast<FontSizesDialog*>(&d);
      EXPECT_NE(dialog, nullptr);
      // If another dialog came up, it is turned away here, so the test reports the failure and
      // goes on instead of using a null pointer.
      if (!dialog) return int(QDialog::Rejected);
      shown.push_back({dialog->chapterSizeBox()->currentText().toInt(), dialog->rubricSizeBox()->currentText().toInt(),
                       dialog->caseSizeBox()->currentText().toInt()});
      const std::pair<QComboBox*, int> picks[] = {
          {dialog->chapterSizeBox(), chapters}, {dialog->rubricSizeBox(), rubrics}, {dialog->caseSizeBox(), caseTable}};
      for (auto [box, size] : picks) {
        // The box lists the sizes one by one from kMinSize, so a size's place in it is the size
        // minus that minimum. A gap in the list would break this calculation.
        box->setCurrentIndex(size - FontSizesDialog::kMinSize);
        // Setting the index from code does not emit activated(), which is reserved for a choice by
        // the user. It is emitted by hand so that the dialog reacts as it would to a real choice.
        emit box->activated(box->currentIndex());
      }
      QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
      // The click has already accepted or rejected the dialog, so its own result is passed on to
      // the code that opened it.
      return dialog->result();
    });
  };

  // OK without a change still sets the row heights from the fonts.
  answer(8, 8, 8, "okButton");
  form->action("fontSizesAction")->trigger();
  EXPECT_EQ(shown.back(), (FontSizes{8, 8, 8})) << "the default fonts";
  EXPECT_EQ(f.browser()->chapterList()->defaultRowHeight(), rowHeightFor("Arial", 8));
  EXPECT_EQ(f.browser()->rubricGrid()->defaultRowHeight(), rowHeightFor("Arial", 8));

  answer(12, 16, 10, "okButton");
  form->action("fontSizesAction")->trigger();
  // Three different sizes are chosen, so a size that went to the wrong list would show up.
  EXPECT_EQ(f.browser()->chapterList()->gridFont().size, 12);
  EXPECT_EQ(f.browser()->chapterList()->defaultRowHeight(), rowHeightFor("Arial", 12));
  // The rubric size applies to the rubric grid and the sub-rubric grid alike, and further down
  // also to the remedy text and the grids of all arms.
  for (DrawGrid* grid : {f.browser()->rubricGrid(), f.browser()->subRubricGrid()}) {
    EXPECT_EQ(grid->gridFont().size, 16);
    EXPECT_EQ(grid->defaultRowHeight(), rowHeightFor("Arial", 16));
  }
  // The text view's font is set in pixels, so the size in points is converted before the
  // comparison.
  EXPECT_EQ(richOut->textView()->font().pixelSize(), pointsToPixels(16));
  EXPECT_NE(richOut->plainText().find("Acon, BELL"), std::string::npos) << "the shown remedies come back";
  EXPECT_EQ(table->caseTableFontSize(), 10);
  for (ArmWindow* arm : cross->arms()) {
    EXPECT_EQ(arm->rubricGrid()->gridFont().size, 16);
    EXPECT_EQ(arm->subRubricGrid()->gridFont().size, 16);
  }

  // Cancel: the dialog shows the sizes in use and changes nothing.
  answer(9, 9, 9, "cancelButton");
  form->action("fontSizesAction")->trigger();
  // The sizes applied by the OK before are offered as the current ones. The handler then picks 9
  // in all three boxes, and no 9 may appear anywhere after the cancel.
  EXPECT_EQ(shown.back(), (FontSizes{12, 16, 10}));
  EXPECT_EQ(f.browser()->chapterList()->gridFont().size, 12);
  EXPECT_EQ(f.browser()->rubricGrid()->gridFont().size, 16);
  EXPECT_EQ(table->caseTableFontSize(), 10);
  EXPECT_EQ(cross->arms().front()->rubricGrid()->gridFont().size, 16);
}

// ---------------------------------------------------------------------------
// Each save dialog offers its own kind of file; every edit counts; Open reads
// before it replaces; the menu's keys work from the other windows; a printed
// report is readable.

TEST_F(CommandsTest, ClearAsksAboutUnsavedLinesOfItsWindowAndCancelKeepsThem) {
  // One situation for Clear. The flag asked tells whether the question has to appear, and cleared
  // whether the main line has to be gone; in the row without a main line there is nothing of that
  // kind from the start.
  struct Case {
    const char* name;
    bool mainLine;  // a line of the main window besides the arm's
    bool unsaved;
    MsgAnswer answer;
    QString saveAs;
    bool asked;
    bool cleared;
  };
  const QString good = path("case.trv");
  const Case cases[] = {
      {"saved: no question", true, false, MsgAnswer::Cancel, {}, false, true},
      {"only arm lines: nothing of its own to lose", false, true, MsgAnswer::Cancel, {}, false, true},
      {"cancel", true, true, MsgAnswer::Cancel, {}, true, false},
      {"enter: yes, the save dialog cancelled", true, true, MsgAnswer::Yes, {}, true, false},
      {"yes, saved", true, true, MsgAnswer::Yes, good, true, true},
      {"no", true, true, MsgAnswer::No, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "case.trv");
    open();
    if (c.mainLine) markMain("Боль");
    markArm("Головокружение");
    // Comes after the marks, so that the flag has the value the row asks for whatever marking does
    // to it.
    form->caseEvents->setSaved(!c.unsaved);
    seam::reset();
    seam::setNextAnswer(c.answer);
    if (c.answer == MsgAnswer::Yes) seam::setNextFileName(c.saveAs);

    invoke(QStringLiteral("Ctrl+W"));

    EXPECT_EQ(seam::messages().size(), c.asked ? 1u : 0u);
    // In the row with only arm lines this holds trivially; there the check that no question was
    // asked is the one that counts.
    EXPECT_EQ(linesWithMark(1), c.cleared ? 0 : 1);
    EXPECT_EQ(linesWithMark(ArmWindow::kLocation), 1) << "arm lines stay";
    EXPECT_EQ(fs::exists(dir / "case.trv"), c.saveAs == good);
  }
}

// Clearing an opened, saved case and pressing Ctrl+S wrote an empty case
// (or the next patient's symptoms) over the file without a question.
TEST_F(CommandsTest, ClearThatEmptiesAnOpenedCaseLeavesItsFileAlone) {
  // A case with a single line on "Головокружение". The bytes are kept so that the file can be
  // compared at the end.
  const std::string bytes = caseBytes({{1, 0, 1, 0, 1}});
  struct Case {
    const char* name;
    bool armLine;      // a cross line that the clear keeps
    bool markNew;      // a new symptom marked after the clear
    bool keepsName;
  };
  const Case cases[] = {
      {"emptied, saved at once", false, false, false},
      {"emptied, the next patient's symptom marked", false, true, false},
      {"the cross's line stays: still that case", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "in.trv", bytes);
    open();
    seam::setNextFileName(path("in.trv"));
    form->action("openCaseAction")->trigger();
    ASSERT_EQ(caseName(), path("in.trv"));
    // Comes after opening, because opening a file replaces the arm lines as well.
    if (c.armLine) markArm("Головокружение");
    form->caseEvents->setSaved(1);
    seam::reset();
    invoke(QStringLiteral("Ctrl+W"));
    EXPECT_TRUE(seam::messages().empty()) << "a saved case is cleared without a question";
    EXPECT_EQ(linesWithMark(1), 0);
    // A case that is empty after the clear loses its link to the file and takes the default name.
    // If a line of the cross remains, it is still the same patient's case and keeps the name.
    EXPECT_EQ(caseName(), c.keepsName ? path("in.trv") : toQString(defaultCaseName));
    EXPECT_EQ(form->windowTitle().contains(u("in.trv")), c.keepsName);
    if (c.markNew) markMain("Головокружение");

    seam::reset();
    seam::setNextFileName({});  // the dialog, if any, is cancelled
    invoke(QStringLiteral("Ctrl+S"));
    // With its name kept the case still has a file, so the save goes there without a dialog. In
    // the other rows a dialog has to come up, and it must not even suggest the old file.
    if (c.keepsName) {
      EXPECT_TRUE(seam::fileDialogs().empty());
    } else {
      ASSERT_EQ(seam::fileDialogs().size(), 1u) << "the save asks for a name";
      EXPECT_FALSE(seam::lastDialog().fileName.endsWith(u("in.trv")));
      EXPECT_EQ(readFile(dir / "in.trv"), bytes) << "the patient's file is untouched";
    }
  }
}

TEST_F(CommandsTest, SaveWritesACaseToItsOwnFileAndSaveAsAsks) {
  // One test follows a case through all its saves: first without a file, then with an opened file,
  // on exit, under a new name, and last with a file that can no longer be written.
  writeFile(dir / "in.trv", caseBytes({{1, 0, 1, 0, 1}}));
  open();
  // A case without a file: Ctrl+S asks for a name.
  markMain("Боль");
  seam::setNextFileName(path("first.trv"));
  invoke(QStringLiteral("Ctrl+S"));
  ASSERT_EQ(seam::fileDialogs().size(), 1u);
  ASSERT_TRUE(fs::exists(dir / "first.trv"));

  // An opened case: Ctrl+S and the save buttons write its file, no dialog.
  seam::setNextFileName(path("in.trv"));
  form->action("openCaseAction")->trigger();
  for (const char* way : {"Ctrl+S", "saveSmallButton", "saveLargeButton"}) {
    SCOPED_TRACE(way);
    // The file is deleted before each save, so finding it afterwards proves that it was written
    // and is not the old one.
    fs::remove(dir / "in.trv");
    seam::reset();
    // Marking is a toggle. This call adds the line, which makes the case unsaved, and the same
    // call at the end of the round takes it away again, so that each way starts from the same
    // lines.
    markMain("Боль");
    invoke(QString::fromLatin1(way));
    EXPECT_TRUE(seam::fileDialogs().empty());
    EXPECT_TRUE(seam::messages().empty());
    ASSERT_TRUE(fs::exists(dir / "in.trv"));
    EXPECT_TRUE(form->caseSaved());
    EXPECT_EQ(caseName(), path("in.trv"));
    markMain("Боль");  // off again for the next way
  }

  // The exit's Yes saves there too; the question names the file.
  markMain("Боль");
  fs::remove(dir / "in.trv");
  seam::reset();
  seam::setNextAnswer(MsgAnswer::Yes);
  form->action("exitAction")->trigger();
  // The question shows the file's name without its directory, while the case name itself is the
  // full path.
  EXPECT_EQ(seam::lastMessage().text, u("«in.trv»\nСохранить данный случай в файл"));
  EXPECT_TRUE(seam::fileDialogs().empty());
  EXPECT_TRUE(fs::exists(dir / "in.trv"));
  EXPECT_TRUE(form->terminateRequested);

  // "Сохранить как…" asks, offering the case's file, and the case takes the new name.
  form->terminateRequested = false;
  seam::reset();
  seam::setNextFileName(path("copy.trv"));
  invoke(QStringLiteral("Ctrl+Shift+S"));
  ASSERT_EQ(seam::fileDialogs().size(), 1u);
  EXPECT_EQ(seam::lastDialog().fileName, path("in.trv"));
  EXPECT_TRUE(fs::exists(dir / "copy.trv"));
  EXPECT_EQ(caseName(), path("copy.trv"));
  // A file that cannot be written any more: Ctrl+S says why and the case stays unsaved.
  fs::create_directory(dir / "gone");
  seam::setNextFileName(path("gone/case.trv"));
  invoke(QStringLiteral("Ctrl+Shift+S"));
  ASSERT_EQ(caseName(), path("gone/case.trv"));
  fs::remove_all(dir / "gone");
  markMain("Головокружение");
  seam::reset();
  invoke(QStringLiteral("Ctrl+S"));
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().icon, dialogs::MsgIcon::Error);
  // The failed write must not count as a save, or the next New, Open or exit would drop the change
  // without asking.
  EXPECT_FALSE(form->caseSaved());
}

// The remedy window stays above the program's other windows, so a dialog opened while it is
// visible could end up behind it. A message, a file dialog and an ordinary dialog are each checked
// for that.
TEST_F(CommandsTest, QuestionsAndDialogsAreAboveTheRemedyWindow) {
  open();
  showRemedies("Боль");
  ASSERT_TRUE(richOut->isVisible());
  // The handle of the native window carries the flags actually in force, so they can be read again
  // while a dialog is open.
  QWindow* handle = richOut->windowHandle();
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(handle->flags() & Qt::WindowStaysOnTopHint) << "it stays on top of the program's windows";

  markMain("Боль");
  seam::setNextAnswer(MsgAnswer::Cancel);
  form->action("exitAction")->trigger();
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().windowsAbove, 0) << "the question is not covered";
  seam::setNextFileName(QString());
  form->action("saveReportAction")->trigger();
  ASSERT_EQ(seam::fileDialogs().size(), 1u);
  EXPECT_EQ(seam::lastDialog().windowsAbove, 0) << "its own save dialog is not covered";
  // Starts at a value that neither outcome gives. If the handler did not run, the comparison with
  // 0 fails.
  int above = -1;
  seam::setNextDialogHandler([&](QDialog&) {
    // Read from inside the dialog, since the flag is expected to be off only for as long as the
    // dialog is open.
    above = handle->flags() & Qt::WindowStaysOnTopHint ? 1 : 0;
    return int(QDialog::Rejected);
  });
  form->action("fontSizesAction")->trigger();
  EXPECT_EQ(above, 0) << "nor any other dialog";
  EXPECT_TRUE(handle->flags() & Qt::WindowStaysOnTopHint) << "on top again afterwards";
}

TEST_F(CommandsTest, CaseAndReportDialogsEachOfferOnlyTheirOwnKindOfFile) {
  open();
  markMain("Боль");
  seam::setNextFileName(QString());
  form->action("saveCaseAction")->trigger();
  EXPECT_EQ(seam::lastDialog().fileName, toQString(defaultCaseName)) << "an unnamed case";

  seam::setNextFileName(path("Мой случай 1"), 1);
  form->action("saveCaseAction")->trigger();
  ASSERT_TRUE(fs::exists(dir / cp1251::toUtf8(cp("Мой случай 1.trv"))));
  // The content of the case file is kept here, so that the test can show at the end that saving
  // reports did not touch it.
  const std::string caseFile = readFile(dir / cp1251::toUtf8(cp("Мой случай 1.trv")));

  // The first report is offered as "Отчет" beside the case, never as the case.
  showRemedies("Боль");
  seam::setNextFileName(QString());
  invoke(QStringLiteral("Ctrl+F2"));
  // The directory is that of the case, the name and extension are the report's own. With the
  // case's name here a report could be written over the case.
  EXPECT_EQ(seam::lastDialog().fileName, path("Отчет.txt"));
  EXPECT_EQ(seam::lastDialog().filterIndex, RemedyTextWindow::kTextReport);

  seam::setNextFileName(path("styled"), RemedyTextWindow::kRtfReport);
  form->action("saveReportAction")->trigger();
  ASSERT_TRUE(fs::exists(dir / "styled.rtf"));
  seam::setNextFileName(QString());
  form->action("saveReportAction")->trigger();
  // The two dialogs remember their files separately: after this report the report dialog offers
  // "styled.rtf" again, while the case dialog below still offers the case.
  EXPECT_EQ(seam::lastDialog().fileName, path("styled.rtf")) << "the last report, with its type";
  EXPECT_EQ(seam::lastDialog().filterIndex, RemedyTextWindow::kRtfReport);

  // The case dialog still offers the case, and saving it leaves the report be.
  seam::setNextFileName(QString());
  form->action("saveCaseAsAction")->trigger();
  EXPECT_EQ(seam::lastDialog().fileName, path("Мой случай 1.trv"));
  EXPECT_EQ(readFile(dir / "styled.rtf").rfind("{\\rtf", 0), 0u);
  // Neither the reports nor the cancelled dialogs may have changed the case file, so it is
  // compared byte for byte.
  EXPECT_EQ(readFile(dir / cp1251::toUtf8(cp("Мой случай 1.trv"))), caseFile);
  EXPECT_EQ(caseName(), path("Мой случай 1.trv"));

  // A case opened from a file is offered under its own name.
  writeFile(dir / "other.trv", caseBytes({{1, 1, 0, 0, 1}}));
  seam::setNextFileName(path("other.trv"));
  form->action("openCaseAction")->trigger();
  seam::setNextFileName(QString());
  form->action("saveCaseAsAction")->trigger();
  EXPECT_EQ(seam::lastDialog().fileName, path("other.trv"));
}

TEST_F(CommandsTest, DeletingOrSwitchingACaseLineIsAnEditThatExitAndOpenAskAbout) {
  struct Edit {
    const char* name;
    // The key that makes the change. It is pressed in the case table itself, so the change takes
    // the same way as a user's.
    Qt::Key key;  // in the case table's line list
  };
  const Edit edits[] = {{"delete", Qt::Key_Delete}, {"switch off", Qt::Key_Space}};
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    open();
    markMain("Боль");
    markMain("Головокружение");
    // Only the key pressed below can turn this flag off again, so the next check shows that the
    // key alone counts as an edit.
    form->caseEvents->setSaved(1);  // as after a save
    CaseTable* table = CaseTable::of(form.get());
    ASSERT_TRUE(table->caseLines()->setCurrent(2, 0));
    table->caseLines()->setFocus();
    // The key acts on the current line of the focused list, so the line is chosen and the focus
    // set before it.
    key(table->caseLines(), edit.key);
    ASSERT_EQ(form->caseSaved(), false);

    seam::reset();
    seam::setNextAnswer(MsgAnswer::Cancel);
    invoke(QStringLiteral("Alt+X"));
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_TRUE(seam::lastMessage().text.endsWith(u("\nСохранить данный случай в файл")));
    EXPECT_FALSE(form->terminateRequested);

    // The answer is queued anew for the second question. The record is not emptied in between, so
    // the count now goes from one message to two.
    seam::setNextAnswer(MsgAnswer::Cancel);
    form->action("openCaseAction")->trigger();
    ASSERT_EQ(seam::messages().size(), 2u);
    EXPECT_TRUE(seam::lastMessage().text.endsWith(u("\nТекущий случай не сохранен. Сохранить в файл?")));
  }
}

TEST_F(CommandsTest, OpenOfAFileThisRepertoryCannotReadLeavesTheCaseAndTheCrossAsTheyWere) {
  // The second and third file begin with a valid record and go wrong in the next one. A reader
  // that marked rubrics while reading would leave the first record behind, so these two show that
  // the whole file is checked first. The foreign file starts with four characters that would mean
  // a count of 1,953,651,835 records in only 23 bytes. The first text is given its length
  // explicitly, because a zero byte ends a plain literal.
  const std::pair<const char*, std::string> files[] = {
      {"too short", std::string("\x02\x00", 2)},
      {"second record names no chapter", caseBytes({{1, 0, 0, 0, 1}, {1, 9, 0, 0, 1}})},
      {"second record has no mark", caseBytes({{1, 1, 0, 0, 2}, {1, 0, 1, 0, 0}})},
      {"foreign file", std::string("{\\rtf1\\ansi Acon, BELL}")},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    writeFile(dir / "bad.trv", bytes);
    open();
    markMain("Боль");
    markArm("Головокружение");
    form->caseEvents->setSaved(1);
    const QString title = form->windowTitle();
    // The marks of all rubrics that the bad files or the case touch are noted before opening and
    // compared afterwards. Counting lines alone would not show a mark set on a rubric without a
    // line.
    const int32_t painMarks = rubric("Боль")->marks;
    const int32_t dizzyMarks = rubric("Головокружение")->marks;
    const int32_t rashMarks = rubric("Сыпь", 1)->marks;
    seam::reset();

    seam::setNextFileName(path("bad.trv"));
    invoke(QStringLiteral("Ctrl+O"));
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(seam::lastMessage().caption, u("Ошибка"));
    EXPECT_EQ(seam::lastMessage().text, u("Ошибка в файле\n") + path("bad.trv"));
    ASSERT_EQ(engine().lineCount(), 2);
    EXPECT_EQ(linesWithMark(1), 1);
    EXPECT_EQ(linesWithMark(ArmWindow::kLocation), 1) << "the cross keeps its line";
    EXPECT_EQ(rubric("Боль")->marks, painMarks);
    EXPECT_EQ(rubric("Головокружение")->marks, dizzyMarks);
    EXPECT_EQ(rubric("Сыпь", 1)->marks, rashMarks) << "nothing of the file was marked";
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(caseName(), toQString(defaultCaseName));
  }
}

TEST_F(CommandsTest, MenuKeysWorkFromTheRemedyWindowAndTheCrossWorkspace) {
  struct Key {
    const char* keys;
    std::function<void(CommandsTest&)> check;
  };
  const Key keys[] = {
      {"Ctrl+S", [](CommandsTest&) { EXPECT_EQ(seam::lastDialog().title, u("Сохранить")); }},
      {"Ctrl+O", [](CommandsTest&) { EXPECT_FALSE(seam::lastDialog().save); EXPECT_EQ(seam::fileDialogs().size(), 1u); }},
      {"Ctrl+F2", [](CommandsTest&) { EXPECT_EQ(seam::lastDialog().title, toQString(RemedyTextWindow::kReportDialogTitle)); }},
      {"F1", [](CommandsTest& t) { ASSERT_NE(t.form->helpCommands()->helpViewer(), nullptr); EXPECT_TRUE(t.form->helpCommands()->helpViewer()->isVisible()); }},
      {"Ctrl+Alt+T", [](CommandsTest& t) { EXPECT_EQ(t.form->methodTag, Method::HeringsTripod); }},
      {"Alt+X", [](CommandsTest& t) { EXPECT_TRUE(t.form->terminateRequested); }},
  };
  // The same keys are tried in two windows that are not the main window, and each pair gets newly
  // opened windows, because some of the commands, such as the exit, change the state for good.
  for (const char* where : {"remedy window", "cross workspace"}) {
    for (const Key& k : keys) {
      SCOPED_TRACE(std::string(k.keys) + " in the " + where);
      open();
      showRemedies("Боль");  // so that the report command has something to save
      QWidget* window = std::string(where) == "cross workspace" ? static_cast<QWidget*>(cross.get()) : richOut.get();
      window->show();
      window->activateWindow();
      window->raise();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window));
      // The key goes to the control that has the focus in that window, as it would for a user. If
      // the focus lies in another window or nowhere, the window itself receives it.
      QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                            ? QApplication::focusWidget()
                            : window;
      // Emptied after all preparation, so the dialogs that the checks find were opened by the key
      // alone.
      seam::reset();
      QTest::keySequence(target, QKeySequence(QString::fromLatin1(k.keys)));
      settle();
      k.check(*this);
    }
  }

  // A key the focused control has a meaning for stays that control's: copy
  // in the remedy text copies its selection.
  open();
  showRemedies("Боль");
  richOut->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(richOut.get()));
  richOut->textView()->setFocus();
  richOut->textView()->selectAll();
  QApplication::clipboard()->clear();
  QTest::keySequence(richOut->textView(), QKeySequence(QStringLiteral("Ctrl+C")));
  EXPECT_TRUE(QApplication::clipboard()->text().contains(u("Acon, BELL")));
}

// Glyph heights of a PDF's words, in points, as pdftotext measures them.
std::vector<double> wordHeights(const fs::path& pdf) {
  const fs::path out = pdf.parent_path() / "bbox.html";
  // Runs the pdftotext tool, which with -bbox writes a page listing each word with its box. The
  // quotes let the paths contain spaces.
  const std::string command = "pdftotext -bbox '" + pdf.string() + "' '" + out.string() + "'";
  // If the tool is missing or fails, an empty list is returned. The caller treats an empty list as
  // a failure, so this does not pass unnoticed.
  if (std::system(command.c_str()) != 0) return {};
  const std::string html = readFile(out);
  std::vector<double> heights;
  // Each search starts one character after the last match, so it moves from one word element to
  // the next and ends when there are no more.
  for (std::size_t at = html.find("<word"); at != std::string::npos; at = html.find("<word", at + 1)) {
    auto value = [&](const char* name) {
      const std::size_t p = html.find(std::string(name) + "=\"", at);
      // The 2 skips the equals sign and the opening quote after the name. For yMin="72.5" the
      // conversion starts at the 7 and stops at the closing quote. A missing attribute counts as
      // 0.
      return p == std::string::npos ? 0.0 : std::atof(html.c_str() + p + std::strlen(name) + 2);
    };
    // The height of the word's box: with yMin 72.5 and yMax 81.7 it is 9.2 points.
    heights.push_back(value("yMax") - value("yMin"));
  }
  return heights;
}

TEST_F(CommandsTest, PrintedReportIsLaidOutAtTheSizeShownOnScreen) {
  const QString pdf = path("report.pdf");
  // The paper size is fixed, so the layout does not depend on a default printer of the machine.
  commands::setPrinterChoice([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  });
  for (int points : {8, 10}) {
    SCOPED_TRACE(points);
    open();
    // Takes the sizes in use and changes only the rubric size, since that is the one the remedy
    // text follows.
    FontSizes sizes = form->viewCommands()->currentFontSizes();
    sizes.rubricListSize = points;
    form->viewCommands()->applyFontSizes(sizes);
    showRemedies("Боль");
    form->action("printAction")->trigger();
    const std::vector<double> heights = wordHeights(dir / "report.pdf");
    ASSERT_FALSE(heights.empty()) << "no words in the printed report";
    for (double h : heights) {
      // The box of a word is somewhat higher than its font size, so these limits fit both sizes
      // tried. A layout that took screen pixels for the much finer dots of a printer would come
      // out far below 7 points.
      EXPECT_GE(h, 7.0);
      EXPECT_LE(h, 14.0);
    }
    // Without this the second round could measure the file of the first if its own print produced
    // none.
    fs::remove(dir / "report.pdf");
  }
}

}  // namespace
