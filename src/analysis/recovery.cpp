#include "analysis/recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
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

Store::Store(std::string directory, bool flushToDisk) : directory_(std::move(directory)), flushToDisk_(flushToDisk) {}

std::string Store::copyPath() const { return directory_ + "/recovery.trv"; }
std::string Store::namePath() const { return directory_ + "/recovery.name"; }
std::string Store::oldCopyPath() const { return copyPath() + ".old"; }

bool Store::exists() const {
  if (directory_.empty()) return false;
  struct stat info {};
  return ::stat(copyPath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Store::write(CaseEngine* engine, Repertory* root, const std::string& caseFileName) const {
  if (directory_.empty()) return folderMessage("~/.local/state/tarvo", ENOENT);
  std::error_code ec;
  std::filesystem::create_directories(directory_, ec);
  if (ec) return folderMessage(directory_, ec.value());
  // The state folder is the user's own: nobody else reads their cases.
  ::chmod(directory_.c_str(), 0700);
  try {
    textfile::writeAtomically(namePath(), caseFileName, flushToDisk_);
  } catch (const textfile::FileError& error) {
    return error.what();
  }
  return saveCase(engine, copyPath(), root, flushToDisk_);
}

std::string Store::read(CaseEngine* engine, Repertory* root, std::string& caseFileName) const {
  caseFileName.clear();
  if (directory_.empty()) return loadCase(engine, "", root);
  caseFileName = readName();
  const std::string message = loadCase(engine, copyPath(), root);
  if (!message.empty()) caseFileName.clear();
  return message;
}

std::string Store::readName() const {
  if (directory_.empty()) return "";
  try {
    std::string name = textfile::readAll(namePath());
    // A name with a line break or a NUL in it was not written by us.
    if (name.size() <= kMaxNameBytes && name.find_first_of(std::string("\n\r\0", 3)) == std::string::npos)
      return name;
  } catch (const textfile::FileError&) {
    // No name: the case is restored unnamed.
  }
  return "";
}

bool Store::remove() const {
  if (directory_.empty()) return true;
  std::error_code ec;
  std::filesystem::remove(copyPath(), ec);
  std::filesystem::remove(namePath(), ec);
  return !exists();
}

std::string Store::moveAside() const {
  if (directory_.empty() || !exists()) return "";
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
