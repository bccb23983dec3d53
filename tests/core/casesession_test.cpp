/*
 * Runs CaseSession over a one-chapter model and checks that its commands keep three things in
 * step: the engine's lines, the marks masks on the symptoms and the saved flag. Toggling,
 * switching, deleting and clearing change the case in memory; save and open tie it to a file and
 * its name. A new session counts as saved, and a failed open must leave the case as it was.
 */
#include "analysis/casesession.h"

#include <gtest/gtest.h>

#include "fixture.h"

using fixture::Model;
using fixture::TempDir;

namespace {

// A chapter with a markable rubric, a cross reference and a rubric without
// remedies, each also as a sub-rubric.
struct SessionCase {
  // m has to come first: members initialise top to bottom, so the rubrics exist when session
  // receives m.root, and session is destroyed before the model.
  Model m;
  Chapter* c = m.chapter("Ch");
  Rubric* plain = m.rubric(c, "plain", {{"A", 2}});
  Rubric* reference = m.rubric(c, "see", {{"A", 1}});
  Rubric* empty = m.rubric(c, "empty", {});
  Rubric* holder = m.rubric(c, "holder", {{"B", 1}});
  SubRubric* subPlain = m.sub(holder, "sub", {{"B", 3}});
  CaseSession session{m.root};
  // The reference rubric has a remedy, so only this field can be the reason for refusing it.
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
  // Bit 1 is the main window, 2 to 16 are the arms. On a symptom it may not mark, the main window
  // refuses marking and unmarking alike and leaves the case saved, while an arm still removes an
  // existing mark, and even its refusal turns saved off. Requests such as 3 = 1 + 2 or 32 change
  // nothing.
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
    // A row with no symptom must have marksBefore 0, else sub would be null here.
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
  // The mask is 30, the arms without the main window: the line with mark 2 goes, the one with mark
  // 1 stays, and the symptom's 3 drops to 1.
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

  // With both pointers given, it is the sub-rubric that gets the line and the mark, not its owner.
  s.session.toggle(s.subPlain->owner, s.subPlain, 2);
  s.session.switchLine(1);
  EXPECT_FALSE(s.session.saved()) << "a mark since the save";
  const std::string bad = dir.file("bad.trv");
  fixture::writeBytes(bad, std::string("\x05\x00\x00\x00", 4));  // five records promised, none there
  EXPECT_NE(s.session.open(bad), "");
  ASSERT_EQ(s.session.engine().lineCount(), 2);
  EXPECT_EQ(s.session.engine().line(0)->lineRubric, s.plain);
  EXPECT_EQ(s.session.engine().line(1)->lineSubRubric, s.subPlain);
  EXPECT_TRUE(s.session.engine().line(1)->switchedOff);
  EXPECT_EQ(s.plain->marks, 1);
  EXPECT_EQ(s.subPlain->marks, 2);
  EXPECT_EQ(s.session.fileName(), dir.file("one.trv"));

  // Unlike loadCase, open replaces the case: the unsaved sub-rubric line goes and the single saved
  // line comes back.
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
  // Read as a little-endian count, the first four bytes "not " give 0x20746f6e, over 544 million
  // records, far more than ten bytes can hold.
  fixture::writeBytes(bad, "not a case");
  EXPECT_NE(s.session.open(bad), "");
  ASSERT_EQ(s.session.engine().lineCount(), 1);
  EXPECT_EQ(s.session.engine().line(0)->lineRubric, s.plain);
  EXPECT_EQ(s.plain->marks, 1);
  EXPECT_EQ(s.session.fileName(), "");
  EXPECT_FALSE(s.session.saved());
}
