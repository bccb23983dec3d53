/*
 * Splits the choice of the start folder in two: the function without parameters gathers the facts
 * from the file system and the environment, and the overload that receives them decides by
 * comparing strings alone.
 */
#include "ui/dialogfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/qtext.h"
#include "ui/appvalues.h"

QString firstDialogFolder(const DialogFolderFacts& facts) {
  // The canonical path of a missing folder is empty, so without the isEmpty test two missing
  // folders would compare equal and count as a match.
  if (!facts.installed || facts.dataFolder.isEmpty() || facts.currentDir != facts.dataFolder) return QString();
  return facts.documents.isEmpty() ? facts.home : facts.documents;
}

QString installedDataFolder() {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.startsWith(QLatin1Char('/'))) return data + QStringLiteral("/tarvo");
  return QDir::homePath() + QStringLiteral("/.local/share/tarvo");
}

QString firstDialogFolder() {
  DialogFolderFacts facts;
  facts.installed = QFileInfo::exists(fromNativePath(exeDir + "/installed-layout"));
  if (!facts.installed) return QString();
  facts.currentDir = QFileInfo(QDir::currentPath()).canonicalFilePath();
  facts.dataFolder = QFileInfo(installedDataFolder()).canonicalFilePath();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) facts.documents = documents;
  facts.home = QDir::homePath();
  return firstDialogFolder(facts);
}
