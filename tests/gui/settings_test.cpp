// What the program remembers between runs: the settings file (its values,
// a damaged or foreign file, where it lives), the places of windows on the
// screens of a run, and Файл → «Последние случаи».
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSplitter>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <string>

#include "platform/dialogs.h"
#include "ui/AppSettings.h"
#include "ui/PlaceKeeper.h"
#include "ui/RecentCasesMenu.h"
#include "ui/WindowPlacement.h"
#include "ui/appvalues.h"

namespace {

void writeText(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    file = temp.filePath(QStringLiteral("tarvo.conf"));
    before = appsettings::file();
    appsettings::setFile(file);
    dialogs::testing::reset();
  }
  void TearDown() override {
    appsettings::setFile(before);
    dialogs::testing::reset();
  }
  QTemporaryDir temp;
  QString file;
  QString before;  // the file of the tests around this one
};

TEST_F(SettingsFile, EveryValueComesBackFromTheFile) {
  AppSettings s;
  s.chapterListFont = 12;
  s.rubricListFont = 16;
  s.caseTableFont = 9;
  s.largeButtons = true;
  s.hints = false;
  s.treeMode = true;
  s.remedyCounts = true;
  s.searchGloss = false;
  s.analysisTop = 30;
  s.reportFolder = temp.filePath(QStringLiteral("отчёты"));
  s.analysisFolder = QStringLiteral("/tmp/a, b");
  s.noteCase(temp.filePath(QStringLiteral("Иванов, 2-й приём.trv")));
  s.noteCase(temp.filePath(QStringLiteral("b.trv")));
  s.windows.insert(QStringLiteral("main"), WindowPlace{QRect(-20, 30, 900, 700), true});
  s.windows.insert(QStringLiteral("search"), WindowPlace{QRect(10, 20, 500, 400), false});
  s.states.insert(QStringLiteral("browserCase"), QByteArray("\x00\x01\xff state", 10));
  s.columns.insert(QStringLiteral("search"), {16, 150, 300, 0, 60});
  ASSERT_TRUE(s.write(file));

  bool damaged = true;
  const AppSettings back = AppSettings::read(file, &damaged);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(back, s);
  EXPECT_EQ(back.lastCase, temp.filePath(QStringLiteral("b.trv")));
  EXPECT_EQ(back.recentCases.size(), 2);

  // No file at all: the defaults, and no damage.
  EXPECT_EQ(AppSettings::read(temp.filePath(QStringLiteral("none.conf")), &damaged), AppSettings());
  EXPECT_FALSE(damaged);
}

// A file that cannot be used gives the defaults, and is kept aside at the
// next write rather than lost; one value out of range gives only that
// value's default.
TEST_F(SettingsFile, DamagedForeignOrOutOfRangeFilesGiveDefaults) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool damaged;
  } cases[] = {
      {"binary garbage", QByteArray("\x00\xff\xfe[\x01=\x02\n\x00[[[", 13), true},
      {"another program's file", "[General]\nfonts/chapterList=12\nview/treeMode=true\n", true},
      {"a later layout", "[General]\nformat=7\n[fonts]\nchapterList=12\n", true},
      {"values out of range",
       "[General]\nformat=1\n[fonts]\nchapterList=7\nrubricLists=99999999999\ncaseTable=abc\n"
       "[view]\ntreeMode=maybe\nhints=false\n[analysis]\ntop=25\n[folders]\nreport=relative/dir\n"
       "[windows]\nmain=1 2 3\nsearch=10 10 30 30\nhelp=1e9 0 500 500\ncross=5 6 700 500 max\n"
       "[columns]\nsearch=16 -5 30\n[recentCases]\nsize=99999\n1\\file=/a.trv\n2\\file=/a.trv\n3\\file=x\n",
       false},
  };
  for (const Case& c : cases) {
    writeText(file, c.bytes);
    bool damaged = !c.damaged;
    const AppSettings s = AppSettings::read(file, &damaged);
    EXPECT_EQ(damaged, c.damaged) << c.what;
    if (c.damaged) {
      EXPECT_EQ(s, AppSettings()) << c.what;
      // The next write keeps the file aside and writes a good one.
      AppSettings fresh;
      fresh.caseTableFont = 11;
      ASSERT_TRUE(fresh.write(file)) << c.what;
      EXPECT_EQ(readText(file + QStringLiteral(".bad")), c.bytes) << c.what;
      EXPECT_EQ(AppSettings::read(file).caseTableFont, 11) << c.what;
      continue;
    }
    AppSettings expected;
    expected.hints = false;
    expected.windows.insert(QStringLiteral("cross"), WindowPlace{QRect(5, 6, 700, 500), true});
    expected.recentCases = {QStringLiteral("/a.trv")};
    EXPECT_EQ(s, expected) << c.what;
  }

  // A file larger than any settings file is not read at all.
  QByteArray big("[General]\nformat=1\n[fonts]\ncaseTable=12\n");
  big += QByteArray(2 << 20, '#');
  writeText(file, big);
  bool damaged = false;
  EXPECT_EQ(AppSettings::read(file, &damaged), AppSettings());
  EXPECT_TRUE(damaged);
}

