// Filtered views, chapter groups with their location lists, the
// general-modality list and the queries over marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

// Every selector, and values that are none.
const ViewSelector kSelectors[] = {ViewSelector(0), kViewAll,       kViewMainSymptom,   ViewSelector(3),
                                   kViewConcomitant, kViewLocation, kViewModality,      kViewTruncated,
                                   kViewHeringsTripod, kViewKeynote, ViewSelector(256), ViewSelector(-1)};

// Which views an entry with these flags belongs to.
struct Membership {
  uint8_t flags;
  // Selector values in numeric form. Values missing from a row must not show the entry.
  std::vector<int> selectors;
};
// Read by bits, 8 and 16 put an entry into the views of the same number, while 4 keeps it out of
// 32, 64 and 128. Flags 27 (16 + 8 + 2 + 1) thus give 1, 2, 4, 8, 16 and 32, but not 64, which bit
// 16 rules out. The first row, flags 3, also stands for the holder rubric in the first test.
const Membership kMembership[] = {
    {3, {1, 2, 4, 32, 64, 128}},
    {7, {1, 2, 4}},
    {19, {1, 2, 4, 16, 32}},
    {11, {1, 2, 4, 8, 32, 64}},
    {27, {1, 2, 4, 8, 16, 32}},
    {0, {1, 32, 64, 128}},
    {1, {1, 32, 64, 128}},
    {31, {1, 2, 4, 8, 16}},
    {8, {1, 8, 32, 64}},
};

// The selectors 0, 3, 256 and -1 occur in no row, so the lists expected for them stay empty.
bool listed(const Membership& m, int selector) {
  for (int s : m.selectors)
    if (s == selector) return true;
  return false;
}

// Reads a view through its count and index calls and checks on the way that the index just past
// the end and -1 both give null. The chapter's views must have been built, or the result is empty.
std::vector<std::string> chapterView(const Chapter& c, ViewSelector selector) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < c.viewCount(selector); ++i) out.push_back(c.viewEntry(i, selector)->text.str());
  EXPECT_EQ(c.viewEntry(c.viewCount(selector), selector), nullptr);
  EXPECT_EQ(c.viewEntry(-1, selector), nullptr);
  return out;
}

// The same for the sub-rubrics of a rubric, whose views need no build call beforehand.
std::vector<std::string> rubricView(Rubric& r, ViewSelector selector) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < r.viewCount(selector); ++i) out.push_back(r.viewEntry(i, selector)->text.str());
  EXPECT_EQ(r.viewEntry(r.viewCount(selector), selector), nullptr);
  EXPECT_EQ(r.viewEntry(-1, selector), nullptr);
  return out;
}

// The rubric joins the chapter before its text and flags are set, so the chapter's views must be
// built after this call to show it.
Rubric* addRubric(Chapter* c, const std::string& text, uint8_t flags) {
  Rubric* r = c->newRubric();
  r->text = text;
  r->flags = flags;
  return r;
}

TEST(Views, FlagsChooseTheViewsInListOrder) {
  // Every membership row twice, so each view holds several entries whose
  // order can be checked.
  ChapterList list;
  Chapter* chapter = list.newChapter();
  // The holder gets sub-rubrics with the same texts and flags as the chapter's other rubrics, so
  // one table of expected lists serves for both kinds of view.
  Rubric* holder = addRubric(chapter, "holder", 3);
  // Runs parallel to kSelectors: expected[k] is the list for kSelectors[k].
  std::vector<std::vector<std::string>> expected(std::size(kSelectors));
  for (int round = 0; round < 2; ++round)
    for (const Membership& m : kMembership) {
      // The text tells the round and the flags, so the two copies of a row can be told apart. View
      // 16, for instance, must give 0/19, 0/27, 0/31, 1/19, 1/27, 1/31.
      const std::string text = std::to_string(round) + "/" + std::to_string(m.flags);
      addRubric(chapter, text, m.flags);
      SubRubric* s = holder->newSubRubric();
      s->text = text;
      s->flags = m.flags;
      for (std::size_t k = 0; k < std::size(kSelectors); ++k)
        if (listed(m, kSelectors[k])) expected[k].push_back(text);
    }
  chapter->buildViews();

  for (std::size_t k = 0; k < std::size(kSelectors); ++k) {
    const ViewSelector s = kSelectors[k];
    SCOPED_TRACE(s);
    EXPECT_EQ(rubricView(*holder, s), expected[k]);
    // The chapter's own views hold the holder rubric as well (flags 3).
    std::vector<std::string> chapterExpected = expected[k];
    // The holder was added first, so it leads each view that takes flags 3.
    if (listed(kMembership[0], s)) chapterExpected.insert(chapterExpected.begin(), "holder");
    EXPECT_EQ(chapterView(*chapter, s), chapterExpected);
  }
  // Views 2 and 4 hold the same entries, for chapters and rubrics alike.
  EXPECT_EQ(chapterView(*chapter, kViewConcomitant), chapterView(*chapter, kViewMainSymptom));
  EXPECT_EQ(rubricView(*holder, kViewConcomitant), rubricView(*holder, kViewMainSymptom));
}

