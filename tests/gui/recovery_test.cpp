// The recovery copy of an unsaved case as the windows keep it: written after
// each change, gone after a save, a New or an exit that gives the case up,
// offered at the next start (here: a second main window over the copy the
// first one left, which stands for the run that did not end), and the folder
// the case and report dialogs open in first.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/caseengine.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseRecovery.h"
#include "ui/CaseFileCommands.h"
#include "ui/HelpCommands.h"
#include "ui/ReportCommands.h"
#include "ui/ViewCommands.h"
#include "ui/MainWindow.h"
#include "ui/appvalues.h"
#include "ui/dialogfolder.h"
#include "ui/startargs.h"

#include "gui_fixture.h"

namespace fs = std::filesystem;
using dialogs::MsgAnswer;
using guitest::cp;
using guitest::readFile;
using guitest::writeFile;
namespace seam = dialogs::testing;

namespace {

const char* const kTree = "Голова\nКожа\n";
const char* const kRubrics =
    "Голова\n"
    "Боль: Acon, BELL\n"
    "<i>утром: Nux-v\n"
    "Головокружение: Bell\n"
    "Кожа\n"
    "Сыпь: Sulph\n";

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class RecoveryTest : public guitest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    writeSources(kTree, kRubrics);
  }

  fs::path state() const { return stateHome / "tarvo"; }
  fs::path copy() const { return state() / "recovery.trv"; }
  fs::path oldCopy() const { return state() / "recovery.trv.old"; }
  QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

  // A mark, and the copy it leads to written (it waits a moment otherwise).
  void mark(const char* text, int32_t chapter = 0) {
    ASSERT_TRUE(form->browser()->markToggle(rubric(text, chapter), nullptr));
    form->caseRecovery->flush();
  }
  QString caseName() const { return form->caseName(); }

  std::vector<std::string> lineTitles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < engine().lineCount(); ++i) titles.push_back(cp1251::toUtf8(engine().line(i)->title));
    return titles;
  }

  // The first run: two marks on an unsaved case (opened from `named` first
  // when given), then the window goes without an exit, as in a crash.
  std::vector<std::string> leaveACopy(const QString& named = QString()) {
    openMainWindow();
    if (!named.isEmpty()) {
      form->caseEvents->save(toNativePath(named));
      form->caseFileCommands()->openCaseFile(named);
    }
    mark("Боль");
    mark("Головокружение");
    EXPECT_FALSE(form->caseSaved());
    const std::vector<std::string> titles = lineTitles();
    form.reset();
    EXPECT_TRUE(fs::exists(copy())) << "the copy outlives a window that did not exit";
    return titles;
  }
};

// ---------------------------------------------------------------------------
// The start-up question

