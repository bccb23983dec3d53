/*
 * Checks how loadCase and saveCase carry a case between an engine and a file made of a record
 * count, fixed-size records and, when some line is not plain, a block of weights and flags. Tests
 * build the bytes by hand, load them into a small repertory and compare the lines and the returned
 * message, which is empty on success. Masks on rubrics and sub-rubrics are checked against the
 * engine's lines, since the two must agree. The save tests compare written bytes exactly, read
 * them back into another model, or provoke a failure and look at the disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "fixture.h"
#include "model/repertory.h"
#include "model/recordstream.h"
#include "text/cp1251.h"

namespace {

using fixture::caseRecord;
using fixture::int32Bytes;
using Lines = std::vector<std::string>;

// The weight block after `records` records: the tag, version, count and
// (weight, flags) pairs.
std::string extraBlock(int32_t version, int32_t records, std::initializer_list<std::pair<int, int>> pairs) {
  // Version and count go in as given, even where they disagree with the pairs, so a test can build
  // a block that promises more than it holds.
  std::string s = "TRVX" + int32Bytes(version) + int32Bytes(records);
  for (auto [weight, flags] : pairs) {
    s += static_cast<char>(weight);
    s += static_cast<char>(flags);
  }
  return s;
}

const std::string kBadFile = cp1251::fromUtf8("Ошибка в файле");
const std::string kBadName = cp1251::fromUtf8("Неправильное имя файла");

// Ch0: r0 (sub-rubrics s0, s1), r1; Ch1: r2.
struct CaseModel : fixture::Model {
  // Records name chapters, rubrics and sub-rubrics by position, so the order of these members
  // fixes what the test files mean: chapter 1, rubric 0 is r2. Adding one in the middle would
  // shift the records after it.
  Chapter* ch0 = chapter("Ch0");
  Rubric* r0 = rubric(ch0, "r0", {{"A", 1}});
  SubRubric* s0 = sub(r0, "s0", {{"B", 2}});
  SubRubric* s1 = sub(r0, "s1", {{"C", 3}});
  Rubric* r1 = rubric(ch0, "r1", {{"D", 4}});
  Chapter* ch1 = chapter("Ch1");
  Rubric* r2 = rubric(ch1, "r2", {{"A", 2}});

  // "title@mark" of every line, then "*w" for a weight other than 1, "!"
  // for an eliminative line and "~" for a switched-off one.
  Lines lines() {
    Lines out;
    for (int32_t i = 0; i < engine().lineCount(); ++i) {
      const CaseLine* l = engine().line(i);
      out.push_back(l->title + "@" + std::to_string(l->mark) + (l->weight != 1 ? "*" + std::to_string(l->weight) : "") +
                    (l->eliminative ? "!" : "") + (l->switchedOff ? "~" : ""));
    }
    return out;
  }

  // Every set bit of a mask has exactly one line, and every line its bit.
  void expectMarksMatchLines() {
    auto check = [&](Rubric* r, SubRubric* s, int32_t marks) {
      // Runs over all 32 bits, not only the window bits 1 to 16, so a stray bit in a mask is
      // caught; shifting out the sign bit leaves 0 and ends the loop.
      for (int32_t bit = 1; bit; bit <<= 1) {
        int found = 0;
        for (int32_t i = 0; i < engine().lineCount(); ++i) {
          const CaseLine* l = engine().line(i);
          // A sub-rubric's line carries a null rubric, so comparing both pointers keeps a rubric's
          // count free of its sub-rubrics' lines. Counting instead of stopping at the first match
          // also exposes a duplicate line.
          found += l->lineRubric == r && l->lineSubRubric == s && l->mark == bit;
        }
        EXPECT_EQ(found, (marks & bit) ? 1 : 0) << "bit " << bit;
      }
    };
    for (Rubric* r : {r0, r1, r2}) check(r, nullptr, r->marks);
    for (SubRubric* s : {s0, s1}) check(nullptr, s, s->marks);
  }
};

TEST(CaseFileRead, DamagedAndUnusualFiles) {
  // Two good records: Ch0 r0 and Ch0 r1, both under the main window's bit.
  const std::string kTwo = int32Bytes(2) + caseRecord(1, 0, 0, 0, 1) + caseRecord(1, 0, 1, 0, 1);
  // The lines are compared for failed loads too: a bad record stops the reading but keeps the
  // lines added before it, as when Ch0 r1 stays after a second record that names chapter 2.
  struct Case {
    const char* what;
    // A record takes 17 bytes, so 252645136 of them need 2^32 + 16 bytes. With the 4-byte count, a
    // 32-bit sum would come to 20 and the 38-byte file would pass as long enough; the size has to
    // be worked out in a wider type.
    std::string bytes;
    bool ok;
    Lines lines;
  };
  // A file too short for its count, or with a damaged weight block, gives no lines even if its
  // first records are good: both are checked before a line is added. A count of 0 or less means no
  // records. The block must hold as many pairs as there are records, and pairs go by record, not
  // by line: when the second of three records is a repeat, the third pair (3, 2) still reaches Ch0
  // r1 as weight 3, switched off.
  const Case cases[] = {
      {"count 0", int32Bytes(0), true, {}},
      {"negative count", int32Bytes(-5) + caseRecord(1, 0, 0, 0, 1), true, {}},
      {"empty file", "", false, {}},
      {"shorter than a count", std::string("\x01\x00\x00", 3), false, {}},
      {"count 2 with one record", int32Bytes(2) + caseRecord(1, 0, 0, 0, 1), false, {}},
      {"record cut short", int32Bytes(1) + caseRecord(1, 0, 0, 0, 1).substr(0, 16), false, {}},
      {"second record names no chapter", int32Bytes(2) + caseRecord(1, 0, 1, 0, 1) + caseRecord(1, 2, 0, 0, 1),
       false, {"Ch0 r1@1"}},
      {"negative chapter", int32Bytes(1) + caseRecord(1, -1, 0, 0, 1), false, {}},
      {"second record names no rubric", int32Bytes(2) + caseRecord(1, 0, 0, 0, 2) + caseRecord(1, 1, 1, 0, 1),
       false, {"Ch0 r0@2"}},
      {"mark 0 in the second record", int32Bytes(2) + caseRecord(1, 1, 0, 0, 1) + caseRecord(1, 0, 0, 0, 0), false,
       {"Ch1 r2@1"}},
      {"mark 3", int32Bytes(1) + caseRecord(1, 0, 0, 0, 3), false, {}},
      {"mark 32", int32Bytes(1) + caseRecord(1, 0, 0, 0, 32), false, {}},
      {"negative mark", int32Bytes(1) + caseRecord(0, 0, 0, 0, -1), false, {}},
      {"trailing bytes", int32Bytes(1) + caseRecord(1, 0, 1, 0, 16) + "xyz", true, {"Ch0 r1@16"}},
      {"repeated symptom", int32Bytes(3) + caseRecord(1, 0, 0, 0, 1) + caseRecord(1, 0, 0, 0, 1) +
       caseRecord(1, 0, 0, 0, 8), true, {"Ch0 r0@1", "Ch0 r0@8"}},
      {"sub-rubric, and kind 0 with no such sub-rubric", int32Bytes(2) + caseRecord(0, 0, 0, 1, 4) +
       caseRecord(0, 0, 0, 7, 4), true, {"Ch0 r0 s1@4", "Ch0 r0@4"}},
      {"kind 0 on a rubric without sub-rubrics", int32Bytes(1) + caseRecord(0, 1, 0, 0, 2), true, {"Ch1 r2@2"}},
      {"nonzero kind ignores the sub-rubric field", int32Bytes(1) + caseRecord(2, 0, 0, 1, 1), true, {"Ch0 r0@1"}},
      {"huge count", int32Bytes(INT_MAX) + caseRecord(1, 0, 0, 0, 1), false, {}},
      // 4 + 17 * count wraps to 20 in 32 bits; the file has two records.
      {"count whose size wraps", int32Bytes(252645136) + caseRecord(1, 0, 0, 0, 1) + caseRecord(1, 0, 1, 0, 1),
       false, {}},
      // The weight block.
      {"weights and states", kTwo + extraBlock(1, 2, {{3, 0}, {1, 3}}), true, {"Ch0 r0@1*3", "Ch0 r1@1!~"}},
      {"block of plain lines", kTwo + extraBlock(1, 2, {{1, 0}, {1, 0}}), true, {"Ch0 r0@1", "Ch0 r1@1"}},
      {"bytes after the block", kTwo + extraBlock(1, 2, {{4, 2}, {2, 1}}) + "more", true, {"Ch0 r0@1*4~", "Ch0 r1@1*2!"}},
      {"trailing bytes that only begin the tag", kTwo + "TRV", true, {"Ch0 r0@1", "Ch0 r1@1"}},
      {"tag in other case", kTwo + "trvx" + int32Bytes(1), true, {"Ch0 r0@1", "Ch0 r1@1"}},
      {"a skipped record skips its pair",
       int32Bytes(3) + caseRecord(1, 0, 0, 0, 1) + caseRecord(1, 0, 0, 0, 1) + caseRecord(1, 0, 1, 0, 1) +
           extraBlock(1, 3, {{2, 0}, {4, 1}, {3, 2}}),
       true, {"Ch0 r0@1*2", "Ch0 r1@1*3~"}},
      {"negative count with an empty block", int32Bytes(-1) + extraBlock(1, 0, {}), true, {}},
      {"tag alone", kTwo + "TRVX", false, {}},
      {"no count after the version", kTwo + "TRVX" + int32Bytes(1) + "\x02", false, {}},
      {"version 2", kTwo + extraBlock(2, 2, {{1, 0}, {1, 0}}), false, {}},
      {"version 0", kTwo + extraBlock(0, 2, {{1, 0}, {1, 0}}), false, {}},
      {"fewer pairs promised", kTwo + extraBlock(1, 1, {{1, 0}}), false, {}},
      {"more pairs promised", kTwo + extraBlock(1, 3, {{1, 0}, {1, 0}, {1, 0}}), false, {}},
      {"pairs cut short", kTwo + extraBlock(1, 2, {{2, 0}}) + "\x02", false, {}},
      {"weight 0", kTwo + extraBlock(1, 2, {{1, 0}, {0, 0}}), false, {}},
      {"weight 5", kTwo + extraBlock(1, 2, {{5, 0}, {1, 0}}), false, {}},
      {"unknown flag", kTwo + extraBlock(1, 2, {{1, 4}, {1, 0}}), false, {}},
      {"flag of the top bit", kTwo + extraBlock(1, 2, {{1, 0}, {1, 0x80}}), false, {}},
  };
  fixture::TempDir dir;
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    // Each case needs its own model, because loadCase adds to the case it is given and earlier
    // lines would stay.
    CaseModel m;
    const std::string path = dir.file("case.trv");
    fixture::writeBytes(path, x.bytes);
    EXPECT_EQ(loadCase(&m.engine(), path, &m.root), x.ok ? "" : kBadFile);
    EXPECT_EQ(m.lines(), x.lines);
    m.expectMarksMatchLines();
    // The lines read, a failed file's too, are counted: every rubric here
    // has remedies.
    EXPECT_EQ(m.engine().caseRemedyCount() > 0, !x.lines.empty());
  }
}

TEST(CaseFileRead, UnreadableFilesAndNames) {
  fixture::TempDir dir;
  CaseModel m;
  // An empty name gets its own message, while a missing file and a directory share the one for a
  // bad file.
  EXPECT_EQ(loadCase(&m.engine(), "", &m.root), kBadName);
  EXPECT_EQ(loadCase(&m.engine(), dir.file("missing.trv"), &m.root), kBadFile);
  EXPECT_EQ(loadCase(&m.engine(), dir.path().string(), &m.root), kBadFile);  // a directory
  EXPECT_EQ(m.engine().lineCount(), 0);

  // A root without its chapter list fails at the first record.
  fixture::writeBytes(dir.file("one.trv"), int32Bytes(1) + caseRecord(1, 0, 0, 0, 1));
  auto chapters = std::move(m.root.chapters);
  EXPECT_EQ(loadCase(&m.engine(), dir.file("one.trv"), &m.root), kBadFile);
  m.root.chapters = std::move(chapters);
  EXPECT_EQ(m.engine().lineCount(), 0);
}

TEST(CaseFileRead, AddsToTheCaseSkippingSymptomsAlreadyMarked) {
  fixture::TempDir dir;
  CaseModel m;
  // This mark collides with the file's first record, which is skipped without an error. The second
  // record has the same rubric and bit but names sub-rubric s0, a symptom of its own, so it is
  // added.
  m.mark(m.r0, 1);
  fixture::writeBytes(dir.file("c.trv"), int32Bytes(2) + caseRecord(1, 0, 0, 0, 1) + caseRecord(0, 0, 0, 0, 1));
  // Set beforehand to show that loadCase clears this shared flag itself and reads the file
  // correctly however the flag was left.
  headerWordExpected = true;  // left so by a database load
  EXPECT_EQ(loadCase(&m.engine(), dir.file("c.trv"), &m.root), "");
  EXPECT_FALSE(headerWordExpected);
  EXPECT_EQ(m.lines(), (Lines{"Ch0 r0@1", "Ch0 r0 s0@1"}));
  EXPECT_EQ(m.s0->marks, 1);
  m.expectMarksMatchLines();

  // A sub-rubric line read from a file unmarks like one marked by hand.
  m.engine().deleteLineOf(nullptr, m.s0, 1);
  EXPECT_EQ(m.lines(), (Lines{"Ch0 r0@1"}));
  EXPECT_EQ(m.s0->marks, 0);
}

TEST(CaseFileWrite, RoundTripKeepsLinesOrderMarksAndMasks) {
  fixture::TempDir dir;
  CaseModel a;
  // Rubrics and sub-rubrics are marked out of tree order, and r0 in two windows, so a writer that
  // walked the tree instead of the lines would give other bytes.
  a.mark(a.r0, 1);
  a.mark(a.s1, 2);
  a.mark(a.r0, 8);
  a.mark(a.r2, 16);
  a.mark(a.s0, 1);
  const std::string path = dir.file("round.trv");
  // One record per line, in line order: s1 marked with bit 2 becomes kind 0, chapter 0, rubric 0,
  // sub-rubric 1, mark 2.
  const std::string plain = int32Bytes(5) + caseRecord(1, 0, 0, 0, 1) + caseRecord(0, 0, 0, 1, 2) +
                            caseRecord(1, 0, 0, 0, 8) + caseRecord(1, 1, 0, 0, 16) + caseRecord(0, 0, 0, 0, 1);
  ASSERT_EQ(saveCase(&a.engine(), path, &a.root), "");
  EXPECT_EQ(fixture::readBytes(path), plain);

  CaseModel b;
  ASSERT_EQ(loadCase(&b.engine(), path, &b.root), "");
  EXPECT_EQ(b.lines(), (Lines{"Ch0 r0@1", "Ch0 r0 s1@2", "Ch0 r0@8", "Ch1 r2@16", "Ch0 r0 s0@1"}));
  EXPECT_EQ((std::vector<int32_t>{b.r0->marks, b.r1->marks, b.r2->marks, b.s0->marks, b.s1->marks}),
            (std::vector<int32_t>{a.r0->marks, a.r1->marks, a.r2->marks, a.s0->marks, a.s1->marks}));
  b.expectMarksMatchLines();

  // Weights, an eliminative and a switched-off line add the block; they
  // come back as they were.
  a.engine().setWeight(0, 4);
  a.engine().setEliminative(1, true);
  a.engine().switchLine(2);
  a.engine().setWeight(4, 2);
  a.engine().setEliminative(4, true);
  ASSERT_EQ(saveCase(&a.engine(), path, &a.root), "");
  EXPECT_EQ(fixture::readBytes(path), plain + extraBlock(1, 5, {{4, 0}, {1, 1}, {1, 2}, {1, 0}, {2, 1}}));
  CaseModel c;
  ASSERT_EQ(loadCase(&c.engine(), path, &c.root), "");
  EXPECT_EQ(c.lines(), (Lines{"Ch0 r0@1*4", "Ch0 r0 s1@2!", "Ch0 r0@8~", "Ch1 r2@16", "Ch0 r0 s0@1*2!"}));
  c.expectMarksMatchLines();

  // Back to plain lines: written exactly as before, without the block.
  a.engine().setWeight(0, 1);
  a.engine().setEliminative(1, false);
  a.engine().switchLine(2);
  a.engine().setWeight(4, 1);
  a.engine().setEliminative(4, false);
  ASSERT_EQ(saveCase(&a.engine(), path, &a.root), "");
  EXPECT_EQ(fixture::readBytes(path), plain);

  // An empty case saves as a count of 0 and opens as empty.
  CaseModel empty;
  ASSERT_EQ(saveCase(&empty.engine(), path, &empty.root), "");
  EXPECT_EQ(fixture::readBytes(path), int32Bytes(0));
  EXPECT_EQ(saveCase(&empty.engine(), "", &empty.root), kBadName);
}

TEST(CaseFileWrite, FailedSaveLeavesWhatWasThere) {
  fixture::TempDir dir;
  CaseModel m;
  m.mark(m.r1, 1);

  // A directory in the way: the rename fails, the directory keeps its file
  // and no temporary file is left behind.
  const std::string target = dir.file("taken.trv");
  std::filesystem::create_directory(target);
  fixture::writeBytes(target + "/inside", "old");
  const std::string message = saveCase(&m.engine(), target, &m.root);
  EXPECT_NE(message, "");
  EXPECT_NE(message.find(target), std::string::npos) << message;
  EXPECT_EQ(fixture::readBytes(target + "/inside"), "old");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != target;
  EXPECT_EQ(entries, 0);

  // A directory that cannot be written (not for a superuser).
  if (::geteuid() != 0) {
    const std::string sub = dir.file("locked");
    std::filesystem::create_directory(sub);
    fixture::writeBytes(sub + "/old.trv", "old bytes");
    ::chmod(sub.c_str(), 0555);
    // Mode 0555 forbids creating files in the directory but leaves the permissions of old.trv
    // alone. The expected failure thus shows that a save must create a file beside the target and
    // does not fall back to overwriting it in place.
    EXPECT_NE(saveCase(&m.engine(), sub + "/old.trv", &m.root), "");
    ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(fixture::readBytes(sub + "/old.trv"), "old bytes");
  }
}

}  // namespace