TEST(Views, EmptyListsAndUnbuiltChapterViewsAreEmpty) {
  ChapterList list;
  Chapter* empty = list.newChapter();
  Rubric rubric;
  // The first pass asks before buildViews has run and the second after it ran on a chapter without
  // rubrics. Both must give zero counts and null entries, for the invalid selectors too.
  for (bool built : {false, true}) {
    if (built) empty->buildViews();
    for (ViewSelector s : kSelectors) {
      EXPECT_EQ(empty->viewCount(s), 0) << s;
      EXPECT_EQ(empty->viewEntry(0, s), nullptr) << s;
      EXPECT_EQ(empty->markedViewCount(s), 0) << s;
      EXPECT_EQ(empty->markedViewRubric(0, s), nullptr) << s;
      EXPECT_EQ(rubric.viewCount(s), 0) << s;
      EXPECT_EQ(rubric.viewEntry(0, s), nullptr) << s;
    }
  }
  // A chapter's views follow its rubrics only when rebuilt.
  Chapter* chapter = list.newChapter();
  addRubric(chapter, "a", 3);
  EXPECT_EQ(chapter->viewCount(kViewAll), 0);
  chapter->buildViews();
  EXPECT_EQ(chapter->viewCount(kViewAll), 1);
}

TEST(Views, RubricViewsFollowEveryChangeOfTheSubRubrics) {
  Rubric rubric;
  // Sets the flags after the sub-rubric has joined the rubric, so the views must reflect values
  // written later than the insertion.
  auto addSub = [&](const char* text, uint8_t flags) {
    SubRubric* s = rubric.newSubRubric();
    s->text = text;
    s->flags = flags;
  };
  addSub("a", 3);
  EXPECT_EQ(rubricView(rubric, kViewModality), std::vector<std::string>{});
  addSub("b", 19);
  EXPECT_EQ(rubricView(rubric, kViewModality), std::vector<std::string>{"b"});
  // This one gets its text and flags before it joins, the reverse of addSub. The test hands it
  // over and doesn't delete it.
  auto* loose = new SubRubric;
  loose->text = "c";
  loose->flags = 19;
  rubric.addSubRubric(loose);
  EXPECT_EQ(rubricView(rubric, kViewModality), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(rubricView(rubric, kViewTruncated), (std::vector<std::string>{"a", "b", "c"}));
  // Index 1 is "b", which leaves "a" and "c". The keynote view then gives "a" alone, since bit 16
  // in the flags of "c" keeps it out.
  rubric.removeSubRubric(1);
  EXPECT_EQ(rubricView(rubric, kViewModality), std::vector<std::string>{"c"});
  EXPECT_EQ(rubricView(rubric, kViewKeynote), std::vector<std::string>{"a"});
  rubric.clearRubric();
  EXPECT_EQ(rubric.viewCount(kViewTruncated), 0);
  // A cleared rubric can be filled again. Flags 7 include bit 4, so "d" is a main symptom but
  // stays out of the truncated view.
  addSub("d", 7);
  EXPECT_EQ(rubricView(rubric, kViewMainSymptom), std::vector<std::string>{"d"});
  EXPECT_EQ(rubric.viewCount(kViewTruncated), 0);
}

// Builds chapters from (continuation, rubrics) and then their views, in list order.
struct Layout {
  struct ChapterSpec {
    // 0 starts a new group, 1 continues the group of the chapter before it.
    uint8_t continuation;
    std::vector<std::pair<std::string, uint8_t>> rubrics;
    // Compared as cp1251 bytes when the general modalities are looked up, so Cyrillic names have
    // to be converted first.
    std::string name;
  };
  explicit Layout(const std::vector<ChapterSpec>& chapters) {
    for (const ChapterSpec& c : chapters) {
      Chapter* chapter = list.newChapter();
      chapter->continuation = c.continuation;
      chapter->name = c.name;
      for (const auto& [text, flags] : c.rubrics) addRubric(chapter, text, flags);
    }
    // Views are built once the whole list exists, because the location list of a group head also
    // takes in rubrics of the continuations that follow it.
    for (int32_t i = 0; i < list.chapterCount(); ++i) list.chapter(i)->buildViews();
    list.buildGeneralModalities();
  }
  Chapter& at(int32_t i) { return *list.chapter(i); }
  ChapterList list;
};

TEST(ChapterGroups, HeadsContinuationsAndTheSharedLocationList) {
  Layout l({
      {0, {{"A1", 11}, {"A2", 3}, {"A3", 27}}, "A"},
      {1, {{"B1", 11}}, "B"},
      {1, {{"C1", 3}, {"C2", 11}}, "C"},
      {0, {{"D1", 11}, {"D2", 19}}, "D"},
      {1, {{"E1", 3}}, "E"},
  });
  // B and C go back to A at index 0, and E goes back to D at index 3. A head gives its own index.
  const int32_t heads[] = {0, 0, 0, 3, 3};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(l.at(i).groupHeadIndex(), heads[i]) << i;

  // The answer is the following index if that chapter is a continuation, otherwise -1: after 2
  // comes a new head, after 4 the list ends, and 5, -1 and -2 lie outside it. The inner loop shows
  // that it doesn't matter which chapter of the list is asked.
  const std::pair<int32_t, int32_t> next[] = {{0, 1}, {1, 2}, {2, -1}, {3, 4}, {4, -1}, {5, -1}, {-1, -1}, {-2, -1}};
  for (auto [given, expected] : next)
    for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(l.at(c).nextContinuation(given), expected) << given;

  // The rubrics with bit 8 in their flags (11 or 27), in chapter order and then rubric order. A2
  // and C1 have flags 3 and are left out.
  const std::vector<std::string> abc = {"A1", "A3", "B1", "C2"};
  for (int32_t c : {0, 1, 2}) EXPECT_EQ(chapterView(l.at(c), kViewLocation), abc) << c;
  for (int32_t c : {3, 4}) EXPECT_EQ(chapterView(l.at(c), kViewLocation), std::vector<std::string>{"D1"}) << c;
  // The other views stay the chapter's own.
  EXPECT_EQ(chapterView(l.at(1), kViewAll), std::vector<std::string>{"B1"});

  // A chapter that belongs to no list has neither a group head nor a continuation.
  Chapter outside;
  EXPECT_EQ(outside.groupHeadIndex(), -1);
  EXPECT_EQ(outside.nextContinuation(0), -1);
}

TEST(ChapterGroups, GroupsWithoutLocationsAndAContinuationFirst) {
  Layout l({
      {1, {{"X1", 11}, {"X2", 3}}, "X"},
      {1, {{"Y1", 11}}, "Y"},
      {0, {{"H1", 3}, {"H2", 19}}, "H"},
      {1, {{"K1", 7}}, "K"},
  });
  // A continuation chapter at the front is its own group head, but being a
  // continuation it owns no location list: its group lists none.
  EXPECT_EQ(l.at(0).groupHeadIndex(), 0);
  EXPECT_EQ(l.at(1).groupHeadIndex(), 0);
  // X1 and Y1 both have location flags, so the zero comes from the missing list and not from a
  // lack of matching rubrics.
  for (int32_t c : {0, 1}) EXPECT_EQ(l.at(c).viewCount(kViewLocation), 0) << c;
  // A group without location rubrics reports none in every chapter.
  for (int32_t c : {2, 3}) {
    EXPECT_EQ(l.at(c).viewCount(kViewLocation), 0) << c;
    EXPECT_EQ(l.at(c).viewEntry(0, kViewLocation), nullptr) << c;
  }
}

TEST(ChapterGroups, ContinuationKeepsItsListWhenTheHeadIsRebuiltOrCleared) {
  Layout l({
      {0, {{"A1", 11}}, "A"},
      {1, {{"B1", 11}}, "B"},
  });
  Chapter& head = l.at(0);
  Chapter& cont = l.at(1);
  head.buildViews();  // a new array for the head
  // The continuation hasn't been rebuilt since the head got its new array, so it must reach the
  // current list rather than one it remembered. ASSERT guards the two entries dereferenced below.
  ASSERT_EQ(cont.viewCount(kViewLocation), 2);
  EXPECT_EQ(cont.viewEntry(0, kViewLocation)->text, "A1");
  EXPECT_EQ(cont.viewEntry(1, kViewLocation)->text, "B1");
  cont.buildViews();
  EXPECT_EQ(chapterView(cont, kViewLocation), (std::vector<std::string>{"A1", "B1"}));

  // The head's own rubrics are gone after clearing it; the continuation
  // only ever refers to its group's list, never frees it.
  head.clearRubrics();
  EXPECT_EQ(head.viewCount(kViewLocation), 0);
  // Just the count is checked here and no entry is read, because the rubric A1 went away with the
  // head's rubrics.
  EXPECT_EQ(cont.viewCount(kViewLocation), 2);
  cont.clearRubrics();
  EXPECT_EQ(cont.viewCount(kViewLocation), 0);
}

TEST(GeneralModalities, TheTwoChaptersAndTheirContinuations) {
  // The chapters are recognised by name. The improvement chapter's rubrics come first in the
  // result even when it stands later in the list, as in the first case.
  const std::string improve = cp1251::fromUtf8("УЛУЧШЕНИЯ И УХУДШЕНИЯ В ОБЩЕМ");
  const std::string general = cp1251::fromUtf8("МОДАЛЬНОСТИ В ОБЩЕМ");
  struct Case {
    const char* what;
    std::vector<Layout::ChapterSpec> chapters;
    std::vector<std::string> expected;
  } cases[] = {
      {"both, with continuations",
       {{0, {{"g1", 3}}, general},
        {1, {{"g2", 7}}, "cont of general"},
        {0, {{"x", 19}}, "other"},
        {0, {{"i1", 3}, {"i2", 11}}, improve},
        {1, {{"i3", 19}}, "cont of improve"},
        {1, {}, "empty cont"},
        {1, {{"i4", 0}}, "cont again"},
        {0, {{"y", 19}}, "last"}},
       {"i1", "i2", "i3", "i4", "g1", "g2"}},
      {"only the second", {{0, {{"x", 19}}, "other"}, {0, {{"g1", 3}}, general}}, {"g1"}},
      {"neither", {{0, {{"x", 19}}, "other"}, {0, {{"y", 16}}, general + " "}}, {}},
      {"no chapters", {}, {}},
  };
  // The cases also show that flags play no part (i4 has 0 and is listed, x has 19 and is not),
  // that an empty continuation doesn't end the run, and that a name with a trailing blank doesn't
  // match.
  for (const Case& c : cases) {
    Layout l(c.chapters);
    std::vector<std::string> got;
    for (int32_t i = 0; i < l.list.generalModalityCount; ++i) got.push_back(l.list.generalModalities[i]->text.str());
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(l.list.markedGeneralModalityCount(), 0) << c.what;
    EXPECT_EQ(l.list.markedGeneralModality(0), nullptr) << c.what;
    // The count would double, from 6 to 12 in the first case, if a rebuild added to the old list
    // instead of replacing it.
    l.list.buildGeneralModalities();  // rebuilding gives the same list
    EXPECT_EQ(l.list.generalModalityCount, static_cast<int32_t>(c.expected.size())) << c.what;
  }
}

TEST(MarkedQueries, RubricsCountByTheirOwnOrTheirSubRubricsMarks) {
  // The chapter carries the general-modality name so that the same four rubrics serve both the
  // view queries and the general list.
  Layout l({{0, {{"a", 19}, {"b", 19}, {"c", 3}, {"d", 19}}, cp1251::fromUtf8("МОДАЛЬНОСТИ В ОБЩЕМ")}});
  Chapter& chapter = l.at(0);
  Rubric* a = chapter.rubric(0);
  Rubric* b = chapter.rubric(1);
  Rubric* c = chapter.rubric(2);
  Rubric* d = chapter.rubric(3);
  // b is unmarked itself but has two sub-rubrics marked 16; one of them is
  // outside b's view 16, the query goes over the whole list.
  for (uint8_t flags : {3, 19, 19}) b->newSubRubric()->flags = flags;
  b->subRubric(0)->marks = 16;
  b->subRubric(2)->marks = 16 | 1;
  d->marks = 16 | 2;
  c->marks = 16;  // not in view 16
  a->marks = 2;

  // The index n counts marked rubrics only and is not a position in the view: in view 16, "b" is
  // number 0 although "a" stands before it.
  auto marked = [&](ViewSelector s) {
    std::vector<std::string> out;
    for (int32_t n = 0; n < chapter.markedViewCount(s); ++n) out.push_back(chapter.markedViewRubric(n, s)->text.str());
    EXPECT_EQ(chapter.markedViewRubric(chapter.markedViewCount(s), s), nullptr);
    EXPECT_EQ(chapter.markedViewRubric(-1, s), nullptr);
    return out;
  };
  EXPECT_EQ(marked(kViewModality), (std::vector<std::string>{"b", "d"}));
  // All four rubrics are in this view, but the marks must contain bit 2, which "a" and "d" have.
  // In the next line "b" qualifies through bit 1 on its last sub-rubric.
  EXPECT_EQ(marked(kViewMainSymptom), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(marked(kViewAll), std::vector<std::string>{"b"});
  EXPECT_EQ(marked(kViewLocation), std::vector<std::string>{});

  EXPECT_EQ(b->markedSubRubricCount(16), 2);
  EXPECT_EQ(b->markedSubRubric(0, 16), b->subRubric(0));
  EXPECT_EQ(b->markedSubRubric(1, 16), b->subRubric(2));
  EXPECT_EQ(b->markedSubRubric(2, 16), nullptr);
  EXPECT_EQ(b->markedSubRubric(-1, 16), nullptr);
  // A sub-rubric counts once if it shares at least one bit with the mask. The last one carries
  // both 1 and 16, yet the total is 2 and not 3.
  EXPECT_EQ(b->markedSubRubricCount(1 | 16), 2);
  EXPECT_EQ(b->markedSubRubricCount(1), 1);

  // General modalities: bit 16 on the rubric or on a sub-rubric.
  ASSERT_EQ(l.list.generalModalityCount, 4);
  // "a" is marked with 2 and doesn't count. "c" does, although it is outside view 16, because this
  // query goes over the general list without a view.
  EXPECT_EQ(l.list.markedGeneralModalityCount(), 3);
  const Rubric* expected[] = {b, c, d};
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(l.list.markedGeneralModality(n), expected[n]) << n;
  // 3 is just past the marked ones though the general list has a fourth rubric, and 4 is just past
  // the list itself.
  for (int32_t n : {3, 4, 5, -1}) EXPECT_EQ(l.list.markedGeneralModality(n), nullptr) << n;

  // Nothing is cached: the answers follow the marks.
  b->subRubric(0)->marks = 0;
  b->subRubric(2)->marks = 0;
  d->marks = 0;
  // "c" still has mark 16, but it isn't in view 16, so the view query is empty while the general
  // list still reports it.
  EXPECT_EQ(marked(kViewModality), std::vector<std::string>{});
  EXPECT_EQ(l.list.markedGeneralModalityCount(), 1);
  EXPECT_EQ(l.list.markedGeneralModality(0), c);
}

}  // namespace
