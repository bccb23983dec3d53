/*
 * Exercises CaseSession, which adds marking rules, a saved flag, a file name and an undo history
 * to a case engine. Toggling a symptom in a window changes both the symptom's mask and the
 * engine's lines, so the tests look at both. The first ones cover the marking rules and what the
 * commands do to the saved flag; the history tests replay a fixed list of edits and compare a text
 * description of the case with one built without undo. Opening a damaged file must leave lines,
 * masks, file name and history as they were.
 */
#include "analysis/casesession.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "fixture.h"
#include "text/cp1251.h"

using fixture::Model;
using fixture::TempDir;

namespace {

// A chapter with a markable rubric, a cross reference and a rubric without
// remedies, each also as a sub-rubric.
struct SessionCase {
  // The model comes first because the rubrics and the session below are initialised from it, in
  // declaration order; it is also destroyed last, after the session that was given its root. The
  // rubrics' order gives their positions in files: holder is rubric 3.
  Model m;
  Chapter* c = m.chapter("Ch");
  Rubric* plain = m.rubric(c, "plain", {{"A", 2}});
  Rubric* reference = m.rubric(c, "see", {{"A", 1}});
  Rubric* empty = m.rubric(c, "empty", {});
  Rubric* holder = m.rubric(c, "holder", {{"B", 1}});
  SubRubric* subPlain = m.sub(holder, "sub", {{"B", 3}});
  CaseSession session{m.root};
  SessionCase() { reference->reference = 1; }
};

}  // namespace