TEST_F(SettingsFile, RecentCasesKeepTheLatestEightOnce) {
  AppSettings s;
  for (int i = 0; i < 10; ++i) s.noteCase(QStringLiteral("/cases/%1.trv").arg(i));
  s.noteCase(QStringLiteral("/cases/5.trv"));
  s.noteCase(QStringLiteral("/cases/x/../7.trv"));  // the same file, written another way
  EXPECT_EQ(s.recentCases, QStringList({"/cases/7.trv", "/cases/5.trv", "/cases/9.trv", "/cases/8.trv",
                                        "/cases/6.trv", "/cases/4.trv", "/cases/3.trv", "/cases/2.trv"}));
  EXPECT_EQ(s.lastCase, QStringLiteral("/cases/7.trv"));
  s.forgetCase(QStringLiteral("/cases/9.trv"));
  EXPECT_EQ(s.recentCases.size(), 7);
  EXPECT_FALSE(s.recentCases.contains(QStringLiteral("/cases/9.trv")));
}

// The installed program keeps its settings in the user's configuration
// folder; a copy run from a folder of its own keeps them beside itself.
TEST(SettingsPlace, InstalledOrPortable) {
  QTemporaryDir program, config;
  ASSERT_TRUE(program.isValid() && config.isValid());
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  const std::string oldExe = exeDir;
  const QString oldFile = appsettings::file();
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  appsettings::setFile(QString());
  exeDir = program.path().toStdString();
  EXPECT_EQ(appsettings::file(), program.filePath(QStringLiteral("tarvo.conf")));
  writeText(program.filePath(QStringLiteral("installed-layout")), "");
  EXPECT_EQ(appsettings::file(), config.path() + QStringLiteral("/tarvo/tarvo.conf"));
  // Written there, folder and all.
  appsettings::current().caseTableFont = 14;
  EXPECT_TRUE(appsettings::save());
  EXPECT_EQ(AppSettings::read(config.path() + QStringLiteral("/tarvo/tarvo.conf")).caseTableFont, 14);
  exeDir = oldExe;
  qputenv("XDG_CONFIG_HOME", oldConfig);
  appsettings::setFile(oldFile);
}

