#include "ui/CaseRecovery.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "analysis/caseengine.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/CaseEvents.h"
#include "ui/CaseFileCommands.h"
#include "ui/appvalues.h"

CaseRecovery::CaseRecovery(CaseEvents& events, Repertory& repertory, QStatusBar* statusLine, QObject* parent,
                           recovery::Store store)
    : QObject(parent), events_(events), repertory_(repertory), statusLine_(statusLine), store_(std::move(store)) {
  setObjectName(QStringLiteral("caseRecovery"));
  connect(&events_, &CaseEvents::caseChanged, this, &CaseRecovery::update);
}

QString CaseRecovery::failureNote(const std::string& reason) {
  return QStringLiteral("Копия случая для восстановления не записана: ") + toQString(reason);
}

void CaseRecovery::update() {
  if (paused_) return;
  CaseSession& session = events_.session();
  if (session.saved() || session.engine().lineCount() == 0) {
    // Nothing to lose: the case is in its file, or there is no case.
    if (written_) store_.remove();
    written_ = false;
    failing_ = false;
    return;
  }
  // The name as the next start will read it, whatever its current folder.
  std::string name = session.fileName();
  if (!name.empty()) name = toNativePath(QFileInfo(fromNativePath(name)).absoluteFilePath());
  const std::string error = store_.write(&session.engine(), &repertory_, name);
  if (error.empty()) {
    written_ = true;
    if (failing_ && statusLine_) statusLine_->clearMessage();
    failing_ = false;
    return;
  }
  // Said once; the next marks try again quietly.
  if (!failing_ && statusLine_) statusLine_->showMessage(failureNote(error));
  failing_ = true;
}

void CaseRecovery::discard() {
  store_.remove();
  written_ = false;
}

std::string CaseRecovery::restore(std::string& caseFileName) {
  caseFileName.clear();
  paused_ = true;
  const std::string error = events_.open(store_.copyPath());
  if (error.empty()) {
    caseFileName = store_.readName();
    events_.setFileName(caseFileName);
  }
  paused_ = false;
  if (!error.empty()) return error;
  // The copy is this run's now; setSaved announces the change, which writes
  // it again under the restored name.
  written_ = true;
  if (events_.saved())
    events_.setSaved(false);
  else
    update();
  return "";
}

bool offerRecovery(CaseRecovery* recovery, CaseFileCommands* caseFile, QWidget* form) {
  if (!recovery || !caseFile || !recovery->store().exists()) return false;
  const QString caption = QStringLiteral("Тарво");
  const recovery::Store& store = recovery->store();
  auto moveAside = [&] {
    const std::string failed = store.moveAside();
    if (!failed.empty())
      dialogs::messageBox(form, caption, toQString(failed), dialogs::MsgIcon::Error, dialogs::MsgButtons::Ok);
  };
  if (dialogs::messageBox(form, caption, QStringLiteral("Восстановить несохранённый случай?"),
                          dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                          dialogs::MsgAnswer::Yes) != dialogs::MsgAnswer::Yes) {
    moveAside();
    return false;
  }
  std::string name;
  const std::string error = recovery->restore(name);
  if (!error.empty()) {
    // The message Open gives for a file it cannot read.
    dialogs::messageBox(form, QStringLiteral("Ошибка"),
                        toQString(error) + QLatin1Char('\n') + QDir::toNativeSeparators(fromNativePath(store.copyPath())),
                        dialogs::MsgIcon::Error, dialogs::MsgButtons::Ok);
    moveAside();
    return false;
  }
  if (!name.empty()) {
    // As after Open of that file.
    caseFile->nameCase(QFileInfo(fromNativePath(name)).absoluteFilePath());
  } else {
    // As after New: the default name in the folder of the last case.
    caseFile->nameUnnamedCase();
  }
  return true;
}
