#include "text/textfile.h"

#include "text/cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {
namespace {

std::string describe(const char* what, const std::string& path) {
  // cp1251 message; the path is shown as given.
  const int error = errno;
  std::string msg = what;
  msg += " \"";
  msg += displayPath(path);
  msg += "\": ";
  msg += reasonText(error);
  return msg;
}

}  // namespace

std::string displayPath(const std::string& path) { return cp1251::fromUtf8(path); }

std::string reasonText(int error) {
  const char* text = nullptr;
  switch (error) {
    case ENOENT: text = "Нет такого файла или каталога"; break;
    case EACCES:
    case EPERM: text = "Отказано в доступе"; break;
    case EISDIR: text = "Это каталог"; break;
    case ENOTDIR: text = "Часть пути не является каталогом"; break;
    case EROFS: text = "Файловая система доступна только для чтения"; break;
    case ENOSPC: text = "Нет места на диске"; break;
    case EDQUOT: text = "Превышена дисковая квота"; break;
    case EFBIG: text = "Файл слишком велик"; break;
    case EIO: text = "Ошибка ввода-вывода"; break;
    case ENAMETOOLONG: text = "Слишком длинное имя файла"; break;
    case ELOOP: text = "Слишком много символических ссылок"; break;
    case EMFILE:
    case ENFILE: text = "Слишком много открытых файлов"; break;
    case EBUSY:
    case ETXTBSY: text = "Файл занят"; break;
    case ENOMEM: text = "Недостаточно памяти"; break;
    default: break;
  }
  // strerror's text follows the user's locale, which may well be UTF-8.
  return cp1251::fromUtf8(text ? text : std::strerror(error));
}

std::string readAll(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(describe("\xcd\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee \xee\xf2\xea\xf0\xfb\xf2\xfc \xf4\xe0\xe9\xeb", path));
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      errno = saved;
      throw FileError(describe("\xce\xf8\xe8\xe1\xea\xe0 \xf7\xf2\xe5\xed\xe8\xff \xf4\xe0\xe9\xeb\xe0", path));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

namespace {

// The longest name one directory entry may have.
constexpr std::size_t kNameMax = 255;
// Random letters at the end of a temporary's name.
constexpr std::size_t kRandomLength = 6;
constexpr char kTempMark[] = ".tarvo-";

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of the path, so that the path names the
// file to be replaced (which need not exist yet). False with errno set when
// a link cannot be read or the links run in a circle.
bool followLinks(std::string& path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    ssize_t n;
    for (;;) {
      n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) < target.size()) break;
      target.resize(target.size() * 2);  // the link grew meanwhile
    }
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) {
      errno = ENOENT;
      return false;
    }
    path = target[0] == '/' ? target : directoryOf(path) + "/" + target;
  }
}

// Start of the names of this target's temporaries: ".NAME.tarvo-", the name
// cut where the whole would not fit in a directory entry.
std::string temporaryPrefix(const std::string& name) {
  const std::size_t room = kNameMax - 1 - (sizeof kTempMark - 1) - kRandomLength;
  return "." + name.substr(0, std::min(name.size(), room)) + kTempMark;
}

// Creates the temporary with a fresh name; the open applies the umask (and a
// default ACL of the directory) to `mode`. -1 with errno set on failure.
int createTemporary(const std::string& dir, const std::string& prefix, mode_t mode, std::string& created) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t counter = 0;
  uint64_t seed = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  seed ^= static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30);
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t x = seed + ++counter * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    std::string name = dir + "/" + prefix;
    for (std::size_t i = 0; i < kRandomLength; ++i, x /= 62) name += kLetters[x % 62];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      created = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Removes what earlier saves of the same target left behind when they were
// cut short: regular files named like this save's temporary.
void removeStaleTemporaries(const std::string& dir, const std::string& prefix) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kRandomLength || name.substr(0, prefix.size()) != prefix) continue;
    const std::string full = dir + "/" + std::string(name);
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
  }
  ::closedir(listing);
}

