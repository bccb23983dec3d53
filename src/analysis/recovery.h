// The recovery copy of an unsaved case: written after each change so that a
// crash or a power cut does not take the case with it, read back at the next
// start, removed when the case is saved or given up.
//
// The copy is an ordinary case file (recovery.trv) in the user's state
// folder; beside it recovery.name holds the file name the case had (native
// path bytes, empty for an unnamed case). Each is replaced atomically (a
// temporary file renamed over it), the name first, then the copy.
#pragma once

#include <string>

class CaseEngine;
class Repertory;

namespace recovery {

// $XDG_STATE_HOME/tarvo when that is an absolute path, else
// $HOME/.local/state/tarvo (the home from the user database when HOME is
// unset); "" when there is no home at all.
std::string stateDirectory();

class Store {
 public:
  // The copy goes into directory, made when first written. Without
  // flushToDisk the copy does not wait for the disk, so writing it after
  // each mark stays cheap; a crash of the program still cannot leave a
  // partial copy.
  explicit Store(std::string directory = stateDirectory(), bool flushToDisk = false);

  const std::string& directory() const { return directory_; }
  std::string copyPath() const;   // directory/recovery.trv
  std::string namePath() const;   // directory/recovery.name
  std::string oldCopyPath() const;  // directory/recovery.trv.old

  // Whether a copy is waiting to be restored.
  bool exists() const;

  // Writes the case's lines and its file name ("" for an unnamed case).
  // Returns "" on success, otherwise the message (cp1251); a failed write
  // leaves the previous copy as it was.
  std::string write(CaseEngine* engine, Repertory* root, const std::string& caseFileName) const;

  // Reads the copy into the case as Open does, and the case's file name
  // into caseFileName ("" when unnamed or unknown). Returns "" on success,
  // otherwise the case file's message; the caller then moves it aside.
  std::string read(CaseEngine* engine, Repertory* root, std::string& caseFileName) const;

  // The file name kept beside the copy ("" when unnamed, missing or not a
  // name this store wrote).
  std::string readName() const;

  // Removes the copy and its name; true when no copy is left.
  bool remove() const;

  // Moves the copy to recovery.trv.old (and its name to recovery.name.old),
  // replacing an older one; never deletes it. Returns "" on success (also
  // when there is no copy), otherwise the message.
  std::string moveAside() const;

 private:
  std::string directory_;
  bool flushToDisk_;
};

}  // namespace recovery
