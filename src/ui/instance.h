// One program per user. The first program of a user holds an flock on the
// user's instance lock file for as long as it runs and listens on a local
// socket beside it; a later start finds the lock held, hands its case file
// (or nothing, to bring the window to the front) to the running program over
// the socket and ends.
//
// The lock, not the socket, says whether a program runs: a socket left by a
// program that crashed is removed by the next first program, and two
// programs started at the same moment cannot both listen.
#pragma once

#include <QObject>
#include <QString>


class InstanceChannel : public QObject {
  Q_OBJECT

 public:
  // $TARVO_INSTANCE when set (tests give each run its own), else
  // $XDG_RUNTIME_DIR/tarvo-instance, else tarvo-instance-UID in the
  // temporary folder; either with the display's name after a dash (one
  // program per user and display).
  static QString userName();

  explicit InstanceChannel(QString name = userName(), QObject* parent = nullptr);
  ~InstanceChannel() override;

  // Takes the user's instance lock. True when this is the first program
  // (then listen()); false when another program holds it (then handOver()).
  // A lock file that cannot be made counts as first: the program runs on
  // its own rather than not at all.
  bool takeLock();
  // Starts listening for later starts; false when the socket cannot be made
  // (the program then runs without taking files from later starts).
  bool listen();
  // Gives `caseFile` (absolute; empty: only to the front) to the running
  // program and waits for its receipt. While no program listens yet, tries
  // again, and takes the lock when the running program has ended meanwhile
  // (Lock: this is the first program now; listen()). NoAnswer when no
  // program answered within `timeoutMs`.
  enum class HandOver { Done, Lock, NoAnswer };
  HandOver handOver(const QString& caseFile, int timeoutMs = 10000);
  // Stops listening (at the end of the run: a later start then waits for
  // the lock rather than for an answer that would not come).
  void close();

  const QString& name() const { return name_; }

 signals:
  // A later start asked for the window (caseFile empty) or for a case.
  void requested(const QString& caseFile);

 private:
  class Server;
  class Connection;
  void readRequest(Connection* connection);

  QString name_;
  int lockFd_ = -1;
  Server* server_ = nullptr;
};
