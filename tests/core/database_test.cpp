/*
 * Tests the binary repertory database, from single records up to the command-line tool. A save
 * walks the model twice over one RecordStream: a counting pass adds up the size, commit() sizes
 * the buffer and a writing pass fills it. A load rebuilds the model and its derived view lists.
 * Some tests send a small sample model through a file or stream and compare it field by field;
 * others feed hand-made bytes with one damaged field and expect an error and an empty model. The
 * header-word setting is a global shared between tests, and a few tests fork children or change
 * process limits.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "model/repertory.h"
#include "model/recordstream.h"
#include "model/progress.h"
#include "model/textimport.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace fs = std::filesystem;

namespace {

// Model texts and source files hold CP1251 while the literals here are UTF-8, so Russian text
// passes through this before it is stored or compared.
std::string cp(const char* utf8) { return cp1251::fromUtf8(utf8); }

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison and not as an exception.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The bytes are flushed when the stream is destroyed on return,
// so the file can be read straight afterwards.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

using fixture::CliRun;
using fixture::TempDir;

// Little-endian record bytes written by hand.
struct Bytes {
  std::string s;
  // Shifts the unsigned form of the value, lowest byte first, so that negative numbers work too:
  // -2 gives FE FF FF FF.
  Bytes& i32(int32_t v) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    return *this;
  }
  Bytes& u8(int v) {
    s += static_cast<char>(v);
    return *this;
  }
  Bytes& raw(const std::string& t) {
    s += t;
    return *this;
  }
  // A string record is its length in bytes as a 32-bit number, then the bytes without a
  // terminator.
  Bytes& str(const std::string& t) { return i32(static_cast<int32_t>(t.size())).raw(t); }
};

// Both passes of a writer over one stream; the counted size must equal what
// the writing pass produced.
std::string encode(const std::function<void(RecordStream*)>& walk) {
  RecordStream f;
  f.countedSize = 0;
  f.counting = 1;
  walk(&f);
  // Ends the counting pass: the buffer gets the counted size and the position goes back to 0,
  // ready for the same walk to write.
  f.commit();
  const int32_t counted = f.countedSize;
  f.counting = 0;
  walk(&f);
  EXPECT_EQ(static_cast<int64_t>(f.bufferBytes().size()), counted);
  // The buffer has its full size from commit() on, so a walk that writes fewer bytes than it
  // counted shows only in the position.
  EXPECT_EQ(f.position(), counted);
  return std::string(f.bufferBytes());
}

// The remedy of an entry is an index into the model's name table, so the names have to be added in
// the order that the indices assume.
void addEntries(RemedyList* list, std::initializer_list<RemedyEntry> entries, const std::string& source) {
  for (const auto& e : entries) list->appendEntry(e.remedy, e.grade);
  list->setSourceText(source);
}

// A small repertory that touches every record: a head chapter with a
// continuation, a location rubric, a cross-reference rubric and sub-rubric,
// a list with entries but no source text, and a duplicate remedy name.
void buildSample(Repertory& root) {
  // The entries below refer to this order by the indices 0 to 3. "Bell." and "bell." differ only
  // in case and remain two names.
  for (const char* name : {"Acon.", "Bell.", "Sulph.", "bell."}) root.remedyNames->add(name);
  Chapter* head = root.chapters->newChapter();
  head->name = cp("ГОЛОВА");
  Rubric* r0 = head->newRubric();
  r0->text = cp("БОЛЬ <i>утром</i>");
  // The flags in this sample are 3, alone or with a view bit: 11 is 3 + 8 and puts an item in the
  // location list, 19 is 3 + 16 and puts it in the modality list. The loader refuses flags that
  // lack bit 1 or bit 2.
  r0->flags = 3;
  addEntries(r0->remedies.get(), {{0, 3}, {1, 1}}, "<B>Acon., bell.");
  SubRubric* s0 = r0->newSubRubric();
  s0->text = "<I>morning";
  s0->flags = 19;
  addEntries(s0->remedies.get(), {{3, 2}}, "<I>bell.");
  SubRubric* s1 = r0->newSubRubric();
  s1->text = cp("<I>side (см. Back)");
  s1->flags = 11;
  // A cross-reference item has no remedies of its own; the loader refuses a sub-rubric that has
  // both.
  s1->reference = 1;
  Rubric* r1 = head->newRubric();
  r1->text = "PAIN, Forehead";
  r1->flags = 11;
  addEntries(r1->remedies.get(), {{2, 4}}, "SULPH.");
  Rubric* r2 = head->newRubric();
  r2->text = cp("BOLDNESS (см. Courageous)");
  r2->flags = 3;
  r2->reference = 1;
  Chapter* cont = root.chapters->newChapter();
  cont->name = cp("ЗРЕНИЕ");
  // A continuation shares the location list of its head chapter, so "DIM" below appears in the
  // lists of both chapters.
  cont->continuation = 1;
  Rubric* dim = cont->newRubric();
  dim->text = "DIM";
  dim->flags = 11;
  addEntries(dim->remedies.get(), {{0, 1}}, "");
  Chapter* mod = root.chapters->newChapter();
  mod->name = cp("МОДАЛЬНОСТИ В ОБЩЕМ");
  Rubric* cold = mod->newRubric();
  cold->text = "COLD agg.";
  cold->flags = 19;
  addEntries(cold->remedies.get(), {{2, 1}}, "sulph.");
  // Marks are not part of the file. They are set here so that a save and load that carried them
  // over would show: the loaded model must have 0 in both places.
  r0->marks = 1;
  s0->marks = 16;
}

void expectSameList(const RemedyList& a, const RemedyList& b) {
  // A failed ASSERT leaves only this helper: the entries are then not indexed, and the caller goes
  // on with the next item.
  ASSERT_EQ(a.entryCount(), b.entryCount());
  for (int32_t i = 0; i < a.entryCount(); ++i) EXPECT_EQ(a.entry(i), b.entry(i)) << i;
  EXPECT_EQ(a.sourceText(), b.sourceText());
}

// Everything the file stores; marks of the loaded model must be 0.
void expectSameRepertory(const Repertory& saved, const Repertory& loaded) {
  // Counts are asserted before each loop because the indices of the saved model are used on the
  // loaded one as well.
  ASSERT_EQ(saved.remedyNames->count(), loaded.remedyNames->count());
  for (int32_t i = 0; i < saved.remedyNames->count(); ++i) EXPECT_EQ(saved.remedyNames->at(i), loaded.remedyNames->at(i));
  ASSERT_EQ(saved.chapters->chapterCount(), loaded.chapters->chapterCount());
  for (int32_t c = 0; c < saved.chapters->chapterCount(); ++c) {
    const Chapter* a = saved.chapters->chapter(c);
    const Chapter* b = loaded.chapters->chapter(c);
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->continuation, b->continuation);
    ASSERT_EQ(a->rubricCount(), b->rubricCount());
    for (int32_t r = 0; r < a->rubricCount(); ++r) {
      const Rubric* ra = a->rubric(r);
      const Rubric* rb = b->rubric(r);
      EXPECT_EQ(ra->text, rb->text);
      EXPECT_EQ(ra->flags, rb->flags);
      EXPECT_EQ(ra->reference, rb->reference);
      EXPECT_EQ(rb->marks, 0);
      // The owner must be the very chapter through which the rubric was reached, so pointers are
      // compared and not contents.
      EXPECT_EQ(rb->owner, b);
      expectSameList(*ra->remedies, *rb->remedies);
      ASSERT_EQ(ra->subRubricCount(), rb->subRubricCount());
      for (int32_t s = 0; s < ra->subRubricCount(); ++s) {
        const SubRubric* sa = ra->subRubric(s);
        const SubRubric* sb = rb->subRubric(s);
        EXPECT_EQ(sa->text, sb->text);
        EXPECT_EQ(sa->flags, sb->flags);
        EXPECT_EQ(sa->reference, sb->reference);
        EXPECT_EQ(sb->marks, 0);
        EXPECT_EQ(sb->owner, rb);
        expectSameList(*sa->remedies, *sb->remedies);
      }
    }
  }
}

// Looks at the derived list of general modalities too, since its pointers must not outlast the
// rubrics they lead to.
bool isEmptyModel(const Repertory& root) {
  return root.chapters->chapterCount() == 0 && root.remedyNames->count() == 0 && root.chapters->generalModalityCount == 0;
}

// Notes the calls as text in the order they come, so that one comparison checks the maximum, the
// positions and their sequence.
struct RecordingBar : ProgressBar {
  std::vector<std::string> calls;
  void setMaximum(int m) override { calls.push_back("max " + std::to_string(m)); }
  void setPosition(int p) override { calls.push_back("pos " + std::to_string(p)); }
};

// ---- record stream ----

TEST(RecordStream, RecordEncodingsAreLittleEndianAndCountedExactly) {
  struct Case {
    const char* what;
    std::function<void(RecordStream*)> write;
    std::string bytes;
  };
  // Each case runs through encode(), so its counted size is checked along with its bytes. The
  // second case pins the byte order: 0x01020304 is stored as 04 03 02 01.
  const Case cases[] = {
      {"int", [](RecordStream* f) { f->writeInt(-2); }, Bytes().i32(-2).s},
      {"int order", [](RecordStream* f) { f->writeInt(0x01020304); }, std::string("\x04\x03\x02\x01", 4)},
      {"byte", [](RecordStream* f) { f->writeByte(0xFE); }, "\xFE"},
      {"string", [](RecordStream* f) { f->writeString("abc"); }, Bytes().str("abc").s},
      {"empty string", [](RecordStream* f) { f->writeString(""); }, Bytes().i32(0).s},
      {"block", [](RecordStream* f) { f->writeBlock("abcde", 5); }, Bytes().str("abcde").s},
      {"absent block", [](RecordStream* f) { f->writeBlock(nullptr, 0); }, Bytes().i32(0).s},
      // A length without its bytes would be read as a block over the next records.
      {"absent block with a length", [](RecordStream* f) { f->writeBlock(nullptr, 5); }, Bytes().i32(0).s},
      {"block of length 0", [](RecordStream* f) { f->writeBlock("abc", 0); }, Bytes().i32(0).s},
      {"ints and bytes", [](RecordStream* f) {
         // Arrays go out without a length in front, so a reader has to know the count from
         // elsewhere.
         const int32_t v[] = {1, -1};
         const uint8_t g[] = {3, 4};
         f->writeInts(v, 2);
         f->writeBytes(g, 2);
       }, Bytes().i32(1).i32(-1).u8(3).u8(4).s},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.write), c.bytes) << c.what;
}

TEST(RecordStream, ReadsRecordsAndNeverPastTheEnd) {
  RecordStream f;
  // A length of zero or less stands for an empty string or an absent block and takes up just its
  // four bytes. The reads below therefore stay in step with the records and finish exactly at the
  // end of the data.
  f.setBufferBytes(Bytes().i32(-7).u8(9).i32(-3).i32(0).str("xy").i32(-1).i32(0).str("abc").s);
  EXPECT_EQ(f.readInt(), -7);
  EXPECT_EQ(f.readByte(), 9);
  EXPECT_EQ(f.readString(), "");  // length -3: only the length is consumed
  EXPECT_EQ(f.readString(), "");
  EXPECT_EQ(f.readString(), "xy");
  for (int k = 0; k < 2; ++k) {  // lengths -1 and 0: no data
    auto [data, length] = f.readBlock();
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
  }
  auto [data, length] = f.readBlock();
  ASSERT_EQ(length, 3);
  // Compared as a C string, which needs a zero byte after the data; the length of 3 does not
  // include it.
  EXPECT_STREQ(data.get(), "abc");
  EXPECT_EQ(f.bytesLeft(), 0);

  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(RecordStream&)> read;
  };
  // Each read asks for more than the data holds or gives a senseless count. INT_MAX times 4 is
  // 8589934588, which would wrap to -4 in 32 bits and seem to fit, so the size may not be worked
  // out in that width.
  const Case damaged[] = {
      {"int of 3 bytes", "abc", [](RecordStream& s) { s.readInt(); }},
      {"byte at the end", "", [](RecordStream& s) { s.readByte(); }},
      {"string longer than the data", Bytes().i32(4).raw("abc").s, [](RecordStream& s) { s.readString(); }},
      {"huge string", Bytes().i32(INT_MAX).raw("abc").s, [](RecordStream& s) { s.readString(); }},
      {"block longer than the data", Bytes().i32(4).raw("abc").s, [](RecordStream& s) { s.readBlock(); }},
      {"ints past the end", Bytes().i32(1).s, [](RecordStream& s) { int32_t v[2]; s.readInts(v, 2); }},
      {"bytes past the end", "a", [](RecordStream& s) { uint8_t v[2]; s.readBytes(v, 2); }},
      {"negative count", "abcd", [](RecordStream& s) { s.requireBytes(-1, 1); }},
      {"oversized count", "abcd", [](RecordStream& s) { s.requireBytes(INT_MAX, 4); }},
  };
  for (const auto& c : damaged) {
    RecordStream s;
    s.setBufferBytes(c.bytes);
    EXPECT_THROW(c.read(s), StreamError) << c.what;
  }
  RecordStream s;
  s.setBufferBytes("abcd");
  // Two items of two bytes use up exactly the four bytes there are, which is still enough; a count
  // of zero needs nothing, whatever the item size.
  EXPECT_NO_THROW(s.requireBytes(2, 2));
  EXPECT_NO_THROW(s.requireBytes(0, 100));
}

TEST(RecordStream, LoadFileSkipsTheHeaderWordOnlyWhenExpected) {
  TempDir dir;
  writeFile(dir / "f", Bytes().i32(7).i32(8).s);
  // The setting is a global that outlives this test, so its value is put back after the loop.
  const bool saved = headerWordExpected;
  for (bool expected : {true, false}) {
    headerWordExpected = expected;
    RecordStream f;
    f.fileName = dir / "f";
    ASSERT_TRUE(f.loadFile());
    // When the header word is expected, 7 is passed over and the first read gives 8; otherwise 7
    // is ordinary data.
    EXPECT_EQ(f.readInt(), expected ? 8 : 7);
  }
  headerWordExpected = saved;

  // A failed load also drops the bytes that the stream held before, so they cannot be read as if
  // they came from the file.
  RecordStream missing;
  missing.setBufferBytes("old");
  missing.fileName = dir / "absent";
  EXPECT_FALSE(missing.loadFile());
  EXPECT_EQ(missing.size(), 0);
}

TEST(RecordStream, CountingCommitSizesTheBufferOnce) {
  RecordStream f;
  // A new stream starts in counting mode. The string counts 4 + 6 bytes and the number 4, which
  // makes 14.
  f.writeString("abcdef");
  f.writeInt(1);
  EXPECT_EQ(f.countedSize, 14);
  EXPECT_EQ(f.size(), 0);  // counting writes nothing
  EXPECT_TRUE(f.commit());
  EXPECT_EQ(f.size(), 14);
  EXPECT_EQ(f.position(), 0);
}

// ---- database file ----

TEST(DatabaseFile, RecordSizes) {
  Repertory root;
  struct Case {
    const char* what;
    std::function<void(RecordStream*)> write;
    std::size_t size;
  };
  Chapter chapter;
  chapter.name = "abc";
  Rubric rubric;
  rubric.text = "x";
  RemedyList list(nullptr, nullptr);
  list.appendEntry(0, 1);
  list.appendEntry(1, 2);
  list.setSourceText("abcde");
  RemedyList noSource(nullptr, nullptr);
  noSource.appendEntry(0, 1);
  RemedyList empty(nullptr, nullptr);
  // The sizes follow from the records. A chapter is a continuation byte, 4 + 3 for the name and 4
  // for the rubric count: 12. A rubric is a reference byte, a flags byte, 4 + 1 for the text and
  // two counts of 4: 15. Two entries with a source text take 4 + 2 * 4 + 2 + 4 + 5 = 23. A list
  // without entries is its count alone, without even a length for the source text.
  const Case cases[] = {
      {"empty model", [&](RecordStream* f) { root.saveToStream(f); }, 12},
      {"chapter, 3-byte name, no rubrics", [&](RecordStream* f) { chapter.saveToStream(f); }, 12},
      {"rubric, 1-byte text, nothing else", [&](RecordStream* f) { rubric.saveToStream(f); }, 15},
      {"2 entries, 5-byte source", [&](RecordStream* f) { list.saveToStream(f); }, 23},
      {"1 entry, no source", [&](RecordStream* f) { noSource.saveToStream(f); }, 13},
      {"no entries", [&](RecordStream* f) { empty.saveToStream(f); }, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.write).size(), c.size) << c.what;
  // The three zero words are the header, the chapter count and the name count.
  EXPECT_EQ(encode([&](RecordStream* f) { root.saveToStream(f); }), std::string(12, '\0'));
  // Within a list the indices come first as one block and the grades follow as another; they are
  // not interleaved entry by entry.
  EXPECT_EQ(encode([&](RecordStream* f) { list.saveToStream(f); }),
            Bytes().i32(2).i32(0).i32(1).u8(1).u8(2).str("abcde").s);
}

TEST(DatabaseFile, SaveThenLoadReproducesTheRepertory) {
  TempDir dir;
  Repertory saved;
  buildSample(saved);
  const std::string path = dir / "dat.dat";
  saved.saveDatabase(path);
  // A database file begins with the header word, and after a save the global setting says so.
  EXPECT_TRUE(headerWordExpected);

  Repertory loaded;
  RecordingBar bar;
  loaded.progressBar = &bar;
  loaded.chapters->newChapter()->name = "stale";  // the load starts from an empty model
  loaded.loadDatabase(path);
  expectSameRepertory(saved, loaded);
  // The maximum is the number of chapters, and the position is reported once for each chapter,
  // counting from 0.
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"max 3", "pos 0", "pos 1", "pos 2"}));
  EXPECT_EQ(loaded.remedyNames->at(3), "bell.");  // duplicates keep their file positions

  // Derived data is there once the load is done: the continuation chapter
  // shares its head's location list, and the general modalities are found.
  const Chapter* head = loaded.chapters->chapter(0);
  const Chapter* cont = loaded.chapters->chapter(1);
  // The two entries are "PAIN, Forehead" of the head and "DIM" of the continuation, so index 1
  // leads into the other chapter.
  ASSERT_EQ(head->viewCount(kViewLocation), 2);
  EXPECT_EQ(cont->viewCount(kViewLocation), 2);
  EXPECT_EQ(head->viewEntry(1, kViewLocation), cont->rubric(0));
  EXPECT_EQ(head->rubric(0)->viewCount(kViewModality), 1);
  ASSERT_EQ(loaded.chapters->generalModalityCount, 1);
  EXPECT_EQ(loaded.chapters->generalModalities[0], loaded.chapters->chapter(2)->rubric(0));

  // Saving what was loaded gives the same file.
  loaded.saveDatabase(dir / "again.dat");
  EXPECT_EQ(readFile(dir / "again.dat"), readFile(path));
}

// A loaded model refers to its file image in place: it outlives the stream
// it was read from, and its texts and lists can be changed like any other.
TEST(DatabaseFile, LoadedModelOutlivesItsStreamAndTakesChanges) {
  Repertory saved;
  buildSample(saved);
  RecordStream out;
  // This first walk only counts, since a new stream starts in that mode; after commit() the same
  // walk writes the bytes.
  saved.saveToStream(&out);
  out.commit();
  out.counting = 0;
  saved.saveToStream(&out);
  const std::string image(out.bufferBytes());

  Repertory loaded;
  {
    // The inner scope destroys the stream before the model is looked at, so the model may not
    // depend on anything that the stream alone owns.
    RecordStream in;
    in.loadBytes(image);
    loaded.loadFromStream(&in);
  }
  expectSameRepertory(saved, loaded);

  Rubric* r0 = loaded.chapters->chapter(0)->rubric(0);
  SubRubric* s0 = r0->subRubric(0);
  // Growing a text or a list that lies in the image must not run into the records next to it. The
  // checks below therefore read the older entries and the unchanged source text again.
  r0->text += " x";
  s0->text = "<I>evening";
  EXPECT_EQ(r0->text, cp("БОЛЬ <i>утром</i> x"));
  EXPECT_EQ(s0->text, "<I>evening");
  r0->remedies->appendEntry(2, 4);
  ASSERT_EQ(r0->remedies->entryCount(), 3);
  EXPECT_EQ(r0->remedies->entry(0), (RemedyEntry{0, 3}));
  EXPECT_EQ(r0->remedies->entry(2), (RemedyEntry{2, 4}));
  EXPECT_EQ(r0->remedies->gradeOf(1), 1);
  s0->remedies->setSourceText("<I>bell., sulph.");
  EXPECT_EQ(s0->remedies->sourceText(), "<I>bell., sulph.");
  EXPECT_EQ(r0->remedies->sourceText(), "<B>Acon., bell.");

  // The changed model saves and loads back as changed.
  RecordStream again;
  loaded.saveToStream(&again);
  again.commit();
  again.counting = 0;
  loaded.saveToStream(&again);
  Repertory reloaded;
  RecordStream in;
  in.loadBytes(again.bufferBytes());
  reloaded.loadFromStream(&in);
  expectSameRepertory(loaded, reloaded);
}

// A loaded rubric's sub-rubrics lie in the file's arena with the array that
// lists them; adding, removing and absorbing them mixes those with nodes of
// the heap (the sanitizer build checks that each is freed once).
TEST(DatabaseFile, LoadedSubRubricListsTakeChanges) {
  TempDir dir;
  Repertory saved;
  buildSample(saved);
  saved.saveDatabase(dir / "dat.dat");
  Repertory loaded;
  loaded.loadDatabase(dir / "dat.dat");

  Rubric* r0 = loaded.chapters->chapter(0)->rubric(0);
  ASSERT_EQ(r0->subRubricCount(), 2);
  // Asked for before the changes, so that a view kept from this moment would still give 1 at the
  // end. The sub-rubric counted here is the only one with bit 16, and it is removed below.
  EXPECT_EQ(r0->viewCount(kViewModality), 1);
  for (const char* text : {"a", "b", "c"}) {
    SubRubric* added = r0->newSubRubric();
    added->text = text;
    added->flags = 3;
  }
  // The rubric owns the node once addSubRubric() has taken it, so the test must not delete it.
  auto* loose = new SubRubric();
  loose->text = "d";
  loose->flags = 3;
  r0->addSubRubric(loose);
  // The list now holds the file's two sub-rubrics, then a, b, c and d. Removing index 0 moves the
  // others down, so index 1 in the next call is "a" and not the file's second one.
  r0->removeSubRubric(0);  // one of the file
  r0->removeSubRubric(1);  // one of the heap
  std::vector<std::string> texts;
  for (int32_t i = 0; i < r0->subRubricCount(); ++i) texts.push_back(r0->subRubric(i)->text.str());
  EXPECT_EQ(texts, (std::vector<std::string>{cp("<I>side (см. Back)"), "b", "c", "d"}));
  EXPECT_EQ(r0->indexOfSubRubric(loose), 3);
  EXPECT_EQ(r0->viewCount(kViewModality), 0);

  // A loaded rubric with one sub-rubric and no remedies of its own takes it in.
  Rubric* r1 = loaded.chapters->chapter(0)->rubric(1);
  r1->remedies->clearEntries();
  r1->newSubRubric()->text = " x";
  // The two texts are joined as they stand: the space in the result comes from the sub-rubric's
  // text.
  r1->absorbSingleSubRubric();
  EXPECT_EQ(r1->text, "PAIN, Forehead x");
  EXPECT_EQ(r1->subRubricCount(), 0);

  // The changed model saves and loads back as changed; clearing frees all.
  loaded.saveDatabase(dir / "changed.dat");
  Repertory reloaded;
  reloaded.loadDatabase(dir / "changed.dat");
  expectSameRepertory(loaded, reloaded);
  reloaded.chapters->chapter(0)->rubric(0)->clearRubric();
  EXPECT_EQ(reloaded.chapters->chapter(0)->rubric(0)->subRubricCount(), 0);
}

// One chapter, one rubric with one remedy and one sub-rubric, one name; any
// field can be replaced to damage the file.
struct Image {
  // A nameLength below 0 writes the name with its true length. Another value is written as given,
  // followed by at most that many bytes of the name, so 0 makes a valid empty name.
  int32_t header = 0, chapters = 1, nameLength = -1, rubrics = 1, entries = 1, remedy = 0, subRubrics = 1,
          names = 1;
  int continuation = 0, rubricReference = 0, rubricFlags = 3, grade = 2, subReference = 0, subFlags = 3, subEntries = 0,
      subGrade = 1;
  // Writes the fields in file order: the header, the chapter, its rubric with the remedy list, the
  // sub-rubric, and the name table last. Replacing one of the record counts changes just that
  // number and not the records after it. The exception is subEntries, where a value other than 0
  // also adds one entry and its source text.
  std::string bytes() const {
    Bytes b;
    b.i32(header).i32(chapters).u8(continuation);
    const std::string name = cp("Глава");
    if (nameLength < 0) b.str(name); else b.i32(nameLength).raw(std::string(name, 0, nameLength));
    b.i32(rubrics).u8(rubricReference).u8(rubricFlags).str("r").i32(entries).i32(remedy).u8(grade).str("Acon.");
    b.i32(subRubrics).u8(subReference).u8(subFlags).str("s").i32(subEntries);
    if (subEntries) b.i32(0).u8(subGrade).str("Acon.");
    b.i32(names).str("Acon.");
    return b.s;
  }
};

TEST(DatabaseFile, DamagedFileStopsTheLoadAndLeavesTheModelEmpty) {
  TempDir dir;
  const std::string path = dir / "dat.dat";
  const std::string message = cp("Файл базы данных повреждён: ") + path;
  Repertory root;
  auto expectDamaged = [&](const std::string& bytes, const std::string& what) {
    // The model is filled anew for each case; if it were still empty from the case before, a load
    // that failed without clearing it would pass the check below.
    root.clearModel();
    buildSample(root);  // what was there before is gone too
    writeFile(path, bytes);
    try {
      root.loadDatabase(path);
      ADD_FAILURE() << what << ": loaded";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.what(), message) << what;
    }
    EXPECT_TRUE(isEmptyModel(root)) << what;
  };

  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
  };
  // The default image is valid, so each case is refused because of what it changes. A valid file
  // has grades from 1 to 4, flags with bits 1 and 2 and without bit 32, remedy indices below the
  // name count, and counts that are not negative and fit the bytes that are left.
  const Case cases[] = {
      {"negative chapter count", [](Image& i) { i.chapters = -1; }},
      {"huge chapter count", [](Image& i) { i.chapters = INT_MAX; }},
      {"one chapter too many", [](Image& i) { i.chapters = 2; }},
      {"negative rubric count", [](Image& i) { i.rubrics = -1; }},
      {"huge rubric count", [](Image& i) { i.rubrics = INT_MAX; }},
      {"negative entry count", [](Image& i) { i.entries = -1; }},
      {"huge entry count", [](Image& i) { i.entries = INT_MAX; }},
      {"negative sub-rubric count", [](Image& i) { i.subRubrics = -1; }},
      {"huge sub-rubric count", [](Image& i) { i.subRubrics = INT_MAX; }},
      {"negative name count", [](Image& i) { i.names = -1; }},
      {"huge name count", [](Image& i) { i.names = INT_MAX; }},
      {"remedy index past the name table", [](Image& i) { i.remedy = 1; }},
      {"negative remedy index", [](Image& i) { i.remedy = -1; }},
      // Values no import and no save produce.
      {"grade 0", [](Image& i) { i.grade = 0; }},
      {"grade 5", [](Image& i) { i.grade = 5; }},
      {"grade 200", [](Image& i) { i.grade = 200; }},
      {"sub-rubric grade 0", [](Image& i) { i.subEntries = 1, i.subGrade = 0; }},
      {"cross-reference rubric with remedies", [](Image& i) { i.rubricReference = 1, i.subRubrics = 0; }},
      {"cross-reference rubric with sub-rubrics", [](Image& i) { i.rubricReference = 1, i.entries = 0; }},
      {"cross-reference sub-rubric with remedies", [](Image& i) { i.subReference = 1, i.subEntries = 1; }},
      {"flags without bit 1", [](Image& i) { i.rubricFlags = 2; }},
      {"flags without bit 2", [](Image& i) { i.rubricFlags = 1 | 8; }},
      {"flags 0", [](Image& i) { i.subFlags = 0; }},
      {"flags with bit 32", [](Image& i) { i.subFlags = 3 | 32; }},
      {"flags 255", [](Image& i) { i.rubricFlags = 255; }},
      {"continuation byte 5", [](Image& i) { i.continuation = 5; }},
      {"reference byte 7", [](Image& i) { i.rubricReference = 7, i.entries = 0, i.subRubrics = 0; }},
  };
  for (const auto& c : cases) {
    Image image;
    c.damage(image);
    expectDamaged(image.bytes(), c.what);
  }

  // Every cut of a valid file.
  Repertory sample;
  buildSample(sample);
  sample.saveDatabase(dir / "sample.dat");
  // Length 0 is among the cuts, so an empty file counts as damaged too; the full length is left
  // out because it is valid. The name table stands last, so even a cut of one byte falls into a
  // record that has to be read.
  for (const std::string& whole : {Image().bytes(), readFile(dir / "sample.dat")})
    for (std::size_t n = 0; n < whole.size(); ++n) expectDamaged(whole.substr(0, n), "cut at " + std::to_string(n));
}

// Remedy lists of every length around the blocks the loader checks at
// once, each with one bad entry at the start, in the middle or at the end,
// as a middle sub-rubric (far from the end of the data) and as the last
// one (close to it). The bytes after each list look like bad entries and
// must not be taken for them.
TEST(DatabaseFile, EveryRemedyEntryIsCheckedWhateverTheListLength) {
  struct Entry {
    int32_t remedy;
    int grade;
  };
  // One chapter, one rubric with the lists as its sub-rubrics; `names` names.
  auto image = [](const std::vector<std::vector<Entry>>& lists, int32_t names) {
    Bytes b;
    b.i32(0).i32(1).u8(0).str("c").i32(1).u8(0).u8(3).str("r").i32(0).i32(static_cast<int32_t>(lists.size()));
    for (const auto& list : lists) {
      b.u8(0).u8(3).str("s").i32(static_cast<int32_t>(list.size()));
      // A list without entries has neither arrays nor a source text. The rubric's own count of 0
      // above is likewise followed directly by the sub-rubric count.
      if (list.empty()) continue;
      for (const Entry& e : list) b.i32(e.remedy);
      for (const Entry& e : list) b.u8(e.grade);
      b.str(std::string("\xff\xff\xff\x7f\x00\x09\x00\x05", 8));
    }
    b.i32(names);
    for (int32_t i = 0; i < names; ++i) b.str("n");
    return b.s;
  };
  auto load = [](const std::string& bytes, Repertory& root) {
    RecordStream in;
    in.loadBytes(bytes);
    root.loadFromStream(&in);
  };
  // A valid list that stands before or after the one under test. Placed after it, it keeps that
  // list well away from the end of the data.
  const std::vector<Entry> filler(40, Entry{1, 2});
  for (int n : {1, 2, 7, 8, 9, 15, 16, 17, 40}) {
    std::vector<Entry> good;
    // The indices run 4, 1, 3, 0, 2 and repeat, and the grades run from 1 to 4. Since index 4
    // comes first, even a list of one entry is valid with five names and invalid with four.
    for (int i = 0; i < n; ++i) good.push_back({(i * 7 + 4) % 5, 1 + i % 4});  // index 4 first
    for (bool last : {false, true}) {
      const std::string where = "length " + std::to_string(n) + (last ? ", last list" : ", middle list");
      auto lists = [&](const std::vector<Entry>& list) {
        return last ? std::vector<std::vector<Entry>>{filler, list} : std::vector<std::vector<Entry>>{list, filler};
      };
      Repertory root;
      ASSERT_NO_THROW(load(image(lists(good), 5), root)) << where;
      const RemedyList& loaded = *root.chapters->chapter(0)->rubric(0)->subRubric(last ? 1 : 0)->remedies;
      ASSERT_EQ(loaded.entryCount(), n) << where;
      for (int i = 0; i < n; ++i) EXPECT_EQ(loaded.entry(i), (RemedyEntry{good[i].remedy, static_cast<uint8_t>(good[i].grade)})) << where;
      EXPECT_THROW(load(image(lists(good), 4), root), StreamError) << where << ": index 4 of 4 names";
      // Grades 0 and 5 and the indices -1 and 5 lie just outside the limits. As a signed byte 255
      // would be -1, which a test for "at most 4" lets through. 65538 has 2 as its low 16 bits, so
      // comparing that half alone would accept it.
      for (int at : {0, n / 2, n - 1})
        for (Entry bad : {Entry{0, 0}, Entry{0, 5}, Entry{0, 255}, Entry{5, 1}, Entry{-1, 1}, Entry{65536 + 2, 1}}) {
          std::vector<Entry> list = good;
          list[at] = bad;
          EXPECT_THROW(load(image(lists(list), 5), root), StreamError)
              << where << ", entry " << at << " = (" << bad.remedy << ", " << bad.grade << ")";
          // The same root is used for the whole series, and each refused load has to leave it
          // without chapters.
          EXPECT_EQ(root.chapters->chapterCount(), 0);
        }
    }
  }
  // Indices past 32767, in a table that large.
  for (bool last : {false, true}) {
    // As signed 16-bit numbers 32768 and 39999 would be negative, so a check in that width would
    // judge them wrongly. Index 39999 is the last valid one with 40000 names and the first invalid
    // one with 39999.
    std::vector<Entry> wide = {{3, 1}, {39999, 4}, {32768, 2}};
    auto lists = [&](const std::vector<Entry>& list) {
      return last ? std::vector<std::vector<Entry>>{filler, list} : std::vector<std::vector<Entry>>{list, filler};
    };
    Repertory root;
    ASSERT_NO_THROW(load(image(lists(wide), 40000), root)) << last;
    EXPECT_EQ(root.chapters->chapter(0)->rubric(0)->subRubric(last ? 1 : 0)->remedies->entry(1), (RemedyEntry{39999, 4}));
    EXPECT_THROW(load(image(lists(wide), 39999), root), StreamError) << last;
    wide[0] = {65536 + 40000, 1};  // 16-bit halves 40000 and 1
    EXPECT_THROW(load(image(lists(wide), 40000), root), StreamError) << last;
  }
}

TEST(DatabaseFile, UnusualButValidFieldsLoad) {
  TempDir dir;
  const std::string path = dir / "dat.dat";
  struct Case {
    const char* what;
    Image image;
    std::string name;
  };
  Image header;
  // A header word other than 0 does not stop the load, because the word is skipped.
  header.header = 0x12345678;
  Image noName;
  noName.nameLength = 0;
  Case cases[] = {{"plain", Image(), cp("Глава")}, {"non-zero header word", header, cp("Глава")},
                  {"empty name", noName, ""}};
  for (auto& c : cases) {
    writeFile(path, c.image.bytes());
    Repertory root;
    ASSERT_NO_THROW(root.loadDatabase(path)) << c.what;
    ASSERT_EQ(root.chapters->chapterCount(), 1) << c.what;
    const Chapter* chapter = root.chapters->chapter(0);
    EXPECT_EQ(chapter->name, c.name) << c.what;
    ASSERT_EQ(chapter->rubricCount(), 1);
    const Rubric* rubric = chapter->rubric(0);
    EXPECT_EQ(rubric->text, "r");
    EXPECT_EQ(rubric->remedies->entry(0), (RemedyEntry{0, 2}));
    EXPECT_EQ(rubric->remedies->sourceText(), "Acon.");
    ASSERT_EQ(rubric->subRubricCount(), 1);
    EXPECT_EQ(rubric->subRubric(0)->text, "s");
    EXPECT_EQ(root.remedyNames->at(0), "Acon.");
  }
  // What the import does produce: every grade, every markup bit, switch
  // bytes of 1, a cross-reference sub-rubric without remedies.
  Image rich;
  rich.continuation = 1;
  // 31 sets the five bits 1, 2, 4, 8 and 16 together.
  rich.rubricFlags = 31;
  rich.grade = 4;
  rich.subReference = 1;
  rich.subFlags = 3 | 16;
  writeFile(path, rich.bytes());
  Repertory root;
  ASSERT_NO_THROW(root.loadDatabase(path));
  EXPECT_EQ(root.chapters->chapter(0)->continuation, 1);
  EXPECT_EQ(root.chapters->chapter(0)->rubric(0)->flags, 31);
  EXPECT_EQ(root.chapters->chapter(0)->rubric(0)->remedies->entry(0), (RemedyEntry{0, 4}));
  EXPECT_EQ(root.chapters->chapter(0)->rubric(0)->subRubric(0)->reference, 1);
  for (int grade = 1; grade <= 4; ++grade) {
    Image graded;
    graded.grade = grade;
    writeFile(path, graded.bytes());
    EXPECT_NO_THROW(root.loadDatabase(path)) << grade;
  }
}

TEST(DatabaseFile, EmptyModelIsTwelveZeroBytes) {
  TempDir dir;
  Repertory root;
  root.saveDatabase(dir / "empty.dat");
  EXPECT_EQ(readFile(dir / "empty.dat"), std::string(12, '\0'));
  Repertory loaded;
  // No chapters and no names still make a complete file, which must load and not be taken for a
  // damaged one.
  loaded.loadDatabase(dir / "empty.dat");
  EXPECT_TRUE(isEmptyModel(loaded));
}

TEST(DatabaseFile, FileThatCannotBeOpenedIsAnError) {
  TempDir dir;
  Repertory root;
  buildSample(root);
  root.loadDatabase("");  // an empty path does nothing
  EXPECT_EQ(root.chapters->chapterCount(), 3);
  // An empty path is nothing to do for a load but an error for a save, where silence would pass
  // for success.
  EXPECT_THROW(root.saveDatabase(""), textfile::FileError);
  EXPECT_TRUE(fs::is_empty(dir.path()));

  const std::string path = dir / "absent.dat";
  try {
    // A missing file raises FileError and not the DatabaseError of damaged contents, yet the model
    // is emptied in both cases.
    root.loadDatabase(path);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const textfile::FileError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_TRUE(isEmptyModel(root));
}

TEST(DatabaseFile, FailedSaveKeepsThePreviousFile) {
  TempDir dir;
  const std::string path = dir / "dat.dat";
  writeFile(path, "previous contents");
  Repertory root;
  buildSample(root);

  // Writes beyond 64 bytes fail with EFBIG while the limit is in force.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; when it is ignored, the write returns an error instead.
  // It has to be ignored before the limit is set and until the limit has been lifted.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, so the process may raise it again without special rights.
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is just noted here and checked once the limit is lifted: the limit holds for the
  // whole process and would also cut off the test's own output if that goes to a file.
  bool threw = false;
  try {
    root.saveDatabase(path);
  } catch (const textfile::FileError&) {
    threw = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(threw);
  // Holds only if the new bytes did not go into the old file itself.
  EXPECT_EQ(readFile(path), "previous contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temporary left
}

TEST(DatabaseFile, BundledRepertoryRoundTripsByteForByte) {
  TempDir dir;
  Repertory compiled;
  const std::string src = TARVO_SOURCE_DIR "/data/kent/";
  EXPECT_TRUE(importTextSources(&compiled, src + "tree.txt", src + "1.txt").empty());
  ASSERT_EQ(compiled.chapters->chapterCount(), 38);
  compiled.saveDatabase(dir / "a.dat");

  RecordStream counter;
  // The counting pass alone gives the file size, as the file contains nothing besides the bytes of
  // the stream.
  compiled.saveToStream(&counter);
  EXPECT_EQ(static_cast<std::uintmax_t>(counter.countedSize), fs::file_size(dir / "a.dat"));

  Repertory loaded;
  loaded.loadDatabase(dir / "a.dat");
  expectSameRepertory(compiled, loaded);
  loaded.saveDatabase(dir / "b.dat");
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole databases.
  EXPECT_TRUE(readFile(dir / "a.dat") == readFile(dir / "b.dat"));
}

// Another program truncates the file and writes new bytes to it, as an
// editor might; it must never wait for the program.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
  const auto start = std::chrono::steady_clock::now();
  // Without O_CREAT the file must exist already. O_TRUNC empties that same file and does not put a
  // new one in its place, so a program that still has it open or mapped is affected by the change.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than it was given, so the loop goes on from where the last one
    // ended.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
  ASSERT_EQ(::close(fd), 0);
  // Two seconds is far more than the write itself takes; going over it means that the writer was
  // made to wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The model keeps its own copy of what it read: a database or a rubric text
// rewritten afterwards changes nothing in it.
TEST(DatabaseFile, ModelOutlivesItsFilesBeingRewritten) {
  TempDir dir;
  const std::string src = TARVO_SOURCE_DIR "/data/kent/";
  // The test works on copies, since the text is rewritten further down and the source tree has to
  // stay as it is.
  writeFile(dir / "tree.txt", readFile(src + "tree.txt"));
  writeFile(dir / "1.txt", readFile(src + "1.txt"));
  // Encoding walks the whole model and so touches its texts and lists again. The global is set
  // first so that the images are made under the same setting.
  const auto image = [](Repertory& root) {
    headerWordExpected = true;
    return encode([&](RecordStream* s) { root.saveToStream(s); });
  };
  Repertory imported;
  importTextSources(&imported, dir / "tree.txt", dir / "1.txt");
  imported.saveDatabase(dir / "a.dat");
  const std::string before = image(imported);
  rewriteInPlace(dir / "1.txt", "x");
  EXPECT_TRUE(image(imported) == before);  // every text and entry read again

  Repertory loaded;
  loaded.loadDatabase(dir / "a.dat");
  rewriteInPlace(dir / "a.dat", "x");
  // `before` came from the imported model, so this also shows that the loaded model encodes to the
  // same bytes as the imported one.
  EXPECT_TRUE(image(loaded) == before);
}

// A database that comes through a pipe is read as it comes, once.
TEST(DatabaseFile, LoadsFromAPipe) {
  TempDir dir;
  Repertory sample;
  buildSample(sample);
  sample.saveDatabase(dir / "a.dat");
  const std::string bytes = readFile(dir / "a.dat");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Opening a pipe for writing waits until somebody opens it for reading, so the writer has to run
  // as a process of its own beside the load.
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open((dir / "pipe").c_str(), O_WRONLY);
    // A blocking write to a pipe returns once the bytes have been taken, so one call is enough.
    // The child then leaves through _exit(), which neither runs the exit handlers nor flushes the
    // buffers it inherited from the test process.
    const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::_exit(ok ? 0 : 1);
  }
  ASSERT_GT(writer, 0);
  Repertory loaded;
  loaded.loadDatabase(dir / "pipe");
  int status = 0;
  // Waited for only after the load: the writer cannot get past its open() until the load has
  // opened the pipe, so waiting earlier would hang.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectSameRepertory(sample, loaded);
}

// A compile stopped (as Ctrl+Z or a debugger stops it) while another
// program rewrites its rubric text: the writer goes on at once, and the
// database written is that of the old text or of the new one, never a mix.
// The compile is stopped at many points, from its start to its end, and the
// text is made longer and shorter in turn.
TEST(DatabaseFile, CompileStoppedWhileItsSourceIsRewrittenGivesOneVersion) {
  TempDir dir;
  const std::string src = TARVO_SOURCE_DIR "/data/kent/";
  const std::string tree = readFile(src + "tree.txt");
  const std::string full = readFile(src + "1.txt");
  // Cut after the first line end past the middle, so that the shorter text also ends with a whole
  // line.
  const std::string half = full.substr(0, full.find('\n', full.size() / 2) + 1);
  writeFile(dir / "tree.txt", tree);
  std::map<std::string, std::string> compiled;  // text -> its database
  for (const std::string* text : {&full, &half}) {
    Repertory root;
    // The reference databases are compiled from memory, where no file can change under the import.
    importTextSourcesFromMemory(&root, tree, *text);
    root.saveDatabase(dir / "ref.dat");
    compiled[*text] = readFile(dir / "ref.dat");
  }
  // If both texts gave the same database, the comparison after each run could not tell a mix from
  // a single version.
  ASSERT_NE(compiled[full], compiled[half]);

  const std::string out = dir / "out.dat";
  // Even runs replace the half text with the full one and odd runs do the opposite. The delay
  // before the stop grows by half a millisecond a run, from 0 to 19.5 ms.
  for (int run = 0; run < 40; ++run) {
    const std::string& before = run % 2 ? full : half;
    const std::string& after = run % 2 ? half : full;
    writeFile(dir / "1.txt", before);
    // A database left over from the run before could otherwise be taken for the result of this
    // one.
    fs::remove(out);
    const pid_t child = ::fork();
    if (child == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 2);  // the headings the half text lacks
      ::execl(TARVO_CLI_PATH, "tarvo-cli", "compile", (dir / "tree.txt").c_str(), (dir / "1.txt").c_str(),
              out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(500 * run));
    ::kill(child, SIGSTOP);
    int status = 0;
    // WUNTRACED makes the wait report a stop as well as an exit. If the compile ended before the
    // signal reached it, status already holds its exit and the branch for a stopped child is
    // passed over.
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    rewriteInPlace(dir / "1.txt", after);
    if (WIFSTOPPED(status)) {
      ::kill(child, SIGCONT);
      // The first wait reported just the stop; this one fetches the exit status that is checked
      // below.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
    const std::string written = readFile(out);
    EXPECT_TRUE(written == compiled[before] || written == compiled[after]) << "run " << run;
  }
}

// ---- tarvo-cli ----

TEST(DatabaseCli, InfoAndViewsOfASmallDatabase) {
  TempDir dir;
  Repertory root;
  buildSample(root);
  const std::string db = dir / "sample.dat";
  root.saveDatabase(db);

  CliRun info = fixture::tarvoCli(dir, "info '" + db + "'");
  EXPECT_EQ(info.status, 0) << info.err;
  // The totals of buildSample(): 3 + 1 + 1 rubrics, and 2 + 1 + 1 + 1 + 1 entries, those of the
  // sub-rubric included. The cross-references are one rubric and one sub-rubric.
  EXPECT_EQ(info.out,
            "chapters: 3\nrubrics: 5\nsub-rubrics: 2\ncross-references: 2\nremedy entries: 6\nremedy names: 4\n");

  CliRun views = fixture::tarvoCli(dir, "views '" + db + "'");
  EXPECT_EQ(views.status, 0) << views.err;
  // The number after S is the view bit, followed by the indices in that view. A chapter's view 8
  // can reach into other chapters, so it lists chapter:rubric pairs: 0:1 is "PAIN, Forehead" and
  // 1:0 is "DIM", the same for the head and its continuation. R lines appear for the one rubric
  // that has sub-rubrics, and G gives the general modality, rubric 0 of chapter 2.
  EXPECT_EQ(views.out,
            "C 0 head 0\n"
            "C 0 S 1 : 0 1 2\nC 0 S 2 : 0 1 2\nC 0 S 4 : 0 1 2\nC 0 S 8 : 0:1 1:0\nC 0 S 16 :\n"
            "C 0 S 32 : 0 1 2\nC 0 S 64 : 0 1 2\nC 0 S 128 : 0 2\n"
            "R 0 0 S 1 : 0 1\nR 0 0 S 2 : 0 1\nR 0 0 S 4 : 0 1\nR 0 0 S 8 : 1\nR 0 0 S 16 : 0\n"
            "R 0 0 S 32 : 0 1\nR 0 0 S 64 : 1\nR 0 0 S 128 :\n"
            "C 1 head 0\n"
            "C 1 S 1 : 0\nC 1 S 2 : 0\nC 1 S 4 : 0\nC 1 S 8 : 0:1 1:0\nC 1 S 16 :\n"
            "C 1 S 32 : 0\nC 1 S 64 : 0\nC 1 S 128 :\n"
            "C 2 head 2\n"
            "C 2 S 1 : 0\nC 2 S 2 : 0\nC 2 S 4 : 0\nC 2 S 8 :\nC 2 S 16 : 0\n"
            "C 2 S 32 : 0\nC 2 S 64 :\nC 2 S 128 :\n"
            "G : 2:0\n");
}

TEST(DatabaseCli, ErrorsAndUsage) {
  TempDir dir;
  const std::string db = dir / "cut.dat";
  // Header, chapter count, continuation byte and name take 4 + 4 + 1 + 4 + 5 = 18 bytes, so the
  // cut at 20 falls in the middle of the rubric count.
  writeFile(db, Image().bytes().substr(0, 20));
  for (const char* command : {"info", "views"}) {
    CliRun r = fixture::tarvoCli(dir, std::string(command) + " '" + db + "'");
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err, "error: Файл базы данных повреждён: " + db + "\n") << command;
  }
  CliRun missing = fixture::tarvoCli(dir, "views '" + (dir / "absent.dat") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(missing.err.rfind("error: ", 0), 0u) << missing.err;
  // A path in Russian reads back as it was typed, whatever went wrong.
  writeFile(dir / "база.dat", Image().bytes().substr(0, 20));
  // The first file is damaged and the second does not exist, which covers both kinds of error. The
  // words of the damage message are CP1251 in the exception and UTF-8 in the output, and the path
  // has to survive that change.
  for (const char* name : {"база.dat", "нет.dat"}) {
    CliRun r = fixture::tarvoCli(dir, "info '" + (dir / name) + "'");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find(dir / name), std::string::npos) << r.err;
  }
  // Status 2 stands for wrong usage, here missing arguments, while 1 stands for a command that was
  // understood but failed.
  EXPECT_EQ(fixture::tarvoCli(dir, "info").status, 2);
  EXPECT_EQ(fixture::tarvoCli(dir, "compile a b").status, 2);
}

TEST(DatabaseCli, CompileWritesTheDatabaseAndWarnsOfMissingHeadings) {
  TempDir dir;
  // The leading space makes the second entry a continuation of the first. The third has no section
  // in the text: that gives a warning, but it still becomes a chapter and the status stays 0.
  writeFile(dir / "tree.txt", cp("ГОЛОВА\r\n ЗРЕНИЕ\r\nНЕТ\r\n"));
  // The headings differ in case from those in the tree and are still found: "Голова" here answers
  // to "ГОЛОВА" there.
  writeFile(dir / "1.txt", cp("Голова\r\nBOLD: <B>Acon., bell.\r\n<I>morning{M}: <I>bell.\r\n"
                              "Зрение\r\nDIM{L}: acon.\r\n"));
  const std::string out = dir / "out.dat";
  CliRun compiled = fixture::tarvoCli(dir, "compile '" + (dir / "tree.txt") + "' '" + (dir / "1.txt") + "' '" + out + "'");
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "warning: heading not found: НЕТ\n");
  Repertory root;
  root.loadDatabase(out);
  ASSERT_EQ(root.chapters->chapterCount(), 3);
  EXPECT_EQ(root.chapters->chapter(1)->continuation, 1);
  EXPECT_EQ(root.chapters->chapter(0)->rubricCount(), 1);
  EXPECT_EQ(root.chapters->chapter(0)->rubric(0)->subRubricCount(), 1);
  // The text names remedies four times, but "Acon." and "acon." share one name, as do the two
  // mentions of "bell."
  EXPECT_EQ(root.remedyNames->count(), 2);

  const std::string none = dir / "none.dat";
  CliRun failed = fixture::tarvoCli(dir, "compile '" + (dir / "tree.txt") + "' '" + (dir / "absent.txt") + "' '" + none + "'");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.rfind("error: ", 0), 0u) << failed.err;
  // A compile that cannot read its sources must not leave a database behind.
  EXPECT_FALSE(fs::exists(none));
}

// In the compile's directory, "MakeLek" asks for the remedy list: the
// compile writes it, or fails saying why; no other command writes it.
TEST(DatabaseCli, CompileWritesTheRemedyListWhereMakeLekAsksForIt) {
  TempDir dir;
  writeFile(dir / "tree.txt", cp("ГОЛОВА\r\n"));
  writeFile(dir / "1.txt", cp("Голова\r\nBOLD: <B>Sulph., bell., Acon.\r\n"));
  // An empty file is enough, since its presence alone is the request.
  writeFile(dir / "MakeLek", "");
  const std::string inDir = dir.path().string();
  ASSERT_EQ(fixture::tarvoCli(dir, "compile tree.txt 1.txt out.dat", inDir).status, 0);
  // The list is sorted and has small letters and no full stops, whatever the order and spelling in
  // the text.
  EXPECT_EQ(readFile(dir / "LekList.txt"), "acon\r\nbell\r\nsulph\r\n");
  // Removed so that the next check can tell whether `info` writes the list while MakeLek is still
  // there.
  fs::remove(dir / "LekList.txt");
  ASSERT_EQ(fixture::tarvoCli(dir, "info out.dat", inDir).status, 0);
  EXPECT_FALSE(fs::exists(dir / "LekList.txt"));
  // A directory of this name makes the list impossible to write, even for a user whom file
  // permissions would not stop.
  fs::create_directory(dir / "LekList.txt");
  const CliRun failed = fixture::tarvoCli(dir, "compile tree.txt 1.txt out.dat", inDir);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("LekList.txt"), std::string::npos) << failed.err;
}

}  // namespace
