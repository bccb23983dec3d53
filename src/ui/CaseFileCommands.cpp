#include "ui/CaseFileCommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "analysis/caseengine.h"
#include "platform/qtext.h"
#include "ui/Actions.h"
#include "ui/AppSettings.h"
#include "ui/RecentCasesMenu.h"
#include "ui/CaseEvents.h"
#include "ui/appvalues.h"

namespace {

const QString kUnsavedQuestion = QStringLiteral("Текущий случай не сохранен. Сохранить в файл?");

}  // namespace

CaseFileCommands::CaseFileCommands(CaseEvents& events, QWidget* window)
    : QObject(window), events_(events), window_(window) {
  setObjectName(QStringLiteral("CaseFileCommands"));
  QAction* newCase = actions::make(window, "newCaseAction", QStringLiteral("Новый"), QStringLiteral("Ctrl+N"), QString(), "new");
  QAction* open = actions::make(window, "openCaseAction", QStringLiteral("Открыть"), QStringLiteral("Ctrl+O"),
                                QStringLiteral("Открыть ранее сохраненный случай"), "open");
  QAction* save = actions::make(window, "saveCaseAction", QStringLiteral("Сохранить"), QStringLiteral("Ctrl+S"),
                                QStringLiteral("Сохранить текущий случай в файл"), "save");
  QAction* saveAs = actions::make(window, "saveCaseAsAction", QStringLiteral("Сохранить как…"),
                                  QStringLiteral("Ctrl+Shift+S"), QStringLiteral("Сохранить текущий случай в другой файл"));
  QAction* clear = actions::make(window, "clearAction", QStringLiteral("Очистить"), QStringLiteral("Ctrl+W"),
                                 QStringLiteral("Снять выделение всех симптомов"), "clear");
  connect(newCase, &QAction::triggered, this, [this] { this->newCase(); });
  connect(open, &QAction::triggered, this, [this] { openCase(); });
  connect(save, &QAction::triggered, this, [this] { saveCase(); });
  connect(saveAs, &QAction::triggered, this, [this] { saveCaseAs(); });
  // Unsaved lines are not wiped without the question Open asks.
  connect(clear, &QAction::triggered, this, [this] { clearMainMarks(); });

  openDialog.filter = QStringLiteral("Тарво (*.trv)|*.trv|Все файлы|*.*");
  openDialog.defaultExt = QStringLiteral("trv");
  openDialog.fileMustExist = true;
  saveDialog.title = QStringLiteral("Сохранить");
  saveDialog.filter = QStringLiteral("Тарво|*.trv|Все файлы|*.*");
  saveDialog.defaultExt = QStringLiteral("trv");
  saveDialog.overwritePrompt = true;

  // Файл → «Последние случаи»: a case chosen there opens as after Open.
  recentMenu_ = new RecentCasesMenu(
      [this](const QString& path) {
        if (mayReplaceCase()) openCaseFile(path);
      },
      window);
  recentMenu_->menuAction()->setObjectName(QStringLiteral("recentCasesAction"));
  // The dialogs start at the last case of the last run.
  const QString last = appsettings::current().lastCase;
  if (!last.isEmpty()) {
    openDialog.fileName = last;
    saveDialog.fileName = QFileInfo(last).path() + QLatin1Char('/') + toQString(defaultCaseName);
  }
}

void CaseFileCommands::noteRecentCase(const QString& fullName) {
  appsettings::current().noteCase(fullName);
  appsettings::save();
}

// ---------------------------------------------------------------------------
// The question before lines go

bool CaseFileCommands::mayLoseLines(int32_t bits, QWidget* over) {
  if (events_.saved()) return true;
  const CaseEngine& engine = events_.engine();
  bool any = false;
  for (int32_t i = 0; i < engine.lineCount() && !any; ++i) any = (engine.line(i)->mark & bits) != 0;
  if (!any) return true;
  const dialogs::MsgAnswer answer = askToSaveCase(kUnsavedQuestion, over);
  if (answer == dialogs::MsgAnswer::Cancel) return false;
  // A save that was cancelled or failed keeps the case in the window.
  return answer != dialogs::MsgAnswer::Yes || saveCase(over);
}

bool CaseFileCommands::mayReplaceCase() { return mayLoseLines(~int32_t{0}); }

QString CaseFileCommands::caseDisplayName() const {
  if (consultationLink) return consultationLink->name;
  const std::string& file = events_.session().fileName();
  if (!file.empty()) return QFileInfo(fromNativePath(file)).fileName();
  return QFileInfo(toQString(defaultCaseName)).completeBaseName();
}

