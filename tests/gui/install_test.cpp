// What the program does as an installed desktop program: the icon of its
// windows, a case file named on the command line, and no second repertory
// written into the data folder at exit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <filesystem>
#include <string>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "platform/dialogs.h"
#include "ui/MainWindow.h"
#include "ui/appicon.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/cross/ArmWindow.h"
#include "ui/appvalues.h"
#include "ui/startargs.h"

#include "gui_fixture.h"

namespace fs = std::filesystem;
using guitest::cp;
using guitest::readFile;
using guitest::writeFile;
namespace seam = dialogs::testing;

namespace {

// A single chapter, which is the chapterCount() of 1 that shows the repertory was loaded.
const char* const kTree = "Голова\n";
const char* const kRubrics =
    "Голова\n"
    "Боль: Acon, BELL\n"
    "Головокружение: Bell\n";

class InstallTest : public guitest::MainWindowFixture {
 protected:
  // A dat.dat beside the "executable", as the package ships it.
  void shipDatabase() {
    // The program makes dat.dat itself: a main window is built on the text sources and closed
    // again. The sources are then removed, so later windows of the test can load only the
    // database.
    writeSources(kTree, kRubrics);
    openMainWindow();
    form.reset();
    ASSERT_TRUE(fs::exists(dir / "dat.dat"));
    fs::remove(dir / "tree.txt");
    fs::remove(dir / "1.txt");
  }

  // A case file of the repertory above: both rubrics marked in the main window.
  std::string writeCase(const char* name) {
    // The lengths 4, 17 and 17 are given because the bytes contain zeros, at which a plain C
    // string would end; the file has 38 bytes. The content fits kRubrics, so changing the rubrics
    // there means changing it here.
    const std::string path = (dir / name).string();
    writeFile(path, std::string("\x02\0\0\0", 4) + std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 17) +
                        std::string("\x01\0\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0", 17));
    return path;
  }
};

TEST_F(InstallTest, InstalledProgramWritesNoDatabaseIntoTheDataFolder) {
  shipDatabase();
  const fs::path data = dir / "data";
  fs::create_directory(data);
  // From here the current folder differs from the program's folder, which stays `dir`. TearDown
  // goes back to the old current folder, so the test need not.
  fs::current_path(data);

  // Portable layout: the loaded repertory is copied into the current folder.
  openMainWindow();
  // Closing the window stands for the program's exit, so the folder is looked at only after the
  // reset.
  form.reset();
  EXPECT_TRUE(fs::exists(data / "dat.dat"));
  // Removed so that the second half starts with an empty folder and a file found there could only
  // come from its own run.
  fs::remove(data / "dat.dat");

  // Installed layout: loaded from beside the program, nothing written here.
  writeFile(dir / "installed-layout", "installed\n");
  // The marker file beside the program is the only difference from the first run. The chapter
  // count shows that the repertory was loaded all the same, so the empty folder is not due to a
  // failed start.
  openMainWindow();
  EXPECT_EQ(form->dataRoot->chapters->chapterCount(), 1);
  form.reset();
  EXPECT_FALSE(fs::exists(data / "dat.dat"));
  EXPECT_TRUE(fs::is_empty(data));
}

TEST(StartArgumentsTest, CommandLineIsReadAsAtMostOneCaseFile) {
  using Action = StartArguments::Action;
  // An empty caseFile means that none was taken. `message` tells only whether there is a message;
  // its wording is not checked here.
  struct Case {
    QStringList arguments;
    Action action;
    QString caseFile;
    bool message;
  };
  // With two files neither is taken: the program still runs, with an empty caseFile and a message.
  // Beside --help a file is dropped without a message.
  const Case cases[] = {
      {{}, Action::Run, {}, false},
      {{"a.trv"}, Action::Run, "a.trv", false},
      {{"/x/Иванов.trv"}, Action::Run, "/x/Иванов.trv", false},
      {{"a.trv", "b.trv"}, Action::Run, {}, true},
      {{"--bogus"}, Action::Run, {}, true},
      {{"a.trv", "--help"}, Action::Help, {}, false},
      {{"--version"}, Action::Version, {}, false},
      {{"-"}, Action::Run, "-", false},  // a file of that name
  };
  for (const Case& c : cases) {
    const StartArguments parsed = parseStartArguments(c.arguments);
    EXPECT_EQ(parsed.action, c.action) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(parsed.caseFile, c.caseFile) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(!parsed.message.isEmpty(), c.message) << c.arguments.join(' ').toStdString();
  }
}