// Puts the directory's entries on the disk. False with errno set when the
// disk reports an error; a file system that cannot flush a directory counts
// as done.
bool flushDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // a directory we may write to but not read
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace

namespace {
// "Ошибка записи файла"
const char* const kWriteError = "\xce\xf8\xe8\xe1\xea\xe0 \xe7\xe0\xef\xe8\xf1\xe8 \xf4\xe0\xe9\xeb\xe0";
}  // namespace

AtomicFile::AtomicFile(const std::string& requested, bool flushToDisk) : requested_(requested), flushToDisk_(flushToDisk) {
  // "Не задано имя файла для записи"
  if (requested.empty())
    throw FileError("\xcd\xe5 \xe7\xe0\xe4\xe0\xed\xee \xe8\xec\xff \xf4\xe0\xe9\xeb\xe0 \xe4\xeb\xff \xe7\xe0\xef\xe8\xf1\xe8");
  // "Невозможно создать файл"
  const char* const kCreateError = "\xcd\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee \xf1\xee\xe7\xe4\xe0\xf2\xfc \xf4\xe0\xe9\xeb";

  path_ = requested;
  if (!followLinks(path_)) throw FileError(describe(kWriteError, requested));
  const std::string name = nameOf(path_);
  struct stat old {};
  replacing_ = ::stat(path_.c_str(), &old) == 0;
  if ((replacing_ && S_ISDIR(old.st_mode)) || name.empty() || name == "." || name == "..") {
    errno = replacing_ ? EISDIR : ENOENT;
    throw FileError(describe(kWriteError, requested));
  }
  oldMode_ = old.st_mode;
  oldUid_ = old.st_uid;
  oldGid_ = old.st_gid;

  dir_ = directoryOf(path_);
  prefix_ = temporaryPrefix(name);
  // A file being replaced may be private: its content is never readable
  // under looser bits than its own, so the temporary starts owner-only.
  fd_ = createTemporary(dir_, prefix_, replacing_ ? 0600 : 0666, temporary_);
  if (fd_ < 0) throw FileError(describe(kCreateError, requested));
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFile::fail() {
  const int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  errno = saved;
  throw FileError(describe(kWriteError, requested_));
}

void AtomicFile::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    done += static_cast<std::size_t>(n);
  }
}

void AtomicFile::commit() {
  if (replacing_) {
    // Owner and group as far as this process may set them, then the bits;
    // a file system without permissions keeps its own and is no failure.
    if (::fchown(fd_, oldUid_, oldGid_) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), oldGid_) != 0) {
      // the group could not be kept either: the file stays the writer's
    }
    (void)::fchmod(fd_, oldMode_ & 07777);
  }
  if (flushToDisk_ && ::fsync(fd_) != 0) fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary_.c_str());
    errno = saved;
    throw FileError(describe(kWriteError, requested_));
  }
  removeStaleTemporaries(dir_, prefix_);
  if (flushToDisk_ && !flushDirectory(dir_)) throw FileError(describe(kWriteError, requested_));
}

void writeAtomically(const std::string& requested, std::string_view bytes, bool flushToDisk) {
  AtomicFile file(requested, flushToDisk);
  file.write(bytes);
  file.commit();
}

std::vector<std::string_view> lineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The next CR and the next LF at or after `start` (end: none), each
  // searched for again only once the lines have passed it.
  const char* cr = begin;
  const char* lf = begin;
  bool crKnown = false, lfKnown = false;
  auto next = [end](const char* from, char c) {
    const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* start = begin;
  while (start < end) {
    if (!crKnown || cr < start) cr = next(start, '\r'), crKnown = true;
    if (!lfKnown || lf < start) lf = next(start, '\n'), lfKnown = true;
    const char* stop = cr < lf ? cr : lf;
    lines.emplace_back(start, static_cast<std::size_t>(stop - start));
    if (stop == end) break;
    start = stop + 1;
    if (*stop == '\r' && start < end && *start == '\n') ++start;
  }
  return lines;
}

std::vector<std::string> splitLines(std::string_view text) {
  const std::vector<std::string_view> views = lineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

}  // namespace textfile
