// One case session: the case engine, the saved flag and the case's file
// name, with the operations the windows run on the case. The windows keep
// no case state of their own; they ask the session and repaint on its change.
//
// Marks: the main window toggles with bit 1, the arms with 2, 4, 8 and 16.
// A symptom that is a cross reference or has no remedies cannot be marked.
// The main window refuses such a symptom outright; an arm may still unmark
// it, and any press of an arm counts as a change of the case (the saved flag
// drops even when the press is refused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CaseEngine;
class Repertory;
class Rubric;
class SubRubric;

enum class ToggleResult { Marked, Unmarked, Refused };

class CaseSession {
 public:
  static constexpr int32_t kMainWindowBit = 1;

  explicit CaseSession(Repertory& repertory);
  ~CaseSession();
  CaseSession(const CaseSession&) = delete;
  CaseSession& operator=(const CaseSession&) = delete;

  CaseEngine& engine() { return *engine_; }
  const CaseEngine& engine() const { return *engine_; }

  // False once the case changed since the last save (or the start).
  bool saved() const { return saved_; }
  // Sets the flag without a write: a case restored from elsewhere (a
  // recovery file) that the user has not saved yet.
  void setSaved(bool saved) { saved_ = saved; }
  const std::string& fileName() const { return fileName_; }
  void setFileName(std::string name) { fileName_ = std::move(name); }

  // Marks or unmarks a rubric (subRubric null) or a sub-rubric (rubric null)
  // under one window's bit. Both null, or a bit that is not a single window
  // bit, is refused and changes nothing.
  ToggleResult toggle(Rubric* rubric, SubRubric* subRubric, int32_t bit);
  // The case table's line commands: like a mark they change the case (the
  // saved flag drops); an index outside the lines does nothing.
  void deleteLine(int32_t index);
  void switchLine(int32_t index);
  // Deletes every line whose mark is one of `bits`; the saved flag stays.
  void clearLines(int32_t bits);

  // Reads a case file into the place of the current case; the saved flag
  // stays. On failure the current case stays as it was (lines, their order,
  // switched-off lines and marks) and the message is returned; "" on success.
  std::string open(const std::string& path);
  // Writes the case; on success the case counts as saved and takes the name.
  std::string save(const std::string& path);

 private:
  Repertory& repertory_;
  std::unique_ptr<CaseEngine> engine_;
  bool saved_ = true;
  std::string fileName_;
};
