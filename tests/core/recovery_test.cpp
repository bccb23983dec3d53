#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "analysis/recovery.h"
#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

using fixture::caseRecord;
using fixture::int32Bytes;
using fixture::readBytes;
using fixture::writeBytes;

// The store's messages are cp1251 bytes, so the expected text is converted before comparing.
const std::string kBadFile = cp1251::fromUtf8("Ошибка в файле");

// Ch0: r0 (sub-rubric s0), r1.
struct SmallModel : fixture::Model {
  // Members are initialised in the order they are declared, so the chapter must stand before its
  // rubrics and r0 before s0. Two models built this way have the same layout, which lets one read
  // a copy written from the other.
  Chapter* ch0 = chapter("Ch0");
  Rubric* r0 = rubric(ch0, "r0", {{"A", 1}});
  SubRubric* s0 = sub(r0, "s0", {{"B", 2}});
  Rubric* r1 = rubric(ch0, "r1", {{"C", 3}});

  // Gives title, @ and mark for the engine's lines in order, so two models can be compared
  // although their rubrics are different objects.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < engine().lineCount(); ++i)
      out.push_back(engine().line(i)->title + "@" + std::to_string(engine().line(i)->mark));
    return out;
  }
};

// Sets or clears an environment variable for one test.
class EnvValue {
 public:
  // The old value is copied into a string before the change, because setenv may invalidate the
  // pointer from getenv. An absent value unsets the variable, which is a different case from
  // setting it to "".
  EnvValue(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvValue() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Not copied: the text must outlive this object, as a literal does.
  const char* name_;
  // Empty if the variable was not set before; the destructor then unsets it again.
  std::optional<std::string> old_;
};

TEST(RecoveryStore, StateFolderFollowsTheXdgRules) {
  struct Case {
    std::optional<std::string> state, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/state", "/home/u", "/x/state/tarvo"},
      {"relative/state", "/home/u", "/home/u/.local/state/tarvo"},  // not absolute: ignored
      {"", "/home/u", "/home/u/.local/state/tarvo"},
      {std::nullopt, "/home/u", "/home/u/.local/state/tarvo"},
  };
  for (const Case& c : cases) {
    // Both guards need names: an unnamed temporary would restore the old value before
    // stateDirectory() runs.
    EnvValue state("XDG_STATE_HOME", c.state);
    EnvValue home("HOME", c.home);
    EXPECT_EQ(recovery::stateDirectory(), c.expected) << c.state.value_or("(unset)");
  }
}

TEST(RecoveryStore, CopyComesBackWithItsLinesAndName) {
  fixture::TempDir dir;
  const recovery::Store store(dir.file("state/deeper"));  // made with its parents
  SmallModel a;
  a.mark(a.r0, 1);
  a.mark(a.s0, 4);
  a.mark(a.r1, 16);
  const std::string name = dir.file("Иванов.trv");
  ASSERT_EQ(store.write(&a.engine(), &a.root, name), "");
  EXPECT_TRUE(store.exists());
  struct stat info {};
  ASSERT_EQ(::stat(store.directory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The copy is an ordinary case file, the same bytes a save writes.
  ASSERT_EQ(saveCase(&a.engine(), dir.file("saved.trv"), &a.root), "");
  EXPECT_EQ(readBytes(store.copyPath()), readBytes(dir.file("saved.trv")));

  SmallModel b;
  std::string restoredName = "stale";
  ASSERT_EQ(store.read(&b.engine(), &b.root, restoredName), "");
  EXPECT_EQ(restoredName, name);
  EXPECT_EQ(b.lines(), a.lines());
  EXPECT_EQ(b.r0->marks, 1);
  EXPECT_EQ(b.s0->marks, 4);

  // A later change replaces both: fewer lines, and no name now.
  a.engine().deleteLine(0);
  ASSERT_EQ(store.write(&a.engine(), &a.root, ""), "");
  SmallModel c;
  ASSERT_EQ(store.read(&c.engine(), &c.root, restoredName), "");
  EXPECT_EQ(restoredName, "");
  EXPECT_EQ(c.lines(), a.lines());
}

TEST(RecoveryStore, NameFileKeepsTheConsultationOfALinkedCase) {
  fixture::TempDir dir;
  const recovery::Store store(dir.path().string());
  SmallModel a;
  a.mark(a.r0, 2);
  const recovery::Link link{42, dir.file("Картотека/patients.sqlite"), ""};
  // Linked, unnamed and named: the name and the link come back as written.
  for (const std::string& name : {std::string(), dir.file("Иванов.trv")}) {
    ASSERT_EQ(store.write(&a.engine(), &a.root, name, link), "");
    EXPECT_EQ(store.readLink(), link);
    EXPECT_EQ(store.readName(), name);
    SmallModel b;
    std::string restoredName = "stale";
    ASSERT_EQ(store.read(&b.engine(), &b.root, restoredName), "");
    EXPECT_EQ(restoredName, name);
    EXPECT_EQ(b.lines(), a.lines());
  }
  // Without a link the name file is the bare name, as it always was.
  ASSERT_EQ(store.write(&a.engine(), &a.root, "/a/b.trv"), "");
  EXPECT_EQ(readBytes(store.namePath()), "/a/b.trv");
  EXPECT_EQ(store.readLink(), recovery::Link{});
  // An old name file (the bare name) reads as ever, with no link.
  writeBytes(store.namePath(), "/home/u/old.trv");
  EXPECT_EQ(store.readName(), "/home/u/old.trv");
  EXPECT_EQ(store.readLink(), recovery::Link{});
  // A damaged link is ignored; the name stands.
  const std::string damaged[] = {
      "\nconsultation x\ncardindex /p.sqlite\n", "\nconsultation 5\n", "\nconsultation 5\ncardindex \n",
      "\nconsultation -5\ncardindex /p.sqlite\n", "\nconsultation 99999999999999999999999\ncardindex /p\n",
      "\ngarbage", "\nconsultation 0\ncardindex /p.sqlite\n", "\nconsultation 5\ncardindex /p.sqlite"};
  for (const std::string& tail : damaged) {
    SCOPED_TRACE(tail);
    writeBytes(store.namePath(), "/c.trv" + tail);
    EXPECT_EQ(store.readName(), "/c.trv");
    EXPECT_EQ(store.readLink(), recovery::Link{});
  }
  // A name file with a NUL in it was not written by us.
  writeBytes(store.namePath(), std::string("/c.trv\nconsultation 5\ncardindex /p\0q\n", 38));
  EXPECT_EQ(store.readLink(), recovery::Link{});
  // A link to no card index file is not kept.
  ASSERT_EQ(store.write(&a.engine(), &a.root, "", recovery::Link{7, "a\nb", ""}), "");
  EXPECT_EQ(store.readLink(), recovery::Link{});
  // The case's caption, when known, comes back with its link; a caption that
  // is no line is left out, the link kept; a caption line not ended is damage.
  const recovery::Link captioned{42, dir.file("Картотека/patients.sqlite"), cp1251::fromUtf8("Ёлкин Пётр — 03.01.2027")};
  ASSERT_EQ(store.write(&a.engine(), &a.root, "", captioned), "");
  EXPECT_EQ(store.readLink(), captioned);
  EXPECT_EQ(store.readName(), "");
  recovery::Link broken = captioned;
  broken.caption = "a\nb";
  ASSERT_EQ(store.write(&a.engine(), &a.root, "", broken), "");
  EXPECT_EQ(store.readLink(), (recovery::Link{captioned.consultation, captioned.cardIndex, ""}));
  writeBytes(store.namePath(), "/c.trv\nconsultation 5\ncardindex /p.sqlite\ncaption X");
  EXPECT_EQ(store.readName(), "/c.trv");
  EXPECT_EQ(store.readLink(), recovery::Link{});
}

TEST(RecoveryStore, RemoveLeavesNothingToRestore) {
  fixture::TempDir dir;
  const recovery::Store store(dir.path().string());
  EXPECT_FALSE(store.exists());
  EXPECT_TRUE(store.remove());  // nothing there is no error
  SmallModel m;
  m.mark(m.r1, 1);
  ASSERT_EQ(store.write(&m.engine(), &m.root, "/a/b.trv"), "");
  EXPECT_TRUE(store.remove());
  EXPECT_FALSE(store.exists());
  // The name goes with the copy, or a later unnamed copy could be restored under it.
  EXPECT_FALSE(fixture::readBytes(store.namePath()).size());
  EXPECT_EQ(store.moveAside(), "");  // no copy: nothing to move
  EXPECT_FALSE(std::filesystem::exists(store.oldCopyPath()));
}

TEST(RecoveryStore, DamagedCopyIsReportedAndMovedAsideNotDeleted) {
  fixture::TempDir dir;
  const recovery::Store store(dir.path().string());
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"count beyond the records", int32Bytes(3) + caseRecord(1, 0, 0, 0, 1)},
      {"unknown rubric", int32Bytes(1) + caseRecord(1, 0, 99, 0, 1)},
      {"mark of no window", int32Bytes(1) + caseRecord(1, 0, 0, 0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are written by hand, so a valid name lies beside a copy that cannot be read.
    writeBytes(store.namePath(), "/home/u/case.trv");
    writeBytes(store.copyPath(), c.bytes);
    // A new model for each row keeps a half-read copy from affecting the next one.
    SmallModel m;
    std::string name;
    EXPECT_EQ(store.read(&m.engine(), &m.root, name), kBadFile);
    EXPECT_EQ(name, "");  // a damaged copy claims no file
    ASSERT_EQ(store.moveAside(), "");
    EXPECT_FALSE(store.exists());
    EXPECT_EQ(readBytes(store.oldCopyPath()), c.bytes);  // the newest one replaced the older
    // The name is moved along with the copy it belongs to.
    EXPECT_EQ(readBytes(store.namePath() + ".old"), "/home/u/case.trv");
  }
}

TEST(RecoveryStore, NameThatIsNoPathRestoresUnnamed) {
  fixture::TempDir dir;
  const recovery::Store store(dir.path().string());
  SmallModel a;
  a.mark(a.r0, 1);
  // A line break, a 0 byte and a length of 5000 each make the name unusable, yet write() succeeds
  // and the lines come back. The length 3 is needed, since the string would otherwise end at the 0
  // byte.
  for (const std::string& bad : {std::string("a\nb"), std::string("a\0b", 3), std::string(5000, 'x')}) {
    ASSERT_EQ(store.write(&a.engine(), &a.root, bad), "");
    SmallModel b;
    std::string name = "stale";
    EXPECT_EQ(store.read(&b.engine(), &b.root, name), "");
    EXPECT_EQ(name, "");
    EXPECT_EQ(b.lines(), a.lines());
  }
}

TEST(RecoveryStore, FolderThatCannotBeMadeGivesAMessage) {
  fixture::TempDir dir;
  writeBytes(dir.file("file"), "x");
  SmallModel m;
  m.mark(m.r0, 1);
  // The first folder would lie below a regular file, so it cannot be created; the second has no
  // name at all.
  for (const std::string& folder : {dir.file("file/state"), std::string()}) {
    const recovery::Store store(folder);
    EXPECT_NE(store.write(&m.engine(), &m.root, ""), "") << folder;
    EXPECT_FALSE(store.exists());
  }
  EXPECT_EQ(readBytes(dir.file("file")), "x");
}

// Each store holds a slot of the folder while it lives, as a running program
// does: a second one takes another slot and never reads, moves or overwrites
// the first one's copy; a slot whose store has gone with its copy left is
// taken first by the next store, which offers that copy.
TEST(RecoveryStore, EachLiveStoreHasASlotOfItsOwnAndALeftOverCopyIsTakenFirst) {
  fixture::TempDir dir;
  SmallModel a, b;
  a.mark(a.r0, 1);
  b.mark(b.r1, 1);
  auto first = std::make_unique<recovery::Store>(dir.path().string());
  ASSERT_EQ(first->write(&a.engine(), &a.root, "/cases/a.trv"), "");
  const std::string firstBytes = readBytes(first->copyPath());
  {
    const recovery::Store second(dir.path().string());
    EXPECT_EQ(second.slot(), 1);
    EXPECT_FALSE(second.exists()) << "the live copy is not the second one's to offer";
    EXPECT_EQ(second.copyTime(), 0);
    EXPECT_EQ(second.moveAside(), "");
    EXPECT_TRUE(second.remove());
    ASSERT_EQ(second.write(&b.engine(), &b.root, "/cases/b.trv"), "");
    EXPECT_NE(second.copyPath(), first->copyPath());
    EXPECT_EQ(readBytes(first->copyPath()), firstBytes);
    EXPECT_FALSE(std::filesystem::exists(first->oldCopyPath()));
  }
  // Both copies are left over now that the second is gone and the first ends.
  first.reset();
  const recovery::Store next(dir.path().string());
  const recovery::Store afterIt(dir.path().string());
  const recovery::Store third(dir.path().string());
  EXPECT_EQ(next.slot(), 0);
  EXPECT_EQ(next.readName(), "/cases/a.trv");
  EXPECT_GT(next.copyTime(), 0);
  EXPECT_EQ(afterIt.slot(), 1);
  EXPECT_EQ(afterIt.readName(), "/cases/b.trv");
  EXPECT_EQ(third.slot(), 2);
  EXPECT_FALSE(third.exists());

  // A store finding every slot held keeps no copy and says why.
  std::vector<std::unique_ptr<recovery::Store>> held;
  for (int i = 3; i < recovery::kSlots; ++i) held.push_back(std::make_unique<recovery::Store>(dir.path().string()));
  const recovery::Store none(dir.path().string());
  EXPECT_EQ(none.slot(), -1);
  EXPECT_FALSE(none.exists());
  EXPECT_NE(none.write(&a.engine(), &a.root, ""), "");
}

// The copy and its name are the user's alone, whatever the umask and the
// bits of files that were there; a state folder that is a symbolic link to
// a shared folder is used, not made private.
TEST(RecoveryStore, CopyAndNameAreOwnerOnlyInAnOwnerOnlyFolderButALinkedFolderKeepsItsBits) {
  fixture::TempDir dir;
  SmallModel m;
  m.mark(m.r0, 1);
  auto mode = [](const std::string& path, bool follow = true) {
    struct stat info {};
    EXPECT_EQ(follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  const mode_t oldMask = ::umask(0);
  {
    SCOPED_TRACE("own folder, loose files there before");
    const std::string folder = dir.file("state/tarvo");
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    writeBytes(folder + "/recovery.name", "/old");
    ::chmod((folder + "/recovery.name").c_str(), 0666);
    const recovery::Store store(folder);
    ASSERT_EQ(store.write(&m.engine(), &m.root, "/a.trv"), "");
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(store.copyPath()), 0600u);
    EXPECT_EQ(mode(store.namePath()), 0600u);
    EXPECT_EQ(mode(store.lockPath()), 0600u);
    ASSERT_EQ(store.write(&m.engine(), &m.root, "/b.trv"), "");  // a replace keeps them so
    EXPECT_EQ(mode(store.copyPath()), 0600u);
    EXPECT_EQ(mode(store.namePath()), 0600u);
  }
  {
    SCOPED_TRACE("folder reached through a link");
    const std::string shared = dir.file("shared");
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 0777);
    const std::string link = dir.file("linked");
    std::filesystem::create_directory_symlink(shared, link);
    const recovery::Store store(link);
    ASSERT_EQ(store.write(&m.engine(), &m.root, "/a.trv"), "");
    EXPECT_EQ(mode(shared), 0777u) << "a shared folder is not made private";
    EXPECT_EQ(mode(store.copyPath()), 0600u);
    EXPECT_EQ(mode(store.namePath()), 0600u);
  }
  ::umask(oldMask);
}

}  // namespace
