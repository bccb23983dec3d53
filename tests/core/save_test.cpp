// Saving over links, permissions, a full disk and a save cut short; the
// compile command's output path.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace fs = std::filesystem;

namespace {

using fixture::readBytes;
using fixture::writeBytes;

// Directory iteration gives names in no set order, so they are sorted to be compared with literal
// lists. Dot files are included, which is how a leftover temporary shows up in the tests below.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// stat follows links, so for a link this gives the bits of the file it points to. The mask drops
// the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Gives the error text of a failed save, turned from cp1251 into UTF-8 to match the literals here,
// or "" when the save succeeds. A save that wrongly succeeds therefore fails the text checks of
// the callers.
std::string messageOf(const std::string& path, std::string_view bytes) {
  try {
    textfile::writeAtomically(path, bytes);
  } catch (const textfile::FileError& e) {
    return cp1251::toUtf8(e.what());
  }
  return "";
}

TEST(AtomicSave, ThroughALinkReplacesTheFileItPointsTo) {
  fixture::TempDir dir;
  fs::create_directories(dir.path() / "cases");
  fs::create_directories(dir.path() / "links");
  const std::string target = dir.file("cases/patient.trv");
  writeBytes(target, "old case");
  // An absolute link, a relative one, and a link to the relative link.
  fs::create_symlink(target, dir.path() / "links/abs.trv");
  // The text of a relative link counts from the directory holding the link, here links/, and not
  // from the working directory of the process.
  fs::create_symlink("../cases/patient.trv", dir.path() / "links/rel.trv");
  fs::create_symlink("rel.trv", dir.path() / "links/chain.trv");

  // The bytes differ for each link, so a save that did nothing would leave the previous round's
  // text in the target and be noticed.
  for (const char* link : {"links/abs.trv", "links/rel.trv", "links/chain.trv"}) {
    SCOPED_TRACE(link);
    const std::string bytes = std::string("new case via ") + link;
    textfile::writeAtomically(dir.file(link), bytes);
    EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << "the link stays a link";
    EXPECT_EQ(readBytes(target), bytes);
    // Both directories are listed, because a stray temporary could lie beside the target or beside
    // the link.
    EXPECT_EQ(namesIn(dir.path() / "cases"), std::vector<std::string>{"patient.trv"});
    EXPECT_EQ(namesIn(dir.path() / "links"), (std::vector<std::string>{"abs.trv", "chain.trv", "rel.trv"}));
  }

  // A link whose file does not exist yet creates that file.
  fs::create_symlink("../cases/new.trv", dir.path() / "links/dangling.trv");
  textfile::writeAtomically(dir.file("links/dangling.trv"), "fresh");
  EXPECT_EQ(readBytes(dir.file("cases/new.trv")), "fresh");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "links/dangling.trv"));
}

