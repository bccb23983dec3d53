// The recovery copy of an unsaved case: written after each change so that a
// crash or a power cut does not take the case with it, read back at the next
// start, removed when the case is saved or given up.
//
// The copy is an ordinary case file in the user's state folder; beside it a
// name file holds the file name the case had (native path bytes, empty for
// an unnamed case) and, for a case that belongs to a consultation of the
// card index, the consultation's id and the card index file on the lines
// after it (a name file of one line names no consultation). Each is replaced atomically (a temporary file renamed
// over it), the name first, then the copy. Both are the user's alone: the
// folder is made 0700 (a folder reached through a symbolic link is left as
// it is, since it may be shared), the files 0600.
//
// Each running program owns one slot of the folder, held by an flock on the
// slot's lock file for as long as the Store lives: slot 0 is recovery.trv,
// recovery.name and recovery.lock; slot N ≥ 1 is recovery-N.trv and so on.
// A store never reads, moves or writes another slot, so the copy of a
// program that still runs is never offered, moved aside or overwritten by a
// second one. A slot whose program ended (the lock is gone with it) but
// whose copy stayed holds a left-over copy: a new store takes such a slot
// first, so that its copy is offered at that start.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CaseEngine;
class Repertory;

namespace recovery {

// $XDG_STATE_HOME/tarvo when that is an absolute path, else
// $HOME/.local/state/tarvo (the home from the user database when HOME is
// unset); "" when there is no home at all.
std::string stateDirectory();

// Slots a folder offers; a program finding all of them taken keeps no copy
// (its writes report why).
constexpr int kSlots = 8;

// The consultation of the card index a case belongs to; consultation 0
// (or no card index file) when it belongs to none.
struct Link {
  int64_t consultation = 0;
  std::string cardIndex;  // the card index file (native path bytes)
  // How the case was named after its consultation (cp1251), for the start-up
  // question; "" when not known.
  std::string caption;
  bool operator==(const Link&) const = default;
};

class Store {
 public:
  // The copy goes into directory, made now when it can be (else when first
  // written), and the store takes its slot there. Without flushToDisk the
  // copy does not wait for the disk, so writing it after each mark stays
  // cheap; a crash of the program still cannot leave a partial copy.
  explicit Store(std::string directory = stateDirectory(), bool flushToDisk = false);
  // Gives the slot up; its copy stays (the next start offers it).
  ~Store();
  Store(Store&& other) noexcept;
  Store& operator=(Store&&) = delete;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& directory() const { return directory_; }
  // The slot this store holds, -1 while it holds none.
  int slot() const { return slot_; }
  std::string copyPath() const;     // directory/recovery.trv (slot 0)
  std::string namePath() const;     // directory/recovery.name
  std::string oldCopyPath() const;  // directory/recovery.trv.old
  std::string lockPath() const;     // directory/recovery.lock

  // Whether a copy is waiting in this store's slot.
  bool exists() const;
  // When the waiting copy was last written (0 when there is none).
  std::time_t copyTime() const;

  // Writes the case's lines, its file name ("" for an unnamed case) and the
  // consultation it belongs to. Returns "" on success, otherwise the message
  // (cp1251); a failed write leaves the previous copy as it was.
  std::string write(CaseEngine* engine, Repertory* root, const std::string& caseFileName,
                    const Link& link = {}) const;

  // Reads the copy into the case as Open does, and the case's file name
  // into caseFileName ("" when unnamed or unknown). Returns "" on success,
  // otherwise the case file's message; the caller then moves it aside.
  std::string read(CaseEngine* engine, Repertory* root, std::string& caseFileName) const;

  // The file name kept beside the copy ("" when unnamed, missing or not a
  // name this store wrote).
  std::string readName() const;
  // The consultation kept beside the copy (an empty Link when there is none,
  // or when the name file was not written by this store).
  Link readLink() const;

  // Removes the copy and its name; true when no copy is left.
  bool remove() const;

  // Moves the copy to recovery.trv.old (and its name to recovery.name.old),
  // replacing an older one; never deletes it. Returns "" on success (also
  // when there is no copy), otherwise the message.
  std::string moveAside() const;

 private:
  // Makes the folder (0700) and takes a slot: with preferLeftOver a free slot
  // holding a copy first, else the first free slot without one. "" on
  // success (also when a slot is held already), else the message.
  std::string claim(bool preferLeftOver) const;
  std::string slotPath(const char* extension) const;

  std::string directory_;
  bool flushToDisk_;
  mutable int slot_ = -1;
  mutable int lockFd_ = -1;
};

}  // namespace recovery
