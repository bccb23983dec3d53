// The repertory tree: ownership, positional access, the remedy-name table,
// remedy lists, the import post-pass and the data root's lifecycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

// Flattens a list through entryCount() and entry(), so one comparison checks the number, order,
// remedies and grades of the entries together.
std::vector<RemedyEntry> entriesOf(const RemedyList& list) {
  std::vector<RemedyEntry> out;
  for (int32_t i = 0; i < list.entryCount(); ++i) out.push_back(list.entry(i));
  return out;
}

// A root with one chapter "Ch", one rubric "R" and a remedy table of three names.
struct SmallTree {
  // The root holds the tree; chapter and rubric only point into it, so they must not be used once
  // the chapter is emptied or the root cleared.
  Repertory root;
  Chapter* chapter;
  Rubric* rubric;
  SmallTree() {
    // The names take indices 0, 1 and 2. They have to be there before entries are appended, since
    // appendEntry drops an index the table does not hold.
    for (const char* name : {"Acon.", "Bell.", "Sulph."}) root.remedyNames->add(name);
    chapter = root.chapters->newChapter();
    chapter->name = "Ch";
    rubric = chapter->newRubric();
    rubric->text = "R";
  }
};

TEST(RepertoryTree, PositionsOutsideTheListsGiveNothing) {
  Repertory root;
  ChapterList& list = *root.chapters;
  EXPECT_EQ(list.chapter(0), nullptr);
  EXPECT_EQ(list.indexOfChapter(nullptr), -1);

  Chapter* chapter = list.newChapter();
  EXPECT_EQ(chapter->rubricCount(), 0);
  // With no rubrics even position 0 lies outside, so a caller may probe a position without asking
  // for the count first.
  for (int32_t p : {-1, 0, 1}) EXPECT_EQ(chapter->rubric(p), nullptr) << p;
  EXPECT_EQ(list.chapter(-1), nullptr);
  EXPECT_EQ(list.chapter(1), nullptr);

  Rubric* rubric = chapter->newRubric();
  EXPECT_EQ(rubric->subRubricCount(), 0);
  EXPECT_EQ(rubric->subRubric(0), nullptr);
  EXPECT_EQ(rubric->subRubric(-1), nullptr);
  EXPECT_EQ(rubric->indexOfSubRubric(nullptr), -1);
  EXPECT_EQ(chapter->indexOfRubric(nullptr), -1);

  rubric->remedies->appendEntry(0, 1);  // remedyNames is empty, so dropped
  root.remedyNames->add("Acon.");
  // The same index is kept now that the table has one name. The differing grades tell the calls
  // apart: had the first been kept, position 0 would read {0, 1}.
  rubric->remedies->appendEntry(0, 3);
  const RemedyList& remedies = *rubric->remedies;
  EXPECT_EQ(remedies.entryCount(), 1);
  EXPECT_EQ(remedies.entry(0), (RemedyEntry{0, 3}));
  // The empty entry is {-1, 0}. It cannot be mistaken for a stored one, because appendEntry drops
  // negative remedy indices.
  for (int32_t p : {-1, 1, 2}) EXPECT_EQ(remedies.entry(p), (RemedyEntry{-1, 0})) << p;
}

