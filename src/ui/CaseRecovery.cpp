#include "ui/CaseRecovery.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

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
  writeTimer_ = new QTimer(this);
  writeTimer_->setSingleShot(true);
  writeTimer_->setInterval(kWriteDelayMs);
  connect(writeTimer_, &QTimer::timeout, this, &CaseRecovery::update);
  connect(&events_, &CaseEvents::caseChanged, this, &CaseRecovery::caseChanged);
}

CaseRecovery::~CaseRecovery() { flush(); }

void CaseRecovery::caseChanged() {
  if (paused_) return;
  const CaseSession& session = events_.session();
  if (session.saved() || session.engine().lineCount() == 0) {
    // Nothing left to lose: the copy goes now, not after a crash meanwhile.
    writeTimer_->stop();
    update();
    return;
  }
  // The first change of a run of them starts the clock; the others join it,
  // so the copy is never more than kWriteDelayMs behind.
  if (!writeTimer_->isActive()) writeTimer_->start();
}

void CaseRecovery::flush() {
  if (!writeTimer_ || !writeTimer_->isActive()) return;
  writeTimer_->stop();
  update();
}

bool CaseRecovery::pending() const { return writeTimer_ && writeTimer_->isActive(); }

QString CaseRecovery::failureNote(const std::string& reason) {
  return QStringLiteral("Копия случая для восстановления не записана: ") + toQString(reason);
}

void CaseRecovery::update() {
  if (paused_) return;
  writeTimer_->stop();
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
  const std::string error =
      store_.write(&session.engine(), &repertory_, name, currentLink ? currentLink() : recovery::Link{});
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
  writeTimer_->stop();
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

QString recoveryQuestion(const recovery::Store& store) {
  const std::string name = store.readName();
  // A consultation's case by the name the card index gave it.
  const std::string linked = name.empty() ? store.readLink().caption : std::string();
  const QString caseName = !name.empty()    ? QFileInfo(fromNativePath(name)).fileName()
                           : !linked.empty() ? toQString(linked)
                                             : QFileInfo(toQString(defaultCaseName)).completeBaseName();
  const QString time =
      QDateTime::fromSecsSinceEpoch(static_cast<qint64>(store.copyTime())).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  return QStringLiteral("Восстановить несохранённый случай «%1» (копия от %2)?").arg(caseName, time);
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
  if (dialogs::messageBox(form, caption, recoveryQuestion(store),
                          dialogs::MsgIcon::Question, dialogs::MsgButtons::YesNo,
                          dialogs::MsgAnswer::Yes) != dialogs::MsgAnswer::Yes) {
    moveAside();
    return false;
  }
  // Read before the restore, which writes the copy again.
  const recovery::Link link = store.readLink();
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
    // A consultation's case belongs to it again, when it is still there.
    if (link.consultation > 0 && recovery->relink && recovery->relink(link)) recovery->update();
  }
  return true;
}
