// One case session: the case engine, the saved flag and the case's file
// name, with the operations the windows run on the case. The windows keep
// no case state of their own; they ask the session and repaint on its change.
//
// Marks: the main window toggles with bit 1, the arms with 2, 4, 8 and 16.
// A symptom that is a cross reference or has no remedies cannot be marked.
// The main window refuses such a symptom outright; an arm may still unmark
// it, and any press of an arm counts as a change of the case (the saved flag
// drops even when the press is refused).
//
// History: every change of the case made here (mark, unmark, deletion,
// switching, weight, eliminative, clearing) can be undone and redone, up to
// kHistorySteps steps back. Each step keeps the whole case as it was (its
// lines with their weights and states); undoing puts those lines and their
// mark bits back exactly. Opening a case starts a new history.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/caseengine.h"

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
  void setSaved(bool saved);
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
  // The line's weight (CaseEngine::kMinWeight … kMaxWeight) and whether it
  // is eliminative; changes of the case as above. A weight outside the range,
  // an index outside the lines or the value the line already has does
  // nothing.
  void setWeight(int32_t index, int32_t weight);
  void setEliminative(int32_t index, bool eliminative);
  // Deletes every line whose mark is one of `bits`; the saved flag stays.
  void clearLines(int32_t bits);

  static constexpr std::size_t kHistorySteps = 200;
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // Takes the case one step back or forward; false when there is none. The
  // case counts as saved exactly when it is then as it was saved.
  bool undo();
  bool redo();
  // Forgets every step (a case put in place from elsewhere).
  void clearHistory();

  // The case's lines as they are: what a history step keeps.
  using State = std::vector<LineSpec>;
  State state() const;

  // Reads a case file into the place of the current case; the saved flag
  // stays and a new history starts. On failure the current case and its
  // history stay as they were (lines, their order, weights and states, and
  // marks) and the message is returned; "" on success.
  std::string open(const std::string& path);
  // Writes the case; on success the case counts as saved and takes the name.
  std::string save(const std::string& path);

 private:
  // Puts the lines of a state in place of the case's, with their mark bits.
  void restore(const State& state);
  // After a change: `before` becomes the step back, the steps forward go.
  void remember(State before);

  Repertory& repertory_;
  std::unique_ptr<CaseEngine> engine_;
  bool saved_ = true;
  std::string fileName_;
  std::vector<State> undo_;  // oldest first
  std::vector<State> redo_;  // the next step forward last
  // The case as it was when it last counted as saved; none while it has not.
  std::optional<State> savedState_ = State{};
};