TEST(Placement, FirstStartAndBesideTheMainWindow) {
  for (const QRect screen : {QRect(0, 0, 1024, 740), QRect(0, 0, 1600, 970), QRect(1600, 30, 1280, 994)}) {
    const QRect main = placement::firstMainFrame(screen);
    EXPECT_TRUE(screen.contains(main)) << screen.width();
    EXPECT_NEAR(main.width(), screen.width() * 0.8, 1);
    EXPECT_NEAR(main.center().x(), screen.center().x(), 1);
    EXPECT_NEAR(main.center().y(), screen.center().y(), 1);
  }
  // A screen smaller than the least size: the whole screen.
  EXPECT_EQ(placement::firstMainFrame(QRect(0, 0, 300, 200)), QRect(0, 0, 300, 200));

  const QRect screen(0, 0, 1600, 970);
  const QRect owner(160, 97, 1000, 700);
  // Room on the right, then on the left.
  EXPECT_EQ(placement::besideOrOver(owner, QSize(400, 500), screen), QRect(1160, 97, 400, 500));
  EXPECT_EQ(placement::besideOrOver(QRect(500, 97, 1000, 700), QSize(400, 500), screen),
            QRect(100, 97, 400, 500));
  // No room beside: over the owner at the right edge, unless that hides the
  // symptom; then at the left edge, or under or above it.
  const QSize big(700, 500);
  EXPECT_EQ(placement::besideOrOver(owner, big, screen, QRect(170, 300, 400, 18)), QRect(900, 97, 700, 500));
  EXPECT_EQ(placement::besideOrOver(owner, big, screen, QRect(1000, 300, 400, 18)), QRect(0, 97, 700, 500));
  const QRect keep(170, 200, 1200, 18);
  const QRect under = placement::besideOrOver(owner, big, screen, keep);
  EXPECT_FALSE(under.intersects(keep));
  EXPECT_GE(under.top(), keep.bottom());
  const QRect above = placement::besideOrOver(owner, big, screen, QRect(170, 800, 1200, 18));
  EXPECT_LE(above.bottom(), 800);
  // Larger than the screen: cut to it.
  EXPECT_EQ(placement::besideOrOver(owner, QSize(3000, 2000), screen), screen);
  // Every answer lies inside the screen, at 1024 × 768 too.
  const QRect small(0, 0, 1024, 740);
  for (const QSize size : {QSize(480, 640), QSize(900, 700), QSize(300, 200), QSize(1100, 800)})
    for (const QRect keepHere : {QRect(), QRect(100, 100, 800, 18), QRect(100, 600, 800, 18)})
      EXPECT_TRUE(small.contains(placement::besideOrOver(placement::firstMainFrame(small), size, small, keepHere)))
          << size.width() << "x" << size.height();
}

// The cross workspace at the first start: behind the main window, its top
// in sight above it, a share of the screen as large as the main window's.
TEST(Placement, BehindTheFrontWindowAtAShareOfTheScreen) {
  const QSize least(681, 527);  // the workspace's own size with a frame
  constexpr int shown = 60;     // its caption and tool bar
  const QRect small(0, 0, 1024, 740), large(0, 0, 1600, 970), second(1600, 30, 1280, 994);
  const struct {
    QRect screen, front;
  } cases[] = {
      {small, placement::firstMainFrame(small)},
      {large, placement::firstMainFrame(large)},
      {second, placement::firstMainFrame(second)},
      {large, QRect(0, 0, 800, 600)},      // the front window in the corner
      {small, QRect(500, 400, 524, 340)},  // at the bottom right
      {QRect(0, 0, 800, 600), placement::firstMainFrame(QRect(0, 0, 800, 600))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.width()) + " front at " + std::to_string(c.front.x()));
    const QRect place = placement::behind(c.front, least, c.screen, shown);
    EXPECT_TRUE(c.screen.contains(place));
    EXPECT_EQ(place.size(), placement::screenShare(c.screen, least));
    EXPECT_GE(place.width(), std::min(c.screen.width(), least.width()));
    EXPECT_GE(place.width(), static_cast<int>(c.screen.width() * placement::kMainShare));
    if (c.front.top() - c.screen.top() >= shown && c.front.left() > c.screen.left()) {
      EXPECT_LE(place.top() + shown, c.front.top());
      EXPECT_LT(place.left(), c.front.left());
    }
  }
  EXPECT_EQ(placement::behind(placement::firstMainFrame(large), least, large, shown), QRect(136, 37, 1280, 776));
}

TEST(Placement, RememberedPlaceOffEveryScreenComesBack) {
  const QRect left(0, 0, 1920, 1050), right(1920, 0, 1280, 994);
  const QList<QRect> screens{left, right};
  // On a screen: kept.
  EXPECT_EQ(placement::restoredFrame(QRect(2000, 100, 800, 600), screens, left), QRect(2000, 100, 800, 600));
  // Its caption just reachable: kept, then cut and moved inside that screen.
  EXPECT_EQ(placement::restoredFrame(QRect(-300, 10, 800, 600), screens, left), QRect(0, 10, 800, 600));
  // Its caption above every screen, or on a screen of an earlier run that is
  // gone: centred on the primary screen.
  for (const QRect gone : {QRect(100, -500, 800, 600), QRect(3300, 100, 800, 600), QRect(-5000, -5000, 800, 600)})
    EXPECT_EQ(placement::restoredFrame(gone, screens, left), QRect(560, 225, 800, 600)) << gone.x();
  // Larger than the primary screen: cut to it.
  EXPECT_EQ(placement::restoredFrame(QRect(5000, 0, 2500, 1400), screens, left), left);
}