TEST(RepertoryTree, ChildrenKnowTheirOwnersAndTheRemedyTable) {
  Repertory root;
  Chapter* chapter = root.chapters->newChapter();
  EXPECT_EQ(chapter->owner, root.chapters.get());
  Rubric* rubric = chapter->newRubric();
  EXPECT_EQ(rubric->owner, chapter);
  SubRubric* sub = rubric->newSubRubric();
  EXPECT_EQ(sub->owner, rubric);

  // Lists made through newRubric and newSubRubric get the root's name table at once. A
  // sub-rubric's list knows both its rubric and its sub-rubric, a rubric's own list only the
  // rubric.
  EXPECT_EQ(rubric->remedies->remedyNames, root.remedyNames.get());
  EXPECT_EQ(rubric->remedies->ownerRubric, rubric);
  EXPECT_EQ(rubric->remedies->ownerSubRubric, nullptr);
  EXPECT_EQ(sub->remedies->remedyNames, root.remedyNames.get());
  EXPECT_EQ(sub->remedies->ownerRubric, rubric);
  EXPECT_EQ(sub->remedies->ownerSubRubric, sub);

  // Objects made outside the tree take their owner when added.
  auto* loose = new Chapter;
  EXPECT_EQ(root.chapters->addChapter(loose), loose);
  EXPECT_EQ(loose->owner, root.chapters.get());
  // An added chapter goes to the end: the one from newChapter holds position 0, so this one gets
  // 1.
  EXPECT_EQ(root.chapters->indexOfChapter(loose), 1);
  auto* looseRubric = new Rubric;
  EXPECT_EQ(looseRubric->remedies->remedyNames, nullptr);
  loose->addRubric(looseRubric);
  EXPECT_EQ(looseRubric->owner, loose);
  EXPECT_EQ(loose->indexOfRubric(looseRubric), 0);
  // The rubric sits in another chapter of the same root; the lookup covers only the chapter it is
  // called on.
  EXPECT_EQ(chapter->indexOfRubric(looseRubric), -1);
  auto* looseSub = new SubRubric;
  rubric->addSubRubric(looseSub);
  EXPECT_EQ(looseSub->owner, rubric);
  EXPECT_EQ(rubric->indexOfSubRubric(looseSub), 1);

  // Null adds create.
  Chapter* made = root.chapters->addChapter(nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->owner, root.chapters.get());
  // Three chapters: the first, the loose one and the one just made for the null.
  EXPECT_EQ(root.chapters->chapterCount(), 3);
  EXPECT_EQ(chapter->addRubric(nullptr)->owner, chapter);
  EXPECT_EQ(rubric->addSubRubric(nullptr)->owner, rubric);
  EXPECT_EQ(rubric->subRubricCount(), 3);
}

TEST(RepertoryTree, FindChapterIsExactAndFirst) {
  ChapterList list;
  const std::string general = cp1251::fromUtf8("МОДАЛЬНОСТИ В ОБЩЕМ");
  // "Head" stands at 0 and 2 and the empty name at 3, so the cases can tell the first match from a
  // later one and show that an empty query finds an empty name.
  for (const std::string& name : {std::string("Head"), general, std::string("Head"), std::string()})
    list.newChapter()->name = name;
  struct Case {
    std::string query;
    int32_t expected;
  } cases[] = {
      {"Head", 0},
      {general, 1},
      {general + " ", -1},
      {cp1251::fromUtf8("Модальности в общем"), -1},
      {"head", -1},
      {"Hea", -1},
      {"", 3},
      {"Absent", -1},
  };
  // Unlike the remedy-name lookup, this one does not fold case: "head" and the lower-case Cyrillic
  // name both give -1, as do a prefix and a trailing space. Queries are cp1251, hence the
  // conversion for the message.
  for (const Case& c : cases) EXPECT_EQ(list.findChapter(c.query), c.expected) << cp1251::toUtf8(c.query);
}