TEST_F(RecoveryTest, YesBringsTheLinesAndMarksBackAsAnUnsavedCaseUnderItsOldName) {
  struct Case {
    const char* name;
    QString file;  // the case's file in the first run ("" unnamed)
    const char* shownName;
  };
  const Case cases[] = {{"unnamed", {}, "Случай без имени"}, {"named", path("Иванов.trv"), "Иванов.trv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> titles = leaveACopy(c.file);
    {
      QFile written(QString::fromStdString(copy().string()));
      ASSERT_TRUE(written.open(QIODevice::ReadWrite));
      ASSERT_TRUE(written.setFileTime(QDateTime(QDate(2026, 12, 31), QTime(23, 58)), QFileDevice::FileModificationTime));
    }
    openMainWindow();
    ASSERT_EQ(engine().lineCount(), 0) << "a new window asks nothing by itself";
    seam::reset();
    seam::setNextAnswer(MsgAnswer::Yes);

    EXPECT_TRUE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));

    ASSERT_EQ(seam::messages().size(), 1u);
    const seam::MessageRecord question = seam::messages()[0];
    EXPECT_EQ(question.caption, u("Тарво"));
    EXPECT_EQ(question.text, u("Восстановить несохранённый случай «%1» (копия от 31.12.2026 23:58)?").arg(u(c.shownName)))
        << "the question names the case and the time of the copy";
    EXPECT_EQ(question.buttons, dialogs::MsgButtons::YesNo);
    EXPECT_EQ(question.defaultButton, MsgAnswer::Yes);
    EXPECT_EQ(lineTitles(), titles);
    EXPECT_TRUE(rubric("Боль")->marks & 1) << "the browser shows the marks";
    EXPECT_TRUE(rubric("Головокружение")->marks & 1);
    EXPECT_FALSE(form->caseSaved()) << "restored, not saved";
    const QString shown = c.file.isEmpty() ? toQString(defaultCaseName) : c.file;
    EXPECT_EQ(caseName(), shown);
    EXPECT_EQ(form->windowTitle(), shown);
    EXPECT_EQ(form->caseFileCommands()->saveDialog.fileName, shown) << "Save offers the case's own file";
    EXPECT_EQ(form->caseEvents->session().fileName(), toNativePath(c.file));
    EXPECT_TRUE(fs::exists(copy())) << "the restored case is still unsaved, so its copy stays";
    EXPECT_FALSE(fs::exists(oldCopy()));

    // A second crash brings back the same case under the same name.
    form.reset();
    openMainWindow();
    seam::setNextAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
    EXPECT_EQ(lineTitles(), titles);
    EXPECT_EQ(caseName(), shown);
    form.reset();
    fs::remove_all(state());
  }
}

TEST_F(RecoveryTest, NoAndADamagedCopyMoveItAsideAndTheCaseStartsEmpty) {
  struct Case {
    const char* name;
    bool damaged;
    MsgAnswer answer;
  };
  const Case cases[] = {{"answered No", false, MsgAnswer::No}, {"damaged copy", true, MsgAnswer::Yes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state());
    leaveACopy();
    if (c.damaged) writeFile(copy(), "no case file\r\n\x01\x02");
    // An old copy from before is replaced, never added to.
    writeFile(oldCopy(), "older");
    const std::string bytes = readFile(copy());
    openMainWindow();
    seam::reset();
    seam::setNextAnswer(c.answer);

    EXPECT_FALSE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));

    EXPECT_EQ(engine().lineCount(), 0);
    EXPECT_TRUE(form->caseSaved());
    EXPECT_FALSE(fs::exists(copy()));
    ASSERT_TRUE(fs::exists(oldCopy())) << "the copy is kept aside, not deleted";
    EXPECT_EQ(readFile(oldCopy()), bytes);
    ASSERT_EQ(seam::messages().size(), c.damaged ? 2u : 1u);
    if (c.damaged) {
      const seam::MessageRecord error = seam::messages()[1];
      EXPECT_EQ(error.caption, u("Ошибка"));
      EXPECT_TRUE(error.text.startsWith(u("Ошибка в файле"))) << error.text.toStdString();
      EXPECT_TRUE(error.text.endsWith(u("\n") + QString::fromStdString(copy().string()))) << error.text.toStdString();
    }
    // Nothing is asked again at the next start.
    form.reset();
    openMainWindow();
    seam::reset();
    EXPECT_FALSE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
    EXPECT_TRUE(seam::messages().empty());
  }
}

TEST_F(RecoveryTest, ACaseNamedOnTheCommandLineDoesNotReplaceARestoredCaseUnasked) {
  openMainWindow();
  mark("Сыпь", 1);
  form->caseEvents->save(toNativePath(path("other.trv")));
  form.reset();
  const std::vector<std::string> titles = leaveACopy();
  openMainWindow();
  seam::setNextAnswer(MsgAnswer::Yes);
  ASSERT_TRUE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
  StartArguments arguments;
  arguments.caseFile = path("other.trv");
  seam::reset();
  seam::setNextAnswer(MsgAnswer::Cancel);

  openStartCase(form->caseFileCommands(), form.get(), arguments);

  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_TRUE(seam::lastMessage().text.endsWith(u("\nТекущий случай не сохранен. Сохранить в файл?")));
  EXPECT_EQ(lineTitles(), titles) << "Cancel keeps the restored case";

  seam::setNextAnswer(MsgAnswer::No);
  openStartCase(form->caseFileCommands(), form.get(), arguments);
  EXPECT_EQ(lineTitles(), std::vector<std::string>{"Кожа Сыпь"});
}