TEST(AtomicSave, LinksThatLeadNowhereUsableAreRefused) {
  fixture::TempDir dir;
  fs::create_directories(dir.path() / "folder");
  writeBytes(dir.file("folder/inside"), "kept");
  fs::create_symlink("folder", dir.path() / "to-folder");
  // loop-a and loop-b point at each other, so following them never reaches a file.
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  struct Case {
    const char* link;
    const char* reason;
  };
  const Case cases[] = {{"to-folder", "Это каталог"}, {"loop-a", "Слишком много символических ссылок"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string text = messageOf(dir.file(c.link), "x");
    // The message has to quote the path the caller gave, that is the link, and not the folder it
    // leads to.
    EXPECT_NE(text.find("\"" + dir.file(c.link) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_TRUE(fs::is_symlink(dir.path() / c.link));
  }
  EXPECT_EQ(namesIn(dir.path() / "folder"), std::vector<std::string>{"inside"});
  EXPECT_EQ(readBytes(dir.file("folder/inside")), "kept");
  // The exact listing shows that a refused save neither left a temporary behind nor replaced one
  // of the links.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder", "loop-a", "loop-b", "to-folder"}));
}

TEST(AtomicSave, AnEmptyPathIsAnError) {
  EXPECT_EQ(messageOf("", "x"), "Не задано имя файла для записи");
}

TEST(AtomicSave, AReplacedFileKeepsItsBitsAndANewOneFollowsTheUmask) {
  fixture::TempDir dir;
  const std::string path = dir.file("case.trv");
  // None of these is 0644, the mode a plain new file gets under the common umask 022, so a save
  // that ignored the old bits would show.
  for (mode_t bits : {0600, 0640, 0604, 0755}) {
    SCOPED_TRACE(bits);
    writeBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), bits), 0);
    textfile::writeAtomically(path, "new");
    EXPECT_EQ(modeOf(path), bits);
  }
  // Through a link the bits of the file it points to are kept.
  fs::create_symlink("case.trv", dir.path() / "link.trv");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  textfile::writeAtomically(dir.file("link.trv"), "via link");
  EXPECT_EQ(modeOf(path), 0600u);

  // umask returns the previous mask, which is put back at the end because the mask belongs to the
  // whole process and would affect later tests.
  const mode_t saved = ::umask(0);
  for (mode_t mask : {022, 077, 002}) {
    SCOPED_TRACE(mask);
    ::umask(mask);
    // Each mask gets a name of its own (022 gives "fresh-18", as the number is printed in
    // decimal), so the file is new and has no old bits to keep.
    const std::string fresh = dir.file("fresh-" + std::to_string(mask));
    textfile::writeAtomically(fresh, "x");
    // For 022 this is 0644, for 077 it is 0600 and for 002 it is 0664.
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);
  }
  ::umask(saved);
}

// A save killed half-way leaves its temporary beside the target, named after
// it; the next save of that target removes it, and only it.
TEST(AtomicSave, ASaveCutShortLeavesATemporaryTheNextSaveRemoves) {
  fixture::TempDir dir;
  const std::string path = dir.file("case.trv");
  writeBytes(path, "good case");
  // The size limit and the fatal signal have to stay in a child process, or the test program
  // itself would be killed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file size limit kills the writer in the middle of its write.
    struct rlimit small {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The default action ends the process. Were the signal ignored, the write would return an
    // error instead, and the save could still tidy up after itself.
    std::signal(SIGXFSZ, SIG_DFL);
    textfile::writeAtomically(path, std::string(100000, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save was to be cut short";
  EXPECT_EQ(readBytes(path), "good case");
  std::vector<std::string> names = namesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  // A dot sorts before "c", so the temporary comes first and case.trv second.
  const std::string stale = names[0];
  // rfind with position 0 tests for a prefix. The six characters after it vary, so the next check
  // compares the length alone.
  EXPECT_EQ(stale.rfind(".case.trv.tarvo-", 0), 0u) << stale;
  EXPECT_EQ(stale.size(), std::string(".case.trv.tarvo-XXXXXX").size()) << stale;

  // Look-alikes that are not this target's temporaries stay.
  writeBytes(dir.file(".other.trv.tarvo-abcdef"), "other's");
  // The first look-alike has the right length but another target, and this one has seven
  // characters after the dash instead of six. The folder below fits the pattern exactly, six
  // letters included, and has to stay because it is a directory.
  writeBytes(dir.file(".case.trv.tarvo-abcdefg"), "longer");
  fs::create_directory(dir.path() / ".case.trv.tarvo-folder");
  textfile::writeAtomically(path, "next case");
  EXPECT_EQ(readBytes(path), "next case");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".case.trv.tarvo-abcdefg", ".case.trv.tarvo-folder",
                                                           ".other.trv.tarvo-abcdef", "case.trv"}));
}

TEST(AtomicSave, ALongestNameStillSaves) {
  fixture::TempDir dir;
  // 255 bytes is the usual Linux limit for one name. The temporary's pattern adds 14 characters (a
  // dot, ".tarvo-" and six more), which would make 269, so the full name can't go into it.
  const std::string path = dir.file(std::string(255, 'n'));
  textfile::writeAtomically(path, "one");
  textfile::writeAtomically(path, "two");
  EXPECT_EQ(readBytes(path), "two");
  EXPECT_EQ(namesIn(dir.path()).size(), 1u);
}