TEST(CaseSession, ToggleRulesOfTheMainWindowAndTheArms) {
  enum Target { kPlain, kReference, kEmpty, kSub, kNone };
  struct Row {
    const char* what;
    Target target;
    int32_t bit;
    int32_t marksBefore;  // bits already on the target (not through the case)
    ToggleResult result;
    bool savedAfter;
    int32_t linesAfter;
  };
  // Bit 1 is the main window and bits 2 to 16 are the arms. The main window refuses a rubric it
  // cannot mark even when its bit is already set, whereas an arm still clears such a bit, here
  // with no line behind it. A refusal leaves the saved flag alone, except when an arm refuses a
  // reference.
  const Row rows[] = {
      {"main marks", kPlain, 1, 0, ToggleResult::Marked, false, 1},
      {"arm marks", kPlain, 2, 0, ToggleResult::Marked, false, 1},
      {"sub-rubric", kSub, 16, 0, ToggleResult::Marked, false, 1},
      {"main refuses a reference", kReference, 1, 0, ToggleResult::Refused, true, 0},
      {"main refuses no remedies", kEmpty, 1, 0, ToggleResult::Refused, true, 0},
      {"main refuses unmarking it too", kEmpty, 1, 1, ToggleResult::Refused, true, 0},
      {"arm refuses a reference, case counts as changed", kReference, 4, 0, ToggleResult::Refused, false, 0},
      {"arm unmarks what it cannot mark", kEmpty, 8, 8, ToggleResult::Unmarked, false, 0},
      {"no symptom", kNone, 1, 0, ToggleResult::Refused, true, 0},
      {"two bits at once", kPlain, 3, 0, ToggleResult::Refused, true, 0},
      {"not a window bit", kPlain, 32, 0, ToggleResult::Refused, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SessionCase s;
    Rubric* rubric = nullptr;
    SubRubric* sub = nullptr;
    switch (row.target) {
      case kPlain: rubric = s.plain; break;
      case kReference: rubric = s.reference; break;
      case kEmpty: rubric = s.empty; break;
      case kSub: sub = s.subPlain; break;
      case kNone: break;
    }
    // Sets the mask behind the session's back, so no line goes with the bit. A row with kNone must
    // keep marksBefore at 0, since both pointers are null there.
    if (row.marksBefore) (rubric ? rubric->marks : sub->marks) |= row.marksBefore;
    EXPECT_EQ(s.session.toggle(rubric, sub, row.bit), row.result);
    EXPECT_EQ(s.session.saved(), row.savedAfter);
    EXPECT_EQ(s.session.engine().lineCount(), row.linesAfter);
  }
}

TEST(CaseSession, OneSymptomOncePerWindowAndClearByWindow) {
  SessionCase s;
  EXPECT_EQ(s.session.toggle(s.plain, nullptr, 1), ToggleResult::Marked);
  EXPECT_EQ(s.session.toggle(s.plain, nullptr, 2), ToggleResult::Marked);
  EXPECT_EQ(s.plain->marks, 3);
  // Clears the four arms' lines and their bits, so the mask goes from 3 to 1 and the main window's
  // line stays.
  s.session.clearLines(2 | 4 | 8 | 16);
  ASSERT_EQ(s.session.engine().lineCount(), 1);
  EXPECT_EQ(s.session.engine().line(0)->mark, 1);
  EXPECT_EQ(s.plain->marks, 1);
  EXPECT_EQ(s.session.toggle(s.plain, nullptr, 1), ToggleResult::Unmarked);
  EXPECT_EQ(s.plain->marks, 0);
  EXPECT_EQ(s.session.engine().lineCount(), 0);
}

TEST(CaseSession, SaveMarksSavedAndAFailedOpenKeepsTheCase) {
  TempDir dir;
  SessionCase s;
  s.session.toggle(s.plain, nullptr, 1);
  ASSERT_EQ(s.session.save(dir.file("one.trv")), "");
  EXPECT_TRUE(s.session.saved());
  EXPECT_EQ(s.session.fileName(), dir.file("one.trv"));

  // The owner is passed along with the sub-rubric, yet the mark must land on the sub-rubric alone.
  s.session.toggle(s.subPlain->owner, s.subPlain, 2);
  s.session.switchLine(1);
  EXPECT_FALSE(s.session.saved()) << "a mark since the save";
  const std::string bad = dir.file("bad.trv");
  // The explicit length keeps the zero bytes; without it the string would end at the first one and
  // hold a single byte.
  fixture::writeBytes(bad, std::string("\x05\x00\x00\x00", 4));  // five records promised, none there
  EXPECT_NE(s.session.open(bad), "");
  ASSERT_EQ(s.session.engine().lineCount(), 2);
  EXPECT_EQ(s.session.engine().line(0)->lineRubric, s.plain);
  EXPECT_EQ(s.session.engine().line(1)->lineSubRubric, s.subPlain);
  EXPECT_TRUE(s.session.engine().line(1)->switchedOff);
  EXPECT_EQ(s.plain->marks, 1);
  EXPECT_EQ(s.subPlain->marks, 2);
  EXPECT_EQ(s.session.fileName(), dir.file("one.trv"));

  // The file was saved before the sub-rubric was marked, so one line is expected: open replaces
  // the case, where loadCase by itself would add to it.
  ASSERT_EQ(s.session.open(dir.file("one.trv")), "");
  ASSERT_EQ(s.session.engine().lineCount(), 1);
  EXPECT_EQ(s.subPlain->marks, 0) << "the lines it replaced are gone with their marks";
  EXPECT_EQ(s.plain->marks, 1);
}

TEST(CaseSession, SavedFlagOfTheLineCommandsClearAndOpen) {
  struct Row {
    const char* what;
    void (*run)(CaseSession&, const std::string& file);
    bool savedAfter;
    int32_t linesAfter;
  };
  // Deleting the only line and clearing the window both leave an empty case, but only the delete
  // makes it unsaved. Line numbers out of range change nothing, the flag included.
  const Row rows[] = {
      {"delete a line", [](CaseSession& s, const std::string&) { s.deleteLine(0); }, false, 0},
      {"switch a line off", [](CaseSession& s, const std::string&) { s.switchLine(0); }, false, 1},
      {"delete outside the lines", [](CaseSession& s, const std::string&) { s.deleteLine(1); }, true, 1},
      {"switch outside the lines", [](CaseSession& s, const std::string&) { s.switchLine(-1); }, true, 1},
      {"clear the window's lines", [](CaseSession& s, const std::string&) { s.clearLines(1); }, true, 0},
      {"open a case", [](CaseSession& s, const std::string& file) { EXPECT_EQ(s.open(file), ""); }, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    SessionCase s;
    s.session.toggle(s.plain, nullptr, 1);
    const std::string file = dir.file("case.trv");
    ASSERT_EQ(s.session.save(file), "");
    row.run(s.session, file);
    EXPECT_EQ(s.session.saved(), row.savedAfter);
    EXPECT_EQ(s.session.engine().lineCount(), row.linesAfter);
  }
}

TEST(CaseSession, OpenOfAFileThatCannotBeReadChangesNothing) {
  TempDir dir;
  SessionCase s;
  s.session.toggle(s.plain, nullptr, 1);
  const std::string bad = dir.file("bad.trv");
  // The first four bytes read as a count of 544501614 records, with only six bytes after them.
  fixture::writeBytes(bad, "not a case");
  EXPECT_NE(s.session.open(bad), "");
  ASSERT_EQ(s.session.engine().lineCount(), 1);
  EXPECT_EQ(s.session.engine().line(0)->lineRubric, s.plain);
  EXPECT_EQ(s.plain->marks, 1);
  EXPECT_EQ(s.session.fileName(), "");
  EXPECT_FALSE(s.session.saved());
}

namespace {

// Everything the windows read of a case: its lines with their weights and
// states, the masks of every symptom, and the derived table.
std::string describe(const SessionCase& s) {
  const CaseEngine& e = s.session.engine();
  std::string out;
  for (int32_t i = 0; i < e.lineCount(); ++i) {
    const CaseLine& l = *e.line(i);
    out += l.title + "@" + std::to_string(l.mark) + "*" + std::to_string(l.weight) + (l.eliminative ? "!" : "") +
           (l.switchedOff ? "~" : "") + ";";
  }
  out += " masks";
  for (const Rubric* r : {s.plain, s.reference, s.empty, s.holder}) out += " " + std::to_string(r->marks);
  out += " " + std::to_string(s.subPlain->marks) + " |";
  // Rows count from 1 up to and including the remedy count; the columns are four fixed ones and
  // one per line.
  for (int32_t r = 1; r <= e.caseRemedyCount(); ++r)
    for (int32_t c = 0; c < 4 + e.lineCount(); ++c) out += " " + e.cellText(r, c);
  return out;
}

using Edit = void (*)(SessionCase&);

// Each edit changes the case, whatever came before it in this order.
const Edit kEdits[] = {
    [](SessionCase& s) { s.session.toggle(s.plain, nullptr, 1); },       // mark
    [](SessionCase& s) { s.session.toggle(nullptr, s.subPlain, 2); },    // mark a sub-rubric in an arm
    [](SessionCase& s) { s.session.setWeight(0, 3); },
    [](SessionCase& s) { s.session.setEliminative(1, true); },
    [](SessionCase& s) { s.session.toggle(s.holder, nullptr, 8); },
    [](SessionCase& s) { s.session.switchLine(0); },
    [](SessionCase& s) { s.session.setWeight(2, 4); },
    [](SessionCase& s) { s.session.deleteLine(1); },
    [](SessionCase& s) { s.session.clearLines(1); },                     // the main window's lines, as New does
    [](SessionCase& s) { s.session.toggle(s.plain, nullptr, 1); },       // marked again
    [](SessionCase& s) { s.session.toggle(s.holder, nullptr, 8); },      // unmark
    [](SessionCase& s) { s.session.setEliminative(0, true); },
};
constexpr int kEditCount = static_cast<int>(std::size(kEdits));

std::string builtDirectly(int edits) {
  SessionCase s;
  for (int e = 0; e < edits; ++e) kEdits[e](s);
  return describe(s);
}

}  // namespace

TEST(CaseHistory, UndoAndRedoGiveTheCaseBuiltDirectly) {
  std::vector<std::string> direct;
  for (int k = 0; k <= kEditCount; ++k) direct.push_back(builtDirectly(k));
  for (int k = 1; k < kEditCount; ++k) ASSERT_NE(direct[k], direct[k - 1]) << "edit " << k << " changes nothing";

  // Tries each mix of k edits, j undos and i redos with i <= j <= k, so no undo or redo may run
  // out of steps. The case must then equal the one after k - j + i edits: 5 edits, 3 undos and 2
  // redos give the state after 4.
  for (int k = 0; k <= kEditCount; ++k)
    for (int j = 0; j <= k; ++j)
      for (int i = 0; i <= j; ++i) {
        SCOPED_TRACE("apply " + std::to_string(k) + ", undo " + std::to_string(j) + ", redo " + std::to_string(i));
        SessionCase s;
        for (int e = 0; e < k; ++e) kEdits[e](s);
        for (int u = 0; u < j; ++u) ASSERT_TRUE(s.session.undo());
        EXPECT_EQ(s.session.canUndo(), k - j > 0);
        for (int r = 0; r < i; ++r) ASSERT_TRUE(s.session.redo());
        EXPECT_EQ(s.session.canRedo(), i < j);
        ASSERT_EQ(describe(s), direct[k - j + i]);
      }
}

TEST(CaseHistory, ANewEditDropsTheStepsForwardAndNoOpsMakeNoStep) {
  SessionCase s;
  s.session.toggle(s.plain, nullptr, 1);
  s.session.setWeight(0, 2);
  ASSERT_TRUE(s.session.undo());
  EXPECT_TRUE(s.session.canRedo());
  s.session.setEliminative(0, true);
  EXPECT_FALSE(s.session.canRedo());
  EXPECT_FALSE(s.session.redo());

  // Nothing that leaves the case as it is becomes a step.
  const std::string before = describe(s);
  // Weights run from 1 to 4, so 0 and 5 are ignored. The undo above took back weight 2, which is
  // why 1 is the weight the line already has.
  s.session.setWeight(0, 0);
  s.session.setWeight(0, 5);
  s.session.setWeight(0, 1);  // the weight it has
  s.session.setWeight(3, 2);
  s.session.setEliminative(0, true);
  s.session.switchLine(-1);
  s.session.deleteLine(7);
  s.session.clearLines(16);
  s.session.toggle(s.reference, nullptr, 1);
  s.session.toggle(s.empty, nullptr, 4);
  ASSERT_EQ(describe(s), before);
  // Just two steps may exist here, so the third undo has to fail; a step recorded for one of the
  // calls above would let it succeed.
  ASSERT_TRUE(s.session.undo());  // the eliminative switch
  ASSERT_TRUE(s.session.undo());  // the mark
  EXPECT_FALSE(s.session.undo());
  EXPECT_EQ(describe(s), builtDirectly(0));
}

TEST(CaseHistory, KeepsItsStepsUpToTheLimit) {
  SessionCase s;
  const int edits = static_cast<int>(CaseSession::kHistorySteps) + 50;
  std::vector<std::string> states{describe(s)};
  for (int e = 0; e < edits; ++e) {
    // The first edit makes the line that the others reweigh. Edits 1, 2, 3 and 4 set weights 2, 3,
    // 4 and 1; setting the same weight twice running would make no step and spoil the count below.
    if (e == 0)
      s.session.toggle(s.plain, nullptr, 1);
    else
      s.session.setWeight(0, e % 4 + 1 == s.session.engine().line(0)->weight ? (e + 1) % 4 + 1 : e % 4 + 1);
    states.push_back(describe(s));
  }
  int undone = 0;
  while (s.session.undo()) ++undone;
  EXPECT_EQ(undone, static_cast<int>(CaseSession::kHistorySteps));
  // states[n] is the case after n edits. With 50 edits over the limit, undo stops at states[50]:
  // the oldest steps are the ones dropped.
  EXPECT_EQ(describe(s), states[static_cast<std::size_t>(edits - undone)]);
  while (s.session.redo()) --undone;
  EXPECT_EQ(undone, 0);
  EXPECT_EQ(describe(s), states.back());
}

TEST(CaseHistory, OpenStartsANewHistoryAndUndoKnowsTheSavedCase) {
  TempDir dir;
  SessionCase s;
  s.session.toggle(s.plain, nullptr, 1);
  s.session.setWeight(0, 3);
  ASSERT_EQ(s.session.save(dir.file("a.trv")), "");
  // The save was made after two steps and this is the third. The flag follows the position in the
  // history: true at step 2, reached by undo or redo, and false at steps 1 and 3.
  s.session.setEliminative(0, true);
  EXPECT_FALSE(s.session.saved());
  ASSERT_TRUE(s.session.undo());
  EXPECT_TRUE(s.session.saved()) << "back as it was saved";
  ASSERT_TRUE(s.session.undo());
  EXPECT_FALSE(s.session.saved());
  ASSERT_TRUE(s.session.redo());
  EXPECT_TRUE(s.session.saved());
  ASSERT_TRUE(s.session.redo());
  EXPECT_FALSE(s.session.saved());

  // A file that cannot be read changes neither the case nor its history:
  // one short of its records, or one whose weight block is damaged.
  const std::string before = describe(s);
  fixture::writeBytes(dir.file("bad.trv"), std::string("\x05\x00\x00\x00", 4));
  // The record is good and would mark holder with bit 2; only the block's version, 2, is wrong.
  // That mark must not remain once open has failed.
  fixture::writeBytes(dir.file("badblock.trv"), fixture::int32Bytes(1) + fixture::caseRecord(1, 0, 3, 0, 2) + "TRVX" +
                                                    fixture::int32Bytes(2) + fixture::int32Bytes(1) + "\x01" +
                                                    std::string(1, '\0'));
  for (const char* bad : {"bad.trv", "badblock.trv"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(s.session.open(dir.file(bad)), cp1251::fromUtf8("Ошибка в файле"));
    EXPECT_EQ(describe(s), before);
    EXPECT_TRUE(s.session.canUndo());
    EXPECT_EQ(s.holder->marks, 0);
  }

  // A good one replaces the case, weights and all, with a history of its own.
  ASSERT_EQ(s.session.open(dir.file("a.trv")), "");
  EXPECT_FALSE(s.session.canUndo());
  EXPECT_FALSE(s.session.canRedo());
  ASSERT_EQ(s.session.engine().lineCount(), 1);
  EXPECT_EQ(s.session.engine().line(0)->weight, 3);
  EXPECT_FALSE(s.session.engine().line(0)->eliminative);
  EXPECT_EQ(s.plain->marks, 1);

  // A restored copy that has not been saved: no undo brings back "saved".
  s.session.setSaved(false);
  s.session.switchLine(0);
  // This returns to the very state that open had counted as saved, yet the flag stays false:
  // setSaved(false) also makes the history forget its saved position.
  ASSERT_TRUE(s.session.undo());
  EXPECT_FALSE(s.session.saved());
}
