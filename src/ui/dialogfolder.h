// The folder the case and report dialogs show first in a run. A program run
// from the installed launcher works in the user's data folder, which holds
// the program's files and none of the user's: there the dialogs start in the
// user's documents (or home). Run from a folder of its own (the portable
// layout) the program keeps to that folder, as always. After the first
// choice each dialog goes on from the folder chosen last.
#pragma once

#include <QString>

struct DialogFolderFacts {
  bool installed = false;  // the installed-layout marker is beside the executable
  QString currentDir;      // canonical path of the current directory
  QString dataFolder;      // canonical path of the user's data folder ("" when missing)
  QString documents;       // the documents folder when it exists, else ""
  QString home;
};

// "" keeps the dialogs' own start (the current directory).
QString firstDialogFolder(const DialogFolderFacts& facts);

// The user's data folder of the installed program: $XDG_DATA_HOME/tarvo when
// that is an absolute path, else ~/.local/share/tarvo.
QString installedDataFolder();

// The facts of this run (exeDir for the marker, the environment, the
// current directory) through the rule above.
QString firstDialogFolder();