// ---------------------------------------------------------------------------
// The copy through the run

TEST_F(RecoveryTest, TheCopyFollowsEachChangeAndGoesWithASaveANewAnEmptyCaseAndAnExit) {
  openMainWindow();
  mark("Боль");
  ASSERT_TRUE(fs::exists(copy()));
  const std::string one = readFile(copy());
  mark("Головокружение");
  EXPECT_NE(readFile(copy()), one) << "each change writes the copy anew";

  seam::setNextFileName(path("case.trv"));
  ASSERT_TRUE(form->saveCaseAs());
  EXPECT_FALSE(fs::exists(copy())) << "a save";
  EXPECT_FALSE(fs::exists(state() / "recovery.name"));

  mark("Сыпь", 1);
  ASSERT_TRUE(fs::exists(copy()));
  EXPECT_EQ(readFile(state() / "recovery.name"), toNativePath(path("case.trv"))) << "the copy knows its file";
  seam::setNextAnswer(MsgAnswer::Yes);  // New asks; Yes saves the case to its own file
  const std::size_t dialogsBefore = seam::fileDialogs().size();
  form->caseFileCommands()->newCase();
  EXPECT_EQ(seam::fileDialogs().size(), dialogsBefore) << "no dialog: the case has its file";
  EXPECT_FALSE(fs::exists(copy())) << "a New";

  mark("Боль");
  ASSERT_TRUE(fs::exists(copy()));
  mark("Боль");
  EXPECT_FALSE(fs::exists(copy())) << "an unsaved case with no lines needs no copy";

  // The exit: Cancel keeps the case and its copy, No gives both up.
  mark("Боль");
  seam::setNextAnswer(MsgAnswer::Cancel);
  form->exitProgram();
  EXPECT_FALSE(form->terminateRequested);
  EXPECT_TRUE(fs::exists(copy()));
  seam::setNextAnswer(MsgAnswer::No);
  form->exitProgram();
  EXPECT_TRUE(form->terminateRequested);
  EXPECT_FALSE(fs::exists(copy())) << "an exit that does not keep the case";
  EXPECT_FALSE(fs::exists(oldCopy()));
}

// Marks in quick succession write the copy once, a moment after the first;
// nothing of the case is lost by the wait: a save or an emptied case removes
// the copy at once, and a window that goes meanwhile writes it first.
TEST_F(RecoveryTest, TheCopyOfMarksInQuickSuccessionIsWrittenOnceAMomentLater) {
  openMainWindow();
  QElapsedTimer clock;
  clock.start();
  for (const char* text : {"Боль", "Головокружение"})
    ASSERT_TRUE(form->browser()->markToggle(rubric(text), nullptr));
  EXPECT_TRUE(form->caseRecovery->pending());
  EXPECT_FALSE(fs::exists(copy())) << "no mark waits for the disk";
  for (int i = 0; i < 100 && !fs::exists(copy()); ++i) QTest::qWait(20);
  ASSERT_TRUE(fs::exists(copy()));
  EXPECT_GE(clock.elapsed(), CaseRecovery::kWriteDelayMs - 20);
  EXPECT_FALSE(form->caseRecovery->pending());

  // Saved, or saved while a write waits: no copy, then or later.
  seam::setNextFileName(path("quick.trv"));
  ASSERT_TRUE(form->saveCaseAs());
  EXPECT_FALSE(fs::exists(copy()));
  ASSERT_TRUE(form->browser()->markToggle(rubric("Сыпь", 1), nullptr));
  EXPECT_TRUE(form->caseRecovery->pending());
  ASSERT_TRUE(form->saveCase());
  EXPECT_FALSE(form->caseRecovery->pending());
  QTest::qWait(CaseRecovery::kWriteDelayMs + 50);
  EXPECT_FALSE(fs::exists(copy()));

  // A window that goes while a write waits without the exit's question (the
  // desktop session ends) writes it first.
  ASSERT_TRUE(form->browser()->markToggle(rubric("Сыпь", 1), nullptr));
  EXPECT_TRUE(form->caseRecovery->pending());
  form.reset();
  EXPECT_TRUE(fs::exists(copy()));
}