TEST(RepertoryTree, RemoveSubRubric) {
  Rubric rubric;
  for (const char* text : {"a", "b", "c"}) rubric.newSubRubric()->text = text;
  // Asked before anything is removed, so that the 0 after the last removal shows the view
  // following the list and not an earlier count kept on.
  EXPECT_EQ(rubric.viewCount(kViewAll), 3);
  // Just below and just past the valid range 0 to 2; both calls must leave the list as it is.
  for (int32_t p : {-1, 3}) rubric.removeSubRubric(p);
  EXPECT_EQ(rubric.subRubricCount(), 3);

  // Taking out the middle one moves "c" from position 2 to 1.
  rubric.removeSubRubric(1);
  ASSERT_EQ(rubric.subRubricCount(), 2);
  EXPECT_EQ(rubric.subRubric(0)->text, "a");
  EXPECT_EQ(rubric.subRubric(1)->text, "c");
  EXPECT_EQ(rubric.viewEntry(1, kViewMainSymptom), nullptr);  // sub-rubrics carry no flags here
  // Position 0 twice: the first call removes "a", "c" moves down to 0, and the second call removes
  // it.
  rubric.removeSubRubric(0);
  rubric.removeSubRubric(0);
  EXPECT_EQ(rubric.subRubricCount(), 0);
  EXPECT_EQ(rubric.viewCount(kViewAll), 0);
  EXPECT_EQ(rubric.viewEntry(0, kViewAll), nullptr);
}

TEST(RepertoryTree, ClearingResetsEveryField) {
  SmallTree t;
  // Every field checked below gets a non-default value first; otherwise a field that clearRubric
  // forgot would pass unnoticed.
  Rubric* r = t.rubric;
  r->reference = 1;
  r->flags = 11;
  r->marks = 5;
  r->remedies->appendEntry(1, 2);
  r->remedies->setSourceText("Bell.");
  r->newSubRubric()->flags = 3;
  // The sub-rubric with flags 3 is in this view now, so the 0 after clearing is a real change.
  EXPECT_EQ(r->viewCount(kViewMainSymptom), 1);
  r->clearRubric();
  EXPECT_EQ(r->text, "");
  EXPECT_EQ(r->reference, 0);
  EXPECT_EQ(r->flags, 0);
  EXPECT_EQ(r->marks, 0);
  EXPECT_EQ(r->remedies->entryCount(), 0);
  EXPECT_EQ(r->remedies->sourceLength(), 0);
  EXPECT_EQ(r->remedies->sourceText(), "");
  EXPECT_EQ(r->subRubricCount(), 0);
  EXPECT_EQ(r->viewCount(kViewMainSymptom), 0);

  t.chapter->continuation = 1;
  t.chapter->newRubric()->flags = 11;
  // The chapter's views are filled by this call and count 2: the cleared rubric, which is still in
  // the chapter, and the new one. Without it the zeros after clearRubrics would prove little.
  t.chapter->buildViews();
  EXPECT_EQ(t.chapter->viewCount(kViewAll), 2);
  // Also resets the chapter's own name and continuation. From here on r and t.rubric are not used,
  // as the chapter no longer holds any rubric.
  t.chapter->clearRubrics();
  EXPECT_EQ(t.chapter->name, "");
  EXPECT_EQ(t.chapter->continuation, 0);
  EXPECT_EQ(t.chapter->rubricCount(), 0);
  for (ViewSelector s : {kViewAll, kViewMainSymptom, kViewConcomitant, kViewLocation, kViewModality, kViewTruncated,
                         kViewHeringsTripod, kViewKeynote})
    EXPECT_EQ(t.chapter->viewCount(s), 0) << s;

  t.root.chapters->buildGeneralModalities();
  t.root.clearModel();
  EXPECT_EQ(t.root.chapters->chapterCount(), 0);
  EXPECT_EQ(t.root.chapters->generalModalityCount, 0);
  EXPECT_EQ(t.root.remedyNames->count(), 0);
  // The lookup is checked apart from the count: an index that outlived its names would still find
  // "Acon." at 0.
  EXPECT_EQ(t.root.remedyNames->indexOf("Acon."), -1);
}

