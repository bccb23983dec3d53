// The window «Картотека пациентов» on the real main window: a patient made,
// the case stored as a consultation, found again by the search, opened into
// the main window and saved back with Ctrl+S, exported; the unsaved card's
// question, a damaged file with a backup, and another program's change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "analysis/caseengine.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "records/patientstore.h"
#include "ui/CaseEvents.h"
#include "ui/CaseFileCommands.h"
#include "ui/CaseRecovery.h"
#include "ui/ReportCommands.h"
#include "ui/MainWindow.h"
#include "ui/PatientsWindow.h"
#include "ui/appvalues.h"

#include "gui_fixture.h"

namespace fs = std::filesystem;
using dialogs::MsgAnswer;
namespace seam = dialogs::testing;

namespace {

using guitest::cp;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A control of the window by its object name; a missing one fails the test
// (by an exception gtest reports) instead of crashing it.
template <class T>
T* control(QObject* window, const char* name) {
  T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  if (!found) {
    ADD_FAILURE() << "no control " << name;
    throw std::runtime_error(name);
  }
  return found;
}

class PatientsTest : public guitest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    writeSources("Голова\nКожа\n", "Голова\nБоль: Acon, BELL\nГоловокружение: Bell, Acon\nКожа\nСыпь: Sulph\n");
    openMainWindow();
  }

  // The window as the menu item opens it.
  PatientsWindow* openWindow() {
    QAction* action = form->action(QStringLiteral("patientsAction"));
    EXPECT_TRUE(action);
    if (!action) return nullptr;
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    action->trigger();
    settle();
    return form->findChild<PatientsWindow*>();
  }

  std::string storePath() const { return (dir / "patients.sqlite").string(); }

  void typeInto(QLineEdit* edit, const char* utf8) {
    edit->setFocus();
    edit->clear();
    type(edit, u(utf8));
    QTest::keyClick(edit, Qt::Key_Return);  // leaving the field saves it
    settle();
  }

  int listRows(PatientsWindow* w) { return control<QTableView>(w, "patientList")->model()->rowCount(); }
};