TEST_F(RecoveryTest, AWindowThatHasNotAskedYetLeavesAnotherRunsCopyAlone) {
  const std::vector<std::string> titles = leaveACopy();
  const std::string bytes = readFile(copy());
  openMainWindow();
  // Changes that leave the case saved or empty: the copy is not this run's.
  form->clearMainLines();
  form->caseEvents->setSaved(false);
  form->caseEvents->setSaved(true);
  ASSERT_TRUE(fs::exists(copy()));
  EXPECT_EQ(readFile(copy()), bytes);
}

// Two programs at once (here: two main windows, each with its store): the
// second never offers, moves or overwrites the first one's live copy, keeps
// its own beside it, and the first one's copy is offered once it has ended.
TEST_F(RecoveryTest, ASecondRunNeverTouchesTheLiveCopyOfTheFirstWhichIsOfferedAfterItEnds) {
  openMainWindow();
  mark("Боль");
  mark("Головокружение");
  const std::vector<std::string> firstTitles = lineTitles();
  const std::string firstBytes = readFile(copy());
  std::unique_ptr<MainWindow> first = std::move(form);

  openMainWindow();
  seam::reset();
  seam::setNextAnswer(MsgAnswer::No);
  EXPECT_FALSE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
  EXPECT_TRUE(seam::messages().empty()) << "the live copy is not offered";
  EXPECT_FALSE(fs::exists(oldCopy())) << "nor moved aside";
  mark("Сыпь", 1);
  EXPECT_EQ(readFile(copy()), firstBytes) << "nor overwritten";
  const fs::path secondCopy = state() / "recovery-1.trv";
  ASSERT_TRUE(fs::exists(secondCopy)) << "the second run keeps a copy of its own";

  // The first program ends without removing its copy (a crash); the second
  // runs on. The next start offers the first one's case, and only that.
  first.reset();
  const std::string secondBytes = readFile(secondCopy);
  std::unique_ptr<MainWindow> second = std::move(form);
  openMainWindow();
  seam::reset();
  seam::setNextAnswer(MsgAnswer::Yes);
  EXPECT_TRUE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(lineTitles(), firstTitles);
  EXPECT_EQ(readFile(secondCopy), secondBytes);
  second.reset();
}

TEST_F(RecoveryTest, AFolderThatCannotBeWrittenCostsNoCaseAndSaysSoOnceOnTheStatusLine) {
  // The state folder's place is taken by a file.
  writeFile(state(), "not a folder");
  openMainWindow();
  seam::reset();
  mark("Боль");
  mark("Головокружение");
  EXPECT_TRUE(seam::messages().empty()) << "no message box at a mark";
  EXPECT_EQ(engine().lineCount(), 2);
  EXPECT_TRUE(form->caseRecovery->failing());
  EXPECT_TRUE(form->statusLine()->currentMessage().startsWith(u("Копия случая для восстановления не записана")))
      << form->statusLine()->currentMessage().toStdString();
  form->statusLine()->clearMessage();
  mark("Сыпь", 1);
  EXPECT_TRUE(form->statusLine()->currentMessage().isEmpty()) << "said once, not at every mark";

  // Once the folder can be written, the next change writes the copy.
  fs::remove(state());
  mark("Сыпь", 1);
  EXPECT_FALSE(form->caseRecovery->failing());
  EXPECT_TRUE(fs::exists(copy()));
}

