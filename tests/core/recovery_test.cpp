/*
 * Checks the store that keeps a copy of the open case together with the name of its file, so that
 * both can be restored later. A small model is marked and written to a store in a temporary
 * folder, then a second, fresh model reads the copy and its lines are compared with the first.
 * Other tests feed the store damaged copies, names that cannot be paths and folders that cannot be
 * made. Store calls report failure as a message, and an empty string means success.
 */
#include <gtest/gtest.h>

#include <cstdlib>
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
  const recovery::Store store(dir.file("state/deeper"));  // made on first write
  SmallModel a;
  a.mark(a.r0, 1);
  a.mark(a.s0, 4);
  a.mark(a.r1, 16);
  const std::string name = dir.file("Иванов.trv");
  ASSERT_EQ(store.write(&a.engine(), &a.root, name), "");
  EXPECT_TRUE(store.exists());
  struct stat info {};
  ASSERT_EQ(::stat(store.directory().c_str(), &info), 0);
  // The mask leaves the permission bits; 0700 gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The copy is an ordinary case file, the same bytes a save writes.
  ASSERT_EQ(saveCase(&a.engine(), dir.file("saved.trv"), &a.root), "");
  EXPECT_EQ(readBytes(store.copyPath()), readBytes(dir.file("saved.trv")));

  SmallModel b;
  // A value that must be overwritten: were read() to leave the name alone, "stale" would show.
  std::string restoredName = "stale";
  ASSERT_EQ(store.read(&b.engine(), &b.root, restoredName), "");
  EXPECT_EQ(restoredName, name);
  EXPECT_EQ(b.lines(), a.lines());
  // Reading also puts the marks back on the rubrics of the new model, not just into its lines.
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

}  // namespace