// A saved place put back on a real window of this run's screen.
TEST(Placement, RestorePlaceKeepsTheWindowOnTheScreen) {
  QWidget w;
  const QRect screen = placement::availableArea(&w);
  EXPECT_FALSE(appsettings::restorePlace(&w, WindowPlace()));
  ASSERT_TRUE(appsettings::restorePlace(&w, WindowPlace{QRect(screen.right() + 4000, 50, 300, 200), false}));
  EXPECT_TRUE(screen.contains(w.geometry())) << w.geometry().x();
  EXPECT_EQ(w.size(), QSize(300, 200));
  EXPECT_EQ(appsettings::placeOf(&w).geometry, w.geometry());
}

class Keeper : public SettingsFile {};

// A window goes where it stood last time, or to its first place; where the
// user puts it is noted; a splitter's sizes come back.
TEST_F(Keeper, WindowsAndSplittersComeBack) {
  {
    QWidget w;
    int firstPlaced = 0;
    new PlaceKeeper(&w, QStringLiteral("search"), [&](QWidget* win) {
      ++firstPlaced;
      win->setGeometry(40, 50, 320, 240);
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(firstPlaced, 1);
    EXPECT_EQ(w.geometry(), QRect(40, 50, 320, 240));
    w.setGeometry(60, 70, 400, 300);
    QApplication::processEvents();
    EXPECT_EQ(appsettings::current().windows.value(QStringLiteral("search")).geometry, QRect(60, 70, 400, 300));
    w.hide();
    w.show();  // shown again in the same run: where it was
    EXPECT_EQ(firstPlaced, 1);

    QSplitter split;
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(400, 300);
    keepSplitter(&split, QStringLiteral("browserCase"));
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    split.setSizes({100, 300 - split.handleWidth()});
    emit split.splitterMoved(100, 1);
    ASSERT_TRUE(appsettings::save());
  }
  appsettings::reload();  // the next run
  QWidget w;
  int firstPlaced = 0;
  new PlaceKeeper(&w, QStringLiteral("search"), [&](QWidget*) { ++firstPlaced; });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(firstPlaced, 0);
  EXPECT_EQ(w.geometry(), QRect(60, 70, 400, 300));
  QSplitter split;
  split.addWidget(new QWidget);
  split.addWidget(new QWidget);
  split.resize(400, 300);
  keepSplitter(&split, QStringLiteral("browserCase"));
  split.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
  EXPECT_EQ(split.sizes().value(0), 100);
}

class RecentMenu : public SettingsFile {};

TEST_F(RecentMenu, ListsOpensAndDropsAMissingFile) {
  const QString a = temp.filePath(QStringLiteral("a & b.trv"));
  const QString gone = temp.filePath(QStringLiteral("gone.trv"));
  writeText(a, QByteArray(4, '\0'));
  appsettings::current().noteCase(gone);
  appsettings::current().noteCase(a);

  QStringList opened;
  RecentCasesMenu menu([&](const QString& path) { opened << path; });
  menu.rebuild();
  const QList<QAction*> items = menu.actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_TRUE(items[0]->text().startsWith(QStringLiteral("&1  a && b.trv"))) << items[0]->text().toStdString();
  EXPECT_TRUE(items[1]->text().startsWith(QStringLiteral("&2  gone.trv")));
  EXPECT_TRUE(items[1]->isEnabled());  // greyed, yet it can be chosen

  menu.choose(0);
  EXPECT_EQ(opened, QStringList{a});
  menu.choose(1);
  EXPECT_EQ(opened, QStringList{a});  // nothing opened
  EXPECT_EQ(dialogs::testing::lastMessage().text, RecentCasesMenu::missingText(gone));
  EXPECT_EQ(appsettings::current().recentCases, QStringList{a});
  // Taken off in the file as well.
  EXPECT_EQ(AppSettings::read(file).recentCases, QStringList{a});

  // «Очистить список» empties it; an empty list says so.
  menu.rebuild();
  menu.actions().last()->trigger();
  EXPECT_TRUE(appsettings::current().recentCases.isEmpty());
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
}

}  // namespace