// ---------------------------------------------------------------------------
// The first folder of the case and report dialogs

TEST(DialogFolder, InstalledRunsInTheDataFolderStartInTheDocumentsElseHome) {
  struct Case {
    const char* name;
    DialogFolderFacts facts;
    const char* expected;
  };
  const Case cases[] = {
      {"installed, in the data folder", {true, "/h/.local/share/tarvo", "/h/.local/share/tarvo", "/h/Документы", "/h"},
       "/h/Документы"},
      {"no documents folder", {true, "/h/.local/share/tarvo", "/h/.local/share/tarvo", "", "/h"}, "/h"},
      {"installed, started elsewhere", {true, "/h/cases", "/h/.local/share/tarvo", "/h/Документы", "/h"}, ""},
      {"no data folder", {true, "/h", "", "/h/Документы", "/h"}, ""},
      {"portable", {false, "/h/.local/share/tarvo", "/h/.local/share/tarvo", "/h/Документы", "/h"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(firstDialogFolder(c.facts), u(c.expected)) << c.name;
}

class DialogFolderTest : public RecoveryTest {
 protected:
  void TearDown() override {
    RecoveryTest::TearDown();
    for (auto& [name, value] : saved) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  void setEnv(const char* name, const fs::path& value) {
    saved.emplace_back(name, qgetenv(name));
    qputenv(name, QByteArray::fromStdString(value.string()));
  }
  std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(DialogFolderTest, InstalledTheFirstDialogsOpenInTheDocumentsThenWhereTheUserWent) {
  const fs::path data = dir / "share" / "tarvo";
  const fs::path documents = dir / "home" / "Documents";
  fs::create_directories(data);
  fs::create_directories(documents);
  setEnv("HOME", dir / "home");
  setEnv("XDG_DATA_HOME", dir / "share");
  setEnv("XDG_CONFIG_HOME", dir / "config");  // no user-dirs.dirs: the documents are ~/Documents
  const QString documentsPath = QString::fromStdString(documents.string());

  // Portable: the dialogs keep to the current directory.
  openMainWindow();
  EXPECT_EQ(form->caseFileCommands()->openDialog.initialDir, QString());
  EXPECT_EQ(form->caseFileCommands()->saveDialog.initialDir, QString());
  form.reset();

  // Installed, run by the launcher in the data folder.
  writeFile(dir / "installed-layout", "");
  fs::rename(dir / "tree.txt", data / "tree.txt");
  fs::rename(dir / "1.txt", data / "1.txt");
  fs::current_path(data);
  openMainWindow();
  EXPECT_EQ(form->caseFileCommands()->openDialog.initialDir, documentsPath);
  EXPECT_EQ(form->caseFileCommands()->saveDialog.initialDir, documentsPath);
  EXPECT_EQ(form->reportCommands()->SaveReportDialog.initialDir, documentsPath);
  EXPECT_FALSE(fs::exists(data / "dat.dat")) << "installed: no second database";

  // Afterwards each dialog starts where the user went last.
  const fs::path elsewhere = dir / "cases";
  fs::create_directories(elsewhere);
  mark("Боль");
  seam::setNextFileName(QString::fromStdString((elsewhere / "a.trv").string()));
  ASSERT_TRUE(form->saveCaseAs());
  seam::setNextFileName(QString());
  form->saveCaseAs();
  EXPECT_EQ(QFileInfo(seam::lastDialog().fileName).absolutePath(), QString::fromStdString(elsewhere.string()));
  form.reset();

  // Without a documents folder: home.
  fs::remove(documents);
  openMainWindow();
  EXPECT_EQ(form->caseFileCommands()->openDialog.initialDir, QString::fromStdString((dir / "home").string()));
}

}  // namespace