// A full disk: a small file system of its own, mounted in a private mount
// namespace of a child process. Skipped where Linux allows none (no user
// namespaces for this user).
TEST(AtomicSave, AFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  fixture::TempDir dir;
  const std::string mountPoint = dir.file("small");
  fs::create_directory(mountPoint);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The ids are read before unshare, because inside a new user namespace they are unmapped until
    // the map files below are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // A privileged process can take a mount namespace directly. Others first need a user namespace
    // in which they hold the rights to mount.
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
      // The kernel lets an unprivileged process write gid_map only after setgroups is denied, so
      // this line comes first. Each stream is closed at the end of its statement. A map line such
      // as "0 1000 1" makes outside id 1000 appear as 0 inside.
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Making the mounts private keeps the small file system from spreading to the parent's
    // namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount("tarvo-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(77);
    const std::string path = mountPoint + "/case.trv";
    textfile::writeAtomically(path, "good case");
    // One mebibyte can't fit into the 64 KiB mounted above, while the short first save does.
    const std::string text = messageOf(path, std::string(1 << 20, 'x'));
    // gtest failures recorded in a child don't reach the parent, so each check gets a bit in the
    // exit status. The sum is at most 7 and can't be mistaken for 77, the status for skipping.
    int failures = 0;
    if (text.find("Нет места на диске") == std::string::npos) failures |= 1;
    if (readBytes(path) != "good case") failures |= 2;
    if (namesIn(mountPoint) != std::vector<std::string>{"case.trv"}) failures |= 4;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // This has to come before the bit checks: 77 is 64 + 8 + 4 + 1, so a skipped run would look like
  // two failures.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small file system can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the message says the disk is full";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the old file is intact";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "no temporary is left";
}

// ---- tarvo-cli compile ----

struct CliRun {
  // The exit code, or -1 when the command did not end by a normal exit.
  int status;
  std::string err;
};

// Writes both sources afresh, runs the program through the shell and collects its standard error.
// The single quotes keep an empty output path as an argument of its own instead of letting it
// vanish from the command line.
CliRun compile(const fixture::TempDir& dir, const std::string& tree, const std::string& text,
               const std::string& out) {
  writeBytes(dir.file("tree.txt"), tree);
  writeBytes(dir.file("1.txt"), text);
  const std::string err = dir.file("stderr");
  const std::string command = std::string("'") + TARVO_CLI_PATH + "' compile '" + dir.file("tree.txt") + "' '" +
                              dir.file("1.txt") + "' '" + out + "' >/dev/null 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(err)};
}

TEST(CompileCli, AnEmptyOutputPathFailsAndEmptySourcesWarn) {
  fixture::TempDir dir;
  CliRun noName = compile(dir, "A\n", "A\nr: Acon.\n", "");
  EXPECT_EQ(noName.status, 1);
  EXPECT_EQ(noName.err, "error: no output file given\n");

  CliRun intoFolder = compile(dir, "A\n", "A\nr: Acon.\n", dir.path().string());
  EXPECT_EQ(intoFolder.status, 1);
  EXPECT_NE(intoFolder.err.find("Это каталог"), std::string::npos) << intoFolder.err;

  // Sources with no rubric are compiled all the same, with a warning.
  const std::string out = dir.file("empty.dat");
  CliRun empty = compile(dir, "A\n", "A\n", out);
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err, "warning: the sources give no rubric; the database is empty\n");
  Repertory root;
  root.loadDatabase(out);
  // The chapter from the tree is stored even though it has no rubric.
  EXPECT_EQ(root.chapters->chapterCount(), 1);

  // Lone CRs end lines: the same sources give their rubrics and no warning.
  CliRun crOnly = compile(dir, "A\rB\r", "A\rr: Acon.\rB\rs: Bell.\r", out);
  EXPECT_EQ(crOnly.status, 0);
  EXPECT_EQ(crOnly.err, "");
  Repertory compiled;
  compiled.loadDatabase(out);
  // This must be an ASSERT, since the lines below dereference both chapters. The file held one
  // chapter before, so two also show that it was replaced.
  ASSERT_EQ(compiled.chapters->chapterCount(), 2);
  EXPECT_EQ(compiled.chapters->chapter(0)->rubricCount(), 1);
  EXPECT_EQ(compiled.chapters->chapter(1)->rubricCount(), 1);
}

}  // namespace
