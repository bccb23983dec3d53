// The recovery copy of the main window's case, kept in step with the case:
// after the changes of an unsaved case with lines the copy is written anew
// (atomically, with the case's file name), at most kWriteDelayMs after the
// first of them, so that marks in quick succession write it once and no mark
// waits for the disk; once the case is saved, emptied or given up at exit the
// copy goes at once. At the next start offerRecovery() asks
// whether to bring a left-over copy back.
//
// A copy that cannot be written costs the user nothing they have now (the
// case stays in memory, an older copy stays as it was); the status line says
// so once, not at every mark.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "analysis/recovery.h"

class CaseEvents;
class CaseFileCommands;
class QWidget;
class QStatusBar;
class QTimer;
class Repertory;

class CaseRecovery : public QObject {
  Q_OBJECT

 public:
  // The store defaults to the user's state folder, as it is when the
  // window is made; it holds its slot there while the window lives.
  CaseRecovery(CaseEvents& events, Repertory& repertory, QStatusBar* statusLine, QObject* parent = nullptr,
               recovery::Store store = recovery::Store());

  // A write still waiting is made first.
  ~CaseRecovery() override;

  const recovery::Store& store() const { return store_; }

  // Writes or removes the copy as the case now stands.
  void update();
  // A change of the case: a copy to remove goes now, one to write within
  // kWriteDelayMs (changes meanwhile join that write).
  void caseChanged();
  // Writes a copy that is waiting, now.
  void flush();
  // Whether a write is waiting.
  bool pending() const;
  static constexpr int kWriteDelayMs = 300;
  // The case was given up (an exit that did not keep it): the copy goes.
  void discard();
  // Whether the last write failed.
  bool failing() const { return failing_; }

  // Reads the copy into the case as an unsaved case under the name it had
  // ("" when unnamed) and returns "" with that name in caseFileName; on a
  // damaged copy the case stays as it was and the case file's message is
  // returned.
  std::string restore(std::string& caseFileName);

  // The consultation the case now belongs to, written beside the copy
  // (none when unset).
  std::function<recovery::Link()> currentLink;
  // Links a restored case to the consultation kept beside its copy; false,
  // the case then staying unnamed, when that consultation is not there.
  std::function<bool(const recovery::Link&)> relink;

  // The status-line note of a copy that cannot be written.
  static QString failureNote(const std::string& reason);

 private:
  CaseEvents& events_;
  Repertory& repertory_;
  QStatusBar* statusLine_;
  recovery::Store store_;
  // Set while restore() works on the case: its changes write nothing.
  bool paused_ = false;
  // Whether this run wrote the copy now on disk: a copy left by another run
  // stays until the start-up question has dealt with it.
  bool written_ = false;
  bool failing_ = false;
  QTimer* writeTimer_ = nullptr;
};

// The start-up question for the copy waiting in `store`: it names the case
// (its file name, a consultation's case as the card index named it, or
// «Случай без имени») and the time the copy was written.
QString recoveryQuestion(const recovery::Store& store);

// At start, after the main window is up: when a recovery copy is waiting in
// this program's slot, asks recoveryQuestion() (Yes the default). Yes restores
// it as an unsaved case with the caption and name label Open (or New, for
// an unnamed case) would show, or, for a case of a consultation that is
// still in the card index, as when opened from the card index; No, or a damaged copy (after the case file's
// message), moves it aside. True when a case was restored.
// `form` is the parent of the questions; the case is named through caseFile.
bool offerRecovery(CaseRecovery* recovery, CaseFileCommands* caseFile, QWidget* form);