TEST_F(PatientsTest, CaseGoesIntoAConsultationAndComesBack) {
  // The file is opened when first needed, not at start-up.
  EXPECT_FALSE(fs::exists(storePath()));
  ASSERT_EQ(form->caseEvents->toggle(rubric("Боль"), nullptr, 1), ToggleResult::Marked);
  ASSERT_EQ(form->caseEvents->toggle(rubric("Головокружение"), nullptr, 1), ToggleResult::Marked);
  PatientsWindow* w = openWindow();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  struct stat st{};
  ASSERT_EQ(::stat(storePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new patient: the card is stored when its field is left.
  control<QAction>(w, "newPatientAction")->trigger();
  typeInto(control<QLineEdit>(w, "surnameEdit"), "Ёлкин");
  typeInto(control<QLineEdit>(w, "nameEdit"), "Пётр");
  typeInto(control<QLineEdit>(w, "bornEdit"), "1970-05-06");
  ASSERT_GT(w->currentPatientId(), 0);
  EXPECT_EQ(listRows(w), 1);
  EXPECT_EQ(w->store()->patient(w->currentPatientId())->born, "1970-05-06");

  // The main window's case as a consultation: the main window now names it.
  control<QAction>(w, "newConsultationAction")->trigger();
  settle();
  ASSERT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 1);
  ASSERT_GT(w->currentConsultationId(), 0);
  const int64_t consultation = w->currentConsultationId();
  EXPECT_TRUE(form->windowTitle().startsWith(u("Ёлкин Пётр — "))) << form->windowTitle().toStdString();
  EXPECT_TRUE(form->caseEvents->saved());
  control<QPlainTextEdit>(w, "complaintsEdit")->setPlainText(u("мигрень по утрам\nи тошнота"));
  control<QComboBox>(w, "remedyBox")->setCurrentText(QStringLiteral("bell"));
  control<QLineEdit>(w, "potencyEdit")->setText(QStringLiteral("30C"));
  QTest::mouseClick(control<QPushButton>(w, "saveVisitButton"), Qt::LeftButton);
  settle();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->item(0, 1)->text(), u("мигрень по утрам"));
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->item(0, 2)->text(), u("bell 30C"));
  EXPECT_FALSE(control<QTableWidget>(w, "consultationList")->item(0, 3)->text().isEmpty());

  // Found by the complaint, any case, and by the name with «е» for «ё».
  for (const char* typed : {"МИГРЕНЬ", "елкин петр", "тошн"}) {
    control<QLineEdit>(w, "patientSearchEdit")->setText(u(typed));
    EXPECT_EQ(listRows(w), 1) << typed;
  }
  control<QLineEdit>(w, "patientSearchEdit")->setText(u("бессонница"));
  EXPECT_EQ(listRows(w), 0);
  control<QLineEdit>(w, "patientSearchEdit")->clear();

  // A new case, then the consultation's case opened again.
  form->caseFileCommands()->newCase();
  EXPECT_EQ(engine().lineCount(), 0);
  EXPECT_FALSE(form->caseFileCommands()->consultationLink);
  w->selectConsultation(consultation);
  control<QAction>(w, "openCaseAction")->trigger();
  settle();
  ASSERT_EQ(engine().lineCount(), 2);
  EXPECT_TRUE(form->caseEvents->saved());
  EXPECT_TRUE(form->windowTitle().startsWith(u("Ёлкин Пётр — ")));
  EXPECT_TRUE(form->caseName().startsWith(u("Ёлкин Пётр — ")));
  const casereport::Heading heading = form->reportCommands()->analysisHeading();
  EXPECT_NE(heading.caseName.find(cp("Ёлкин Пётр")), std::string::npos);
  EXPECT_NE(heading.caseName.find(cp("назначение: bell 30C")), std::string::npos);

  // Ctrl+S writes it back into the consultation, without a file dialog.
  ASSERT_EQ(form->caseEvents->toggle(rubric("Сыпь", 1), nullptr, 1), ToggleResult::Marked);
  EXPECT_FALSE(form->caseEvents->saved());
  const std::size_t dialogsBefore = seam::fileDialogs().size();
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(seam::fileDialogs().size(), dialogsBefore);
  EXPECT_TRUE(form->caseEvents->saved());
  EXPECT_EQ(w->store()->consultation(consultation)->lines.size(), 3u);

  // «Сохранить как…» makes the case a file's again.
  seam::setNextFileName(QString::fromStdString((dir / "as-file.trv").string()));
  ASSERT_TRUE(form->saveCaseAs());
  EXPECT_FALSE(form->caseFileCommands()->consultationLink);
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("as-file.trv")));
  control<QAction>(w, "openCaseAction")->trigger();
  settle();
  ASSERT_TRUE(form->caseFileCommands()->consultationLink);

  // Exported as HTML and as PDF.
  seam::setNextFileName(QString::fromStdString((dir / "out.html").string()));
  control<QAction>(w, "exportAction")->trigger();
  const std::string page = guitest::readFile(dir / "out.html");
  for (const char* part : {"Ёлкин Пётр", "мигрень по утрам", "bell 30C", "Кожа Сыпь"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  seam::setNextFileName(QString::fromStdString((dir / "out.pdf").string()), 2);
  control<QAction>(w, "exportAction")->trigger();
  EXPECT_EQ(guitest::readFile(dir / "out.pdf").substr(0, 5), "%PDF-");

  // A follow-up visit copies the consultation; a deletion asks and can be undone.
  control<QAction>(w, "followUpAction")->trigger();
  settle();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 2);
  seam::setNextAnswer(MsgAnswer::Yes);
  control<QAction>(w, "deleteConsultationAction")->trigger();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 1);
  control<QAction>(w, "undoDeleteAction")->trigger();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 2);
  // Or from the bin, after the window's own undo is gone.
  seam::setNextAnswer(MsgAnswer::Yes);
  control<QAction>(w, "deleteConsultationAction")->trigger();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 1);
  seam::setNextDialogHandler([](QDialog& bin) {
    auto* list = bin.findChild<QListWidget*>(QStringLiteral("binList"));
    EXPECT_EQ(list ? list->count() : 0, 1);
    if (auto* restore = bin.findChild<QPushButton*>(QStringLiteral("binRestoreButton"))) restore->click();
    EXPECT_EQ(list ? list->count() : 1, 0);
    return int(QDialog::Rejected);
  });
  control<QAction>(w, "binAction")->trigger();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 2);

  // Case files imported: the good one as a consultation, the bad one named.
  const fs::path good = dir / "old.trv", bad = dir / "bad.trv";
  ASSERT_EQ(form->caseEvents->save(good.string()), "");
  guitest::writeFile(bad, "xx");
  seam::setNextFileName(QString::fromStdString(good.string() + "\n" + bad.string()));
  control<QAction>(w, "importAction")->trigger();
  EXPECT_EQ(control<QTableWidget>(w, "consultationList")->rowCount(), 3);
  EXPECT_TRUE(seam::lastMessage().text.contains(QStringLiteral("bad.trv"))) << seam::lastMessage().text.toStdString();

  // Backups: one by the menu, one at the end of the run.
  seam::setNextFileName(QString::fromStdString((dir / "copy.sqlite").string()));
  form->action(QStringLiteral("patientsBackupAction"))->trigger();
  EXPECT_EQ(records::checkFile((dir / "copy.sqlite").string()), "");
  form->caseEvents->setSaved(true);
  form.reset();
  EXPECT_EQ(records::backupsOf(storePath()).size(), 1u);
}

