// A file read whole into memory that the model then owns: the texts of a
// loaded or imported repertory refer to these bytes for as long as the
// model lives, so nothing another program does to the file afterwards can
// reach the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/arena.h"
#include "text/textfile.h"

namespace {

// What tells one version of a file from another without reading it.
struct Version {
  bool regular = false;
  off_t size = 0;
  struct timespec modified {}, changed {};
  bool operator==(const Version& o) const {
    return regular == o.regular && size == o.size && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool versionOf(int fd, Version& v) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  v.regular = S_ISREG(st.st_mode);
  v.size = st.st_size > 0 ? st.st_size : 0;
  v.modified = st.st_mtim;
  v.changed = st.st_ctim;
  return true;
}

[[noreturn]] void fail(const std::string& path, int error, const char* why = nullptr) {
  std::string msg = "\xce\xf8\xe8\xe1\xea\xe0 \xf7\xf2\xe5\xed\xe8\xff \xf4\xe0\xe9\xeb\xe0 \"";  // "Ошибка чтения файла"
  msg += textfile::displayPath(path);
  msg += "\": ";
  msg += why ? why : textfile::reasonText(error);
  throw textfile::FileError(msg);
}

// The rest of the file from where it stands; the bytes read go to `image`.
std::size_t readToEnd(int fd, const std::string& path, std::size_t expected, modelarena::ImageBuffer& image) {
  // One byte more than expected, so that a file that grew shows at once.
  std::size_t capacity = expected + 1, size = 0;
  image = modelarena::allocateImage(capacity);
  for (;;) {
    if (size == capacity) {
      auto bigger = modelarena::allocateImage(capacity * 2);
      std::memcpy(bigger.get(), image.get(), size);
      image = std::move(bigger);
      capacity *= 2;
    }
    const ssize_t n = ::read(fd, image.get() + size, capacity - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path, errno);
    }
    if (n == 0) return size;
    size += static_cast<std::size_t>(n);
  }
}

}  // namespace

namespace modelarena {

bool readFileImage(const std::string& path, ImageBuffer& image, std::size_t& size) {
  image.reset();
  size = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A file that another program rewrites while it is read (between two
  // reads of a large file, say) is read again, so that the bytes are those
  // of one version of it: its size, and the times Linux keeps of its
  // last change, are the same before and after the read.
  // (A pipe or a device is read once, as it comes.)
  for (int attempt = 0; attempt < 5; ++attempt) {
    Version before, after;
    if (!versionOf(fd, before)) fail(path, errno);
    if (attempt > 0 && ::lseek(fd, 0, SEEK_SET) != 0) fail(path, errno);
    size = readToEnd(fd, path, static_cast<std::size_t>(before.size), image);
    if (!before.regular) return true;
    if (!versionOf(fd, after)) fail(path, errno);
    if (before == after && static_cast<off_t>(size) == after.size) return true;
  }
  image.reset();
  size = 0;
  // "файл изменялся во время чтения"
  fail(path, 0, "\xf4\xe0\xe9\xeb \xe8\xe7\xec\xe5\xed\xff\xeb\xf1\xff \xe2\xee \xe2\xf0\xe5\xec\xff \xf7\xf2\xe5\xed\xe8\xff");
}

}  // namespace modelarena