TEST_F(InstallTest, CaseFileOnTheCommandLineOpensAsOpenDoes) {
  shipDatabase();
  MainWindow& f = openMainWindow();
  // Written after the window is up, so the case can get in only through openStartCase.
  const std::string path = writeCase("Иванов.trv");
  openStartCase(f.caseFileCommands(), &f, parseStartArguments({QString::fromStdString(path)}));
  EXPECT_TRUE(seam::messages().empty());
  ASSERT_EQ(engine().lineCount(), 2);
  // A line's title is the chapter and the rubric together, in cp1251.
  EXPECT_EQ(engine().line(0)->title, cp("Голова Боль"));
  EXPECT_EQ(f.caseSaved(), true);
  EXPECT_EQ(f.caseName(), QString::fromStdString(path));
  EXPECT_EQ(f.windowTitle(), QString::fromStdString(path));
}

TEST_F(InstallTest, BadCommandLineGivesAMessageAndAnEmptyCase) {
  shipDatabase();
  fs::create_directory(dir / "folder.trv");
  writeFile(dir / "damaged.trv", "\x05");
  writeFile(dir / "locked.trv", std::string("\0\0\0\0", 4));
  fs::permissions(dir / "locked.trv", fs::perms::none);
  // File permissions do not hold back root, who can read the locked file all the same. The row for
  // it is therefore added below only when access() confirms that it is unreadable.
  const bool rootReadsAnything = ::access((dir / "locked.trv").c_str(), R_OK) == 0;
  struct Case {
    QStringList arguments;
    QString caption;
    QString message;  // the start of it
  };
  const QString d = QString::fromStdString(dir.string());
  // Each row fails in its own way: no such file, a folder of that name, a damaged file, two files.
  // Only the start of the message is compared, so the rows may leave out what follows.
  std::vector<Case> cases = {
      {{d + "/missing.trv"}, "Тарво", "Файл \"" + d + "/missing.trv\" не найден."},
      {{d + "/folder.trv"}, "Тарво", "Не удается прочитать файл"},
      {{d + "/damaged.trv"}, "Ошибка", "Ошибка в файле"},  // Open's own message
      {{d + "/a.trv", d + "/b.trv"}, "Тарво", "Программе можно указать только один файл случая."},
  };
  if (!rootReadsAnything) cases.push_back({{d + "/locked.trv"}, "Тарво", "Не удается прочитать файл"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // SetUp clears the recorded messages once per test, not per row; without this the count of
    // exactly one would fail from the second row on.
    seam::reset();
    MainWindow& f = openMainWindow();
    openStartCase(f.caseFileCommands(), &f, parseStartArguments(c.arguments));
    ASSERT_EQ(seam::messages().size(), 1u);
    EXPECT_EQ(seam::lastMessage().caption, c.caption);
    EXPECT_TRUE(seam::lastMessage().text.startsWith(c.message)) << seam::lastMessage().text.toStdString();
    EXPECT_EQ(engine().lineCount(), 0);
    EXPECT_EQ(f.caseName(), QString::fromStdString(cp1251::toUtf8(defaultCaseName)));
  }
}

TEST(AppIconTest, WindowsAndArmWindowsShowTheProgramsIcon) {
  installTarvoLook();
  const QIcon icon = QApplication::windowIcon();
  EXPECT_FALSE(icon.pixmap(32, 32).isNull()) << "the renders are missing from the resources";
  {
    CrossWorkspace workspace;
    workspace.createArms();
    // Equal cache keys mean the same icon, not just one that looks alike. The check that there are
    // arms keeps the loop after it from passing on an empty list.
    EXPECT_EQ(workspace.windowIcon().cacheKey(), icon.cacheKey());
    ASSERT_FALSE(workspace.arms().empty());
    for (ArmWindow* arm : workspace.arms()) EXPECT_EQ(arm->windowIcon().cacheKey(), icon.cacheKey());
  }
  // The icon belongs to the whole application, so it is taken off again for the tests that run
  // later in the same process.
  QApplication::setWindowIcon(QIcon());
}

}  // namespace
