#include "text/textfile.h"

#include "text/cp1251.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
  // The system's text follows the user's locale, which may well be UTF-8.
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

void writeAtomically(const std::string& path, std::string_view bytes, bool flushToDisk) {
  std::string dir = ".";
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string tmpl = dir + "/.tarvo-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  // "Невозможно создать файл"
  if (fd < 0) throw FileError(describe("\xcd\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee \xf1\xee\xe7\xe4\xe0\xf2\xfc \xf4\xe0\xe9\xeb", path));
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && flushToDisk && ::fsync(fd) != 0) ok = false;
  int saved = errno;
  if (::close(fd) != 0 && ok) { ok = false; saved = errno; }
  if (ok) {
    ::chmod(name.data(), 0644);
    if (::rename(name.data(), path.c_str()) != 0) { ok = false; saved = errno; }
  }
  if (!ok) {
    ::unlink(name.data());
    errno = saved;
    // "Ошибка записи файла"
    throw FileError(describe("\xce\xf8\xe8\xe1\xea\xe0 \xe7\xe0\xef\xe8\xf1\xe8 \xf4\xe0\xe9\xeb\xe0", path));
  }
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::size_t len = stop - start;
    if (len > 0 && text[start + len - 1] == '\r') --len;
    lines.emplace_back(text.substr(start, len));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace textfile