TEST(RemedyNames, LookupGivesTheFirstCaseInsensitiveMatch) {
  RemedyNames names;
  // Spellings that differ only in case are not merged. Each gets its own index, so "Acon." in some
  // spelling stands at 0, 1 and 5, and a lookup must settle on 0.
  const std::vector<std::string> added = {"Acon.",
                                          "acon.",
                                          cp1251::fromUtf8("Белл."),
                                          "Sulph.",
                                          cp1251::fromUtf8("БЕЛЛ."),
                                          "ACON.",
                                          cp1251::fromUtf8("ёж")};
  for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(names.add(added[i]), static_cast<int32_t>(i));
  EXPECT_EQ(names.count(), 7);

  // The query ЁЖ is there because Ё and ё lie outside the contiguous А-Я and а-я blocks of cp1251,
  // so a fixed offset between the cases does not fold them.
  struct Case {
    std::string query;
    int32_t expected;
  } cases[] = {
      {"aCoN.", 0},
      {cp1251::fromUtf8("белл."), 2},
      {"SULPH.", 3},
      {cp1251::fromUtf8("ЁЖ"), 6},
      {"Acon", -1},
      {"Acon. ", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names.indexOf(c.query), c.expected) << cp1251::toUtf8(c.query);
    // A plain scan for the first name equal but for case serves as the reference, so indexOf must
    // agree with equalsIgnoreCase on every query, including those without a match.
    int32_t linear = -1;
    for (int32_t i = 0; i < names.count() && linear < 0; ++i)
      if (cp1251::equalsIgnoreCase(names.at(i), c.query)) linear = i;
    EXPECT_EQ(names.indexOf(c.query), linear) << cp1251::toUtf8(c.query);
  }
  // A later duplicate cannot be reached by lookup but keeps its own spelling at its own position.
  EXPECT_EQ(names.at(5), "ACON.");
  EXPECT_EQ(names.at(7), "");
  EXPECT_EQ(names.at(-1), "");

  names.clear();
  EXPECT_EQ(names.count(), 0);
  EXPECT_EQ(names.indexOf("Acon."), -1);
  // Numbering starts again at 0 after clear().
  EXPECT_EQ(names.add("ACON."), 0);
  EXPECT_EQ(names.indexOf("acon."), 0);
}

TEST(RemedyList, AppendEntryKeepsOnlyIndicesOfTheTable) {
  SmallTree t;  // three remedy names
  RemedyList& list = *t.rubric->remedies;
  // The table has three names, so 0 to 2 are valid and 3, equal to the count, is the first index
  // dropped. Kept entries stay in the order of appending, here 0, 2, 1, and are not sorted.
  struct Case {
    int32_t remedy;
    bool kept;
  } cases[] = {{-1, false}, {0, true}, {2, true}, {3, false}, {1000, false}, {1, true}};
  std::vector<RemedyEntry> expected;
  for (const Case& c : cases) {
    list.appendEntry(c.remedy, 2);
    if (c.kept) expected.push_back({c.remedy, 2});
  }
  EXPECT_EQ(entriesOf(list), expected);

  // Without a root the table is unknown: only negative indices are dropped.
  Rubric loose;
  ASSERT_EQ(loose.remedies->remedyNames, nullptr);
  loose.remedies->appendEntry(-5, 1);
  loose.remedies->appendEntry(1000, 4);
  EXPECT_EQ(entriesOf(*loose.remedies), (std::vector<RemedyEntry>{{1000, 4}}));
}

TEST(RemedyList, EntriesSurviveGrowthReserveAndShrink) {
  // With no owners there is no name table, so the remedy numbers up to 99 * 7 = 693 are all
  // accepted.
  RemedyList list(nullptr, nullptr);
  std::vector<RemedyEntry> expected;
  for (int32_t i = 0; i < 100; ++i) {
    // Capacity changes in the middle of the run, with 30 entries held here and 70 at the shrink,
    // and appending goes on after both. Entries must keep their values and order whenever storage
    // changes.
    if (i == 30) list.reserve(64);
    if (i == 70) list.shrinkToFit();
    // Grades run through 1 to 4: i = 30 gives remedy 210 with grade 1 + 2 = 3.
    const RemedyEntry e{i * 7, static_cast<uint8_t>(1 + i % 4)};
    list.appendEntry(e.remedy, e.grade);
    expected.push_back(e);
  }
  list.shrinkToFit();
  EXPECT_EQ(entriesOf(list), expected);
  list.clearEntries();
  EXPECT_EQ(list.entryCount(), 0);
  EXPECT_EQ(list.entry(0), (RemedyEntry{-1, 0}));
  // A cleared list can be filled again from position 0.
  list.appendEntry(3, 1);
  EXPECT_EQ(entriesOf(list), (std::vector<RemedyEntry>{{3, 1}}));
}