TEST_F(PatientsTest, ACrashedConsultationCaseComesBackLinkedToItsConsultation) {
  ASSERT_EQ(form->caseEvents->toggle(rubric("Боль"), nullptr, 1), ToggleResult::Marked);
  PatientsWindow* w = openWindow();
  ASSERT_TRUE(w);
  control<QAction>(w, "newPatientAction")->trigger();
  typeInto(control<QLineEdit>(w, "surnameEdit"), "Ёлкин");
  typeInto(control<QLineEdit>(w, "nameEdit"), "Пётр");
  control<QAction>(w, "newConsultationAction")->trigger();
  settle();
  const int64_t consultation = w->currentConsultationId();
  ASSERT_GT(consultation, 0);
  const QString linkedName = form->caseName();
  ASSERT_TRUE(linkedName.startsWith(u("Ёлкин Пётр — ")));
  const fs::path copy = stateHome / "tarvo" / "recovery.trv";

  // A line marked on the consultation's case, its copy written, then a crash.
  auto crashAfterAMark = [&](const char* text, int32_t chapter) {
    ASSERT_EQ(form->caseEvents->toggle(rubric(text, chapter), nullptr, 1), ToggleResult::Marked);
    ASSERT_FALSE(form->caseEvents->saved());
    form->caseRecovery->flush();
    ASSERT_TRUE(fs::exists(copy));
    form.reset();
    openMainWindow();
    EXPECT_FALSE(form->findChild<PatientsWindow*>()) << "the card index waits for its first use";
    seam::reset();
    seam::setNextAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
    // The question names the case as the card index named it.
    ASSERT_FALSE(seam::messages().empty());
    EXPECT_TRUE(seam::messages().front().text.startsWith(u("Восстановить несохранённый случай «") + linkedName + u("»")))
        << seam::messages().front().text.toStdString();
  };
  crashAfterAMark("Сыпь", 1);
  EXPECT_EQ(engine().lineCount(), 2);
  EXPECT_FALSE(form->caseEvents->saved());
  ASSERT_TRUE(form->caseFileCommands()->consultationLink) << "the restored case is the consultation's again";
  EXPECT_EQ(form->caseName(), linkedName);
  EXPECT_TRUE(form->windowTitle().startsWith(linkedName)) << form->windowTitle().toStdString();

  // Ctrl+S writes it into the same consultation, without a file dialog.
  const std::size_t dialogsBefore = seam::fileDialogs().size();
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(seam::fileDialogs().size(), dialogsBefore);
  EXPECT_TRUE(form->caseEvents->saved());
  EXPECT_FALSE(fs::exists(copy)) << "saved: no copy is left";
  records::PatientStore* store = PatientsWindow::of(form.get())->store();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->consultation(consultation)->lines.size(), 2u);
  EXPECT_EQ(store->consultations(store->consultation(consultation)->patient).size(), 1u) << "nothing doubled";

  // A second crash of the still linked case, its consultation deleted
  // meanwhile: the case comes back unnamed, its lines all there.
  crashAfterAMark("Головокружение", 0);
  ASSERT_TRUE(form->caseFileCommands()->consultationLink);
  EXPECT_EQ(engine().lineCount(), 3);
  form.reset();
  records::PatientStore::open(storePath())->deleteConsultation(consultation);
  openMainWindow();
  seam::reset();
  seam::setNextAnswer(MsgAnswer::Yes);
  ASSERT_TRUE(offerRecovery(form->caseRecovery, form->caseFileCommands(), form.get()));
  EXPECT_EQ(engine().lineCount(), 3);
  EXPECT_FALSE(form->caseFileCommands()->consultationLink);
  EXPECT_EQ(form->caseName(), toQString(defaultCaseName));
  EXPECT_FALSE(form->caseEvents->saved());
  EXPECT_TRUE(fs::exists(copy));
}

TEST_F(PatientsTest, UnsavedCardAsksBeforeTheWindowCloses) {
  PatientsWindow* w = openWindow();
  ASSERT_TRUE(w);
  control<QAction>(w, "newPatientAction")->trigger();
  typeInto(control<QLineEdit>(w, "surnameEdit"), "Петрова");
  const int64_t id = w->currentPatientId();
  ASSERT_GT(id, 0);
  // A change not yet stored (the field not left), and a date that is none.
  control<QLineEdit>(w, "nameEdit")->setText(u("Анна"));
  seam::setNextAnswer(MsgAnswer::Cancel);
  w->close();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(seam::lastMessage().text.contains(u("не сохранены")));
  seam::setNextAnswer(MsgAnswer::Yes);
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->store()->patient(id)->name, "Анна");

  w->showWindow();
  control<QLineEdit>(w, "bornEdit")->setText(u("вчера"));
  seam::setNextAnswer(MsgAnswer::Yes);  // cannot be stored: the window stays
  w->close();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(control<QLabel>(w, "patientsStatus")->text().contains(u("Дата рождения")));
  seam::setNextAnswer(MsgAnswer::No);
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->store()->patient(id)->born, "");
}

