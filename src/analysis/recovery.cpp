#include "analysis/recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/casefile.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace recovery {

namespace {

// A file name longer than any path the system accepts is no file name.
constexpr std::size_t kMaxNameBytes = 4096;

std::string homeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

std::string folderMessage(const std::string& directory, int error) {
  return cp1251::fromUtf8("Не удается создать папку \"") + textfile::displayPath(directory) + "\": " +
         textfile::reasonText(error);
}

// Whether path is a regular file (links followed), and of some bytes when
// nonEmpty: an empty copy holds no case.
bool regularFile(const std::string& path, bool nonEmpty) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (!nonEmpty || info.st_size > 0);
}

// Makes the folder owner-only: a new one is made 0700 (its parents as the
// umask has them), one that is there is set to 0700 when it is a folder of
// this user's own; a folder reached through a symbolic link is not changed,
// since it may be a shared one. Returns 0 or the error.
int makePrivateFolder(const std::string& directory) {
  const std::filesystem::path path(directory);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (::mkdir(directory.c_str(), 0700) == 0) return 0;
  if (errno != EEXIST) return errno;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A symbolic link to a folder is used as it is; anything else is no folder.
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
    return ENOTDIR;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700)
    (void)::fchmod(fd, 0700);
  ::close(fd);
  return 0;
}

// Makes path an owner-only file before it is first written, so that the
// atomic replace, which keeps the bits of the file it replaces, writes an
// owner-only file too; a file that is there is set to 0600 when it is this
// user's own. Nothing when path is a symbolic link or cannot be opened (the
// write then says what is wrong).
void makePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 07777) != 0600)
    (void)::fchmod(fd, 0600);
  ::close(fd);
}

// A name with a line break or a NUL in it was not written by us.
bool plainLine(const std::string& text) {
  return text.size() <= kMaxNameBytes && text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

// The name file: the name, then, for a linked case, "consultation ID",
// "cardindex PATH" and, when known, "caption TEXT" on lines of their own.
std::string nameFileText(const std::string& caseFileName, const Link& link) {
  // A name that cannot be kept on a line restores the case unnamed, as ever.
  std::string text = plainLine(caseFileName) ? caseFileName : std::string();
  if (link.consultation > 0 && plainLine(link.cardIndex)) {
    text += "\nconsultation " + std::to_string(link.consultation) + "\ncardindex " + link.cardIndex + "\n";
    if (!link.caption.empty() && plainLine(link.caption)) text += "caption " + link.caption + "\n";
  }
  return text;
}

// Renames from over to; a missing from is no error.
int renameOver(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace

std::string stateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/tarvo";
  const std::string home = homeDirectory();
  return home.empty() ? std::string() : home + "/.local/state/tarvo";
}

Store::Store(std::string directory, bool flushToDisk) : directory_(std::move(directory)), flushToDisk_(flushToDisk) {
  (void)claim(true);
}

Store::~Store() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

Store::Store(Store&& other) noexcept
    : directory_(std::move(other.directory_)),
      flushToDisk_(other.flushToDisk_),
      slot_(other.slot_),
      lockFd_(other.lockFd_) {
  other.slot_ = -1;
  other.lockFd_ = -1;
}

std::string Store::slotPath(const char* extension) const {
  const int slot = slot_ < 0 ? 0 : slot_;
  return directory_ + (slot == 0 ? std::string("/recovery") : "/recovery-" + std::to_string(slot)) + extension;
}

std::string Store::copyPath() const { return slotPath(".trv"); }
std::string Store::namePath() const { return slotPath(".name"); }
std::string Store::oldCopyPath() const { return copyPath() + ".old"; }
std::string Store::lockPath() const { return slotPath(".lock"); }

std::string Store::claim(bool preferLeftOver) const {
  if (slot_ >= 0) return "";
  if (directory_.empty()) return folderMessage("~/.local/state/tarvo", ENOENT);
  if (const int error = makePrivateFolder(directory_)) return folderMessage(directory_, error);
  // Tries to take slot `slot`; true when it is this store's now.
  auto take = [this](int slot) {
    slot_ = slot;
    const int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        // Held, or a file system without locks, where the slot is taken as
        // it was before there were slots.
        lockFd_ = fd;
        return true;
      }
      ::close(fd);
    }
    slot_ = -1;
    return false;
  };
  auto copyIn = [this](int slot) {
    const int held = slot_;
    slot_ = slot;
    const bool there = regularFile(copyPath(), true);
    slot_ = held;
    return there;
  };
  if (preferLeftOver)
    for (int slot = 0; slot < kSlots; ++slot)
      if (copyIn(slot) && take(slot)) return "";
  for (int slot = 0; slot < kSlots; ++slot)
    if (!copyIn(slot) && take(slot)) return "";
  return cp1251::fromUtf8("Все места для копий в папке \"") + textfile::displayPath(directory_) +
         cp1251::fromUtf8("\" заняты другими запусками программы");
}