TEST(RemedyList, GradeOfTakesTheFirstMatch) {
  RemedyList list(nullptr, nullptr);
  list.appendEntry(5, 2);
  list.appendEntry(7, 3);
  list.appendEntry(5, 4);
  // Remedy 5 is listed with grade 2 and again with 4; the earlier entry wins, not the higher
  // grade. An absent remedy gives 0.
  EXPECT_EQ(list.gradeOf(5), 2);
  EXPECT_EQ(list.gradeOf(7), 3);
  EXPECT_EQ(list.gradeOf(8), 0);
  EXPECT_EQ(list.gradeOf(-1), 0);
}

TEST(RemedyList, SourceText) {
  RemedyList list(nullptr, nullptr);
  EXPECT_EQ(list.sourceText(), "");
  list.setSourceText("Acon., Bell.");
  EXPECT_EQ(list.sourceText(), "Acon., Bell.");
  EXPECT_EQ(list.sourceLength(), 12);
  list.setSourceText("");
  EXPECT_EQ(list.sourceLength(), 0);
  // Four bytes hold "abc" and its terminator, but the length handed over is 3: the terminator is
  // not part of the text.
  auto bytes = std::make_unique<char[]>(4);
  std::memcpy(bytes.get(), "abc", 4);
  list.adoptSourceText(std::move(bytes), 3);
  EXPECT_EQ(list.sourceText(), "abc");
  // A null buffer overrides the length given with it: the 5 is ignored, "abc" is dropped and the
  // length becomes 0.
  list.adoptSourceText(nullptr, 5);
  EXPECT_EQ(list.sourceText(), "");
  EXPECT_EQ(list.sourceLength(), 0);
}

