/*
 * Turns the words of the command line into one result and, once a window exists, acts on it.
 * parseStartArguments only sorts words and touches no file. openStartCase does the disk checks
 * later, when it has a form to show messages on, and a message from parsing wins over any file.
 */
#include "ui/startargs.h"

#include <QFileInfo>

#include "platform/dialogs.h"
#include "ui/CaseFileCommands.h"

StartArguments parseStartArguments(const QStringList& arguments) {
  StartArguments result;
  QStringList files;
  for (const QString& argument : arguments) {
    // The first option met decides: "a.trv --help" gives Help, while "--bad --help" stops with a
    // message.
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      result.action = StartArguments::Action::Help;
      return result;
    }
    if (argument == QLatin1String("--version")) {
      result.action = StartArguments::Action::Version;
      return result;
    }
    // A lone "-" has size 1 and so counts as a file name.
    if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      result.message = QStringLiteral("Неизвестный параметр \"%1\".").arg(argument);
      return result;
    }
    files << argument;
  }
  // Counted after the loop, so an option behind two files is still seen. With two files caseFile
  // stays empty.
  if (files.size() > 1)
    result.message = QStringLiteral("Программе можно указать только один файл случая.");
  else if (files.size() == 1)
    result.caseFile = files.front();
  return result;
}

QString startUsage() {
  return QStringLiteral("Использование: tarvo [ФАЙЛ.trv]\n"
                        "  ФАЙЛ.trv    открыть этот случай после запуска\n"
                        "  --help      эта справка\n"
                        "  --version   версия программы\n");
}

void openStartCase(CaseFileCommands* caseFile, QWidget* form, const StartArguments& arguments) {
  if (!form || !caseFile) return;
  const QString caption = QStringLiteral("Тарво");
  if (!arguments.message.isEmpty()) {
    dialogs::messageBox(form, caption, arguments.message, dialogs::MsgIcon::Error, dialogs::MsgButtons::Ok);
    return;
  }
  if (arguments.caseFile.isEmpty()) return;
  const QFileInfo file(arguments.caseFile);
  QString problem;
  // A directory exists but is not a file, so it gets the second text. The name fills %1 below.
  if (!file.exists())
    problem = QStringLiteral("Файл \"%1\" не найден.");
  else if (!file.isFile() || !file.isReadable())
    problem = QStringLiteral("Не удается прочитать файл \"%1\".");
  if (!problem.isEmpty()) {
    dialogs::messageBox(form, caption, problem.arg(arguments.caseFile), dialogs::MsgIcon::Error,
                        dialogs::MsgButtons::Ok);
    return;
  }
  // A case brought back from its recovery copy is not replaced unasked.
  if (caseFile->mayReplaceCase()) caseFile->openCaseFile(arguments.caseFile);
}