bool Store::exists() const { return slot_ >= 0 && regularFile(copyPath(), true); }

std::time_t Store::copyTime() const {
  struct stat info {};
  if (!exists() || ::stat(copyPath().c_str(), &info) != 0) return 0;
  return info.st_mtime;
}

std::string Store::write(CaseEngine* engine, Repertory* root, const std::string& caseFileName,
                         const Link& link) const {
  if (const std::string failed = claim(false); !failed.empty()) return failed;
  // The folder may have gone since the slot was taken.
  if (const int error = makePrivateFolder(directory_)) return folderMessage(directory_, error);
  try {
    makePrivateFile(namePath());
    textfile::writeAtomically(namePath(), nameFileText(caseFileName, link), flushToDisk_);
  } catch (const textfile::FileError& error) {
    return error.what();
  }
  makePrivateFile(copyPath());
  return saveCase(engine, copyPath(), root, flushToDisk_);
}

std::string Store::read(CaseEngine* engine, Repertory* root, std::string& caseFileName) const {
  caseFileName.clear();
  if (slot_ < 0) return loadCase(engine, "", root);
  caseFileName = readName();
  const std::string message = loadCase(engine, copyPath(), root);
  if (!message.empty()) caseFileName.clear();
  return message;
}

namespace {

// The lines of the name file: the name, and for a linked case its link lines;
// what was not written by this store is read as no name, or no link.
void readNameFile(const std::string& path, std::string& name, Link& link) {
  name.clear();
  link = {};
  std::string text;
  try {
    text = textfile::readAll(path);
  } catch (const textfile::FileError&) {
    return;  // No name: the case is restored unnamed.
  }
  if (text.size() > 3 * kMaxNameBytes || text.find('\0') != std::string::npos) return;
  const std::size_t end = text.find('\n');
  name = text.substr(0, end);
  if (!plainLine(name)) {
    name.clear();
    return;
  }
  if (end == std::string::npos) return;  // A name file without a link.
  std::string rest = text.substr(end + 1);
  const std::string idKey = "consultation ", pathKey = "\ncardindex ", captionKey = "\ncaption ";
  if (rest.empty() || rest.back() != '\n') return;
  // The caption line, when there is one, ends the file.
  std::string caption;
  const std::size_t captionAt = rest.find(captionKey);
  if (captionAt != std::string::npos) {
    caption = rest.substr(captionAt + captionKey.size(), rest.size() - 1 - captionAt - captionKey.size());
    rest.resize(captionAt + 1);
    if (!plainLine(caption)) caption.clear();
  }
  const std::size_t pathAt = rest.find(pathKey);
  if (rest.compare(0, idKey.size(), idKey) != 0 || pathAt == std::string::npos) return;
  const std::string id = rest.substr(idKey.size(), pathAt - idKey.size());
  const std::string file = rest.substr(pathAt + pathKey.size(), rest.size() - 1 - pathAt - pathKey.size());
  if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos || file.empty() ||
      !plainLine(file))
    return;  // A damaged link: the name stands, the link is ignored.
  link.consultation = std::stoll(id);
  link.cardIndex = file;
  link.caption = caption;
  if (link.consultation <= 0) link = {};
  return;
}

}  // namespace

std::string Store::readName() const {
  if (slot_ < 0) return "";
  std::string name;
  Link link;
  readNameFile(namePath(), name, link);
  return name;
}

Link Store::readLink() const {
  if (slot_ < 0) return {};
  std::string name;
  Link link;
  readNameFile(namePath(), name, link);
  return link;
}

bool Store::remove() const {
  if (slot_ < 0) return true;
  std::error_code ec;
  std::filesystem::remove(copyPath(), ec);
  std::filesystem::remove(namePath(), ec);
  return !exists();
}

std::string Store::moveAside() const {
  // An empty copy, which is never offered, is kept aside all the same.
  if (slot_ < 0 || !regularFile(copyPath(), false)) return "";
  // The name goes first: an old name never stays beside a newer old copy.
  std::error_code ec;
  std::filesystem::remove(namePath() + ".old", ec);
  renameOver(namePath(), namePath() + ".old");
  if (const int error = renameOver(copyPath(), oldCopyPath()))
    return cp1251::fromUtf8("Не удается переименовать файл \"") + textfile::displayPath(copyPath()) + "\": " +
           textfile::reasonText(error);
  return "";
}

}  // namespace recovery