TEST(RemedyList, OwnerTitle) {
  SmallTree t;
  SubRubric* sub = t.rubric->newSubRubric();
  sub->text = "S";
  // A sub-rubric made outside the tree: its list learns the rubric only
  // through the sub-rubric's owner.
  auto* looseSub = new SubRubric;
  looseSub->text = "L";
  t.rubric->addSubRubric(looseSub);
  // Guards the premise of the "Ch R L" case: were this pointer set, the title would no longer test
  // the way through the sub-rubric's owner.
  ASSERT_EQ(looseSub->remedies->ownerRubric, nullptr);
  Rubric orphan;
  orphan.text = "O";
  RemedyList nobody(nullptr, nullptr);

  // A title joins chapter name, rubric text and sub-rubric text with blanks. The orphan has no
  // chapter, yet the blank stays, giving " O"; a list without any owner gives an empty title.
  struct Case {
    const RemedyList* list;
    std::string expected;
  } cases[] = {
      {t.rubric->remedies.get(), "Ch R"},
      {sub->remedies.get(), "Ch R S"},
      {looseSub->remedies.get(), "Ch R L"},
      {orphan.remedies.get(), " O"},
      {&nobody, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.list->ownerTitle(), c.expected);
}

TEST(RepertoryTree, AbsorbSingleSubRubric) {
  SmallTree t;
  Rubric* r = t.rubric;
  r->text = "T";
  // The flags are chosen to expose a wrong rule: overwriting 3 with the sub-rubric's 27 and
  // combining the two bitwise would both give 27, while the rubric must keep its 3.
  r->flags = 3;
  r->reference = 0;
  SubRubric* s = r->newSubRubric();
  s->text = "<i>U";
  s->flags = 27;
  for (int32_t i : {0, 1, 2}) s->remedies->appendEntry(i, static_cast<uint8_t>(i + 1));
  s->remedies->setSourceText("src");
  EXPECT_EQ(r->viewCount(kViewAll), 1);

  // The texts are joined with nothing between them and the tag is kept. Entries and source text
  // pass to the rubric, and s is not touched after this call.
  r->absorbSingleSubRubric();
  EXPECT_EQ(r->text, "T<i>U");
  EXPECT_EQ(r->flags, 3);
  EXPECT_EQ(r->subRubricCount(), 0);
  EXPECT_EQ(r->viewCount(kViewAll), 0);
  EXPECT_EQ(r->viewEntry(0, kViewMainSymptom), nullptr);
  EXPECT_EQ(entriesOf(*r->remedies), (std::vector<RemedyEntry>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(r->remedies->sourceText(), "src");
  // The list the rubric ends up with must name the rubric alone as owner; a pointer left to the
  // sub-rubric would lead to an object the rubric no longer holds.
  EXPECT_EQ(r->remedies->ownerRubric, r);
  EXPECT_EQ(r->remedies->ownerSubRubric, nullptr);
  EXPECT_EQ(r->remedies->ownerTitle(), "Ch T<i>U");

  // Not absorbed: two sub-rubrics, or entries of its own.
  Rubric* two = t.chapter->newRubric();
  two->text = "T";
  two->newSubRubric()->text = "U";
  two->newSubRubric()->text = "V";
  two->absorbSingleSubRubric();
  EXPECT_EQ(two->text, "T");
  EXPECT_EQ(two->subRubricCount(), 2);

  Rubric* own = t.chapter->newRubric();
  own->text = "T";
  // One entry of its own is enough to block the absorption, so neither list is overwritten or
  // mixed with the other.
  own->remedies->appendEntry(1, 1);
  SubRubric* ownSub = own->newSubRubric();
  ownSub->text = "U";
  ownSub->remedies->appendEntry(2, 2);
  own->absorbSingleSubRubric();
  EXPECT_EQ(own->text, "T");
  EXPECT_EQ(own->subRubricCount(), 1);
  EXPECT_EQ(entriesOf(*own->remedies), (std::vector<RemedyEntry>{{1, 1}}));
  EXPECT_EQ(entriesOf(*ownSub->remedies), (std::vector<RemedyEntry>{{2, 2}}));

  // With no sub-rubric at all the call changes nothing.
  Rubric* none = t.chapter->newRubric();
  none->text = "T";
  none->absorbSingleSubRubric();
  EXPECT_EQ(none->text, "T");
}

TEST(RootLifecycle, ClearMarkPrefersTheSubRubric) {
  SmallTree t;
  SubRubric* s = t.rubric->newSubRubric();
  // The bits are a mask to take away: 31 without 1 is 30, 31 without 6 is 25, and 64 is not set in
  // 31, so nothing changes. With both objects given only the sub-rubric is touched; with neither,
  // nothing is.
  struct Case {
    bool giveRubric, giveSub;
    int32_t bits;
    int32_t rubricAfter, subAfter;
  } cases[] = {
      {true, true, 1, 31, 30},
      {true, false, 1, 30, 31},
      {false, true, 6, 31, 25},
      {false, false, 31, 31, 31},
      {true, false, 64, 31, 31},
  };
  for (const Case& c : cases) {
    // Both are set afresh for each case, since the cases would otherwise build on each other's
    // results.
    t.rubric->marks = 31;
    s->marks = 31;
    t.root.clearMark(c.giveRubric ? t.rubric : nullptr, c.giveSub ? s : nullptr, c.bits);
    EXPECT_EQ(t.rubric->marks, c.rubricAfter) << c.giveRubric << c.giveSub << c.bits;
    EXPECT_EQ(s->marks, c.subAfter) << c.giveRubric << c.giveSub << c.bits;
  }
}

TEST(RootLifecycle, CaseEngineKnowsItsRoot) {
  // Declared before the session, which refers to it, so that it is destroyed after the session.
  Repertory root;
  CaseSession session(root);
  EXPECT_EQ(session.engine().repertory, &root);
  EXPECT_EQ(root.chapters->owner, &root);
  EXPECT_EQ(root.progressBar, nullptr);
  EXPECT_EQ(root.remedyNames->count(), 0);
}

// Runs in a fresh temporary directory as the current directory.
class RemedyExport : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // Process id and test name keep tests that run at the same time apart; a directory left under
    // the same name is removed before use.
    dir_ = std::filesystem::temp_directory_path() /
           ("tarvo_model_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so the process does not stay in one that is gone.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void addNames(Repertory& root) {
    // Added out of order, in mixed case and in two alphabets, so that the export has to sort them
    // itself.
    for (const std::string& name : {std::string("Sulph."), cp1251::fromUtf8("белл."), std::string("acon."),
                                    std::string("Bell."), cp1251::fromUtf8("Аконит")})
      root.remedyNames->add(name);
    root.chapters->newChapter()->newRubric()->remedies->appendEntry(0, 1);
  }
  std::filesystem::path previous_, dir_;
};

// The list is a step of its own: a root that is merely destroyed writes
// nothing, whatever the marker.
TEST_F(RemedyExport, WrittenSortedWithCrLfOnlyWhenMakeLekExists) {
  // Case is ignored in sorting: by plain bytes "Bell." would precede "acon.". Cyrillic follows
  // Latin, and the last line ends in CR LF too.
  const std::string sorted = "acon.\r\nBell.\r\nSulph.\r\n" + cp1251::fromUtf8("Аконит\r\nбелл.\r\n");
  enum Marker { kNone, kFile, kDirectory };
  for (Marker marker : {kNone, kFile, kDirectory}) {
    // The marker may be a directory from the round before. The old list goes as well, or it would
    // pass for one written in this round.
    std::filesystem::remove_all("MakeLek");
    std::filesystem::remove("LekList.txt");
    if (marker == kFile) textfile::writeAtomically("MakeLek", "");
    if (marker == kDirectory) std::filesystem::create_directory("MakeLek");
    {
      Repertory root;
      addNames(root);
    }
    EXPECT_FALSE(textfile::exists("LekList.txt")) << marker;
    Repertory root;
    addNames(root);
    // The result tells whether a list was written. An empty file or a directory named MakeLek will
    // do, as only its presence counts.
    EXPECT_EQ(root.exportRemedyList(), marker != kNone);
    if (marker == kNone) {
      EXPECT_FALSE(textfile::exists("LekList.txt"));
    } else {
      ASSERT_TRUE(textfile::exists("LekList.txt")) << marker;
      EXPECT_EQ(textfile::readAll("LekList.txt"), sorted) << marker;
    }
  }
  // Counted after the directory round, so a temporary file left over from the writing would show
  // up as a third entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2)
      << "only MakeLek and LekList.txt";
}

// A list that cannot be written is an error the caller hears of, and what
// stands at its name stays.
TEST_F(RemedyExport, AnExportThatCannotBeWrittenThrowsAndLeavesWhatWasThere) {
  textfile::writeAtomically("MakeLek", "");
  // A directory at the list's name makes the write fail, and the entry inside it shows whether the
  // failed export removed or emptied it.
  std::filesystem::create_directory("LekList.txt");
  std::filesystem::create_directory("LekList.txt/keep");
  Repertory root;
  addNames(root);
  // Failure is thrown rather than returned, because false already means that there is no marker.
  EXPECT_THROW(root.exportRemedyList(), textfile::FileError);
  EXPECT_TRUE(std::filesystem::is_directory("LekList.txt/keep"));
}

}  // namespace