TEST_F(PatientsTest, DamagedFileIsKeptAsideForTheLatestGoodBackup) {
  {
    auto store = records::PatientStore::open(storePath());
    records::Patient p;
    p.surname = "Резервова";
    store->addPatient(p);
    store->backupTo(storePath() + ".2026-12-01-100000.bak");
  }
  guitest::writeFile(dir / "patients.sqlite.2026-12-02-100000.bak", "broken backup");
  const std::string damaged = "SQLite format 3" + std::string(1, '\0') + std::string(200, '\x7f');
  guitest::writeFile(storePath(), damaged);

  // No: nothing opens, the file stays as it was.
  seam::setNextAnswer(MsgAnswer::No);
  form->action(QStringLiteral("patientsAction"))->trigger();
  settle();
  EXPECT_TRUE(seam::lastMessage().text.contains(u("повреждена"))) << seam::lastMessage().text.toStdString();
  EXPECT_TRUE(seam::lastMessage().text.contains(u("2026-12-01")));
  EXPECT_EQ(guitest::readFile(storePath()), damaged);
  PatientsWindow* w = form->findChild<PatientsWindow*>();
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->isVisible());

  // Yes: the backup in its place, the damaged file aside.
  seam::setNextAnswer(MsgAnswer::Yes);
  w->showWindow();
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(listRows(w), 1);
  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("patients.sqlite.damaged-"))
      keptAside = guitest::readFile(entry.path()) == damaged;
  EXPECT_TRUE(keptAside);
}

TEST_F(PatientsTest, CaseOfAnotherRepertoryIsOpenedByTitlesAndItsLostLinesListed) {
  PatientsWindow* w = openWindow();
  ASSERT_TRUE(w);
  records::Patient p;
  p.surname = "Иванова";
  const int64_t id = w->store()->addPatient(p);
  // Made on a repertory where «Головокружение» stood first and a rubric
  // «Зуд» was there too: both positions are wrong here.
  records::Consultation c;
  c.patient = id;
  c.visited = "2026-11-05 09:00";
  std::string bytes;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
  };
  put(2);
  bytes += '\1';
  put(0), put(0), put(0), put(1);
  bytes += '\1';
  put(0), put(7), put(0), put(1);
  c.caseFile = bytes;
  c.lines = {{"Голова Головокружение", 1}, {"Голова Зуд", 1}};
  const int64_t visit = w->store()->addConsultation(c);
  w->refresh();
  w->selectPatient(id);
  w->selectConsultation(visit);
  control<QAction>(w, "openCaseAction")->trigger();
  settle();
  ASSERT_EQ(engine().lineCount(), 1);
  EXPECT_EQ(engine().line(0)->lineRubric, rubric("Головокружение"));
  EXPECT_TRUE(seam::lastMessage().text.contains(u("Голова Зуд"))) << seam::lastMessage().text.toStdString();
  // The case differs from what is stored until it is saved back.
  EXPECT_FALSE(form->caseEvents->saved());
}

TEST_F(PatientsTest, AClickOnAPatientShowsTheCard) {
  {
    auto store = records::PatientStore::open(storePath());
    for (const char* surname : {"Андреев", "Борисов"}) {
      records::Patient p;
      p.surname = surname;
      store->addPatient(p);
    }
  }
  PatientsWindow* w = openWindow();
  ASSERT_TRUE(w);
  ASSERT_EQ(listRows(w), 2);
  // A click, another click, an arrow key.
  QTableView* list = control<QTableView>(w, "patientList");
  list->setFocus();
  const QRect first = list->visualRect(list->model()->index(0, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  settle();
  EXPECT_EQ(control<QLineEdit>(w, "surnameEdit")->text(), u("Андреев"));
  const QRect second = list->visualRect(list->model()->index(1, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  settle();
  EXPECT_EQ(control<QLineEdit>(w, "surnameEdit")->text(), u("Борисов"));
  QTest::keyClick(list, Qt::Key_Up);
  settle();
  EXPECT_EQ(control<QLineEdit>(w, "surnameEdit")->text(), u("Андреев"));
}

TEST_F(PatientsTest, AnotherProgramsChangeShowsOnActivation) {
  PatientsWindow* w = openWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(listRows(w), 0);
  {
    auto other = records::PatientStore::open(storePath());
    records::Patient p;
    p.surname = "Другой";
    other->addPatient(p);
  }
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(w, &activate);
  EXPECT_EQ(listRows(w), 1);
}

}  // namespace