dialogs::MsgAnswer CaseFileCommands::askToSaveCase(const QString& question, QWidget* over) {
  return dialogs::messageBox(over ? over : window_, QStringLiteral("Тарво"),
                             QStringLiteral("«%1»\n").arg(caseDisplayName()) + question,
                             dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNoCancel, dialogs::MsgAnswer::Yes);
}

// ---------------------------------------------------------------------------
// The case's name

void CaseFileCommands::nameCase(const QString& fullName) {
  consultationLink.reset();
  emit caseNamed(fullName);
  // Save offers this file from now on.
  saveDialog.fileName = fullName;
}

void CaseFileCommands::nameUnnamedCase() {
  consultationLink.reset();
  QString& name = saveDialog.fileName;
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  name = (slash >= 0 ? name.left(slash + 1) : QString()) + toQString(defaultCaseName);
  emit caseNamed(toQString(defaultCaseName));
}

// ---------------------------------------------------------------------------
// The commands

void CaseFileCommands::newCase() {
  // The same question as Open; only a case that was kept or given up goes.
  if (!mayReplaceCase()) return;
  nameUnnamedCase();
  events_.setFileName({});
  events_.clearLines(CaseSession::kMainWindowBit);
}

void CaseFileCommands::clearMainMarks() {
  if (!mayLoseLines(CaseSession::kMainWindowBit)) return;
  // A clear that leaves nothing of an opened case ends its tie to the file,
  // as New does: Ctrl+S must not write the next patient's symptoms, or none,
  // over the file without a dialog.
  const CaseEngine& engine = events_.engine();
  bool removesLines = false, leavesLines = false;
  for (int32_t i = 0; i < engine.lineCount(); ++i)
    ((engine.line(i)->mark & CaseSession::kMainWindowBit) != 0 ? removesLines : leavesLines) = true;
  if (removesLines && !leavesLines && !events_.session().fileName().empty()) {
    nameUnnamedCase();
    events_.setFileName({});
  }
  events_.clearLines(CaseSession::kMainWindowBit);
}

void CaseFileCommands::openCase() {
  if (!mayReplaceCase()) return;
  const QString name = dialogs::openFileDialog(window_, openDialog);
  if (!name.isEmpty()) openCaseFile(name);
}

void CaseFileCommands::openCaseFile(const QString& name) {
  // A file this repertory cannot read leaves the case, its marks and the
  // cross alone; a good one replaces the lines of every window.
  const std::string error = events_.open(toNativePath(name));
  if (!error.empty()) {
    dialogs::messageBox(window_, QStringLiteral("Ошибка"),
                        toQString(error) + QLatin1Char('\n') + QDir::toNativeSeparators(name),
                        dialogs::MsgIcon::Error, dialogs::MsgButtons::Ok);
  } else {
    nameCase(QFileInfo(name).absoluteFilePath());
    noteRecentCase(QFileInfo(name).absoluteFilePath());
  }
}

bool CaseFileCommands::saveCase(QWidget* over) {
  if (consultationLink) return consultationLink->save();
  const std::string& file = events_.session().fileName();
  return file.empty() ? saveCaseAs(over) : writeCase(fromNativePath(file));
}

bool CaseFileCommands::saveCaseAs(QWidget* over) {
  // The report command once shared this dialog; a filter index left behind
  // would point into the other list.
  saveDialog.filterIndex = 1;
  saveDialog.filter = QStringLiteral("Тарво|*.trv|Все файлы|*.*");
  saveDialog.defaultExt = QStringLiteral("trv");
  saveDialog.title = QStringLiteral("Сохранить");
  // The dialog holds only case names: the case's file, or the default name
  // in the folder of the last case.
  if (saveDialog.fileName.isEmpty()) saveDialog.fileName = toQString(defaultCaseName);
  const QString name = dialogs::saveFileDialog(over ? over : window_, saveDialog);
  return !name.isEmpty() && writeCase(name);
}

bool CaseFileCommands::writeCase(const QString& name) {
  const std::string error = events_.save(toNativePath(name));
  if (!error.empty()) {
    dialogs::messageBox(window_, QStringLiteral("Тарво"), toQString(error), dialogs::MsgIcon::Error);
    return false;
  }
  // The case is now known by its file, as after Open.
  nameCase(QFileInfo(name).absoluteFilePath());
  noteRecentCase(QFileInfo(name).absoluteFilePath());
  return true;
}
