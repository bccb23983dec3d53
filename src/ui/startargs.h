// The command line of the program: at most one case file, opened once the
// main window is up.
#pragma once

#include <QString>
#include <QStringList>

class CaseFileCommands;
class QWidget;

struct StartArguments {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  QString caseFile;  // empty: start with an empty case
  QString message;   // shown once the main window is up; the run goes on
};

// The arguments after the program's name (the toolkit's own options already
// taken out).
StartArguments parseStartArguments(const QStringList& arguments);

// Text printed for --help.
QString startUsage();

// Shows the message of the arguments, or opens their case file as the Open
// command does; a file that is missing or cannot be read is named in a
// message and the case stays empty.
void openStartCase(CaseFileCommands* caseFile, QWidget* form, const StartArguments& arguments);
