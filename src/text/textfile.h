// Reading and writing whole files, and splitting text into lines.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace textfile {

// A file that cannot be opened, read or written. The message names the file
// (cp1251 text, shown to the user by the application's handler).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file path (native, UTF-8 on this platform) as cp1251 text for a message.
std::string displayPath(const std::string& path);

// Why a file operation failed, as cp1251 text for a message: Russian for the
// usual errno values, whatever the locale; strerror's text otherwise.
std::string reasonText(int error);

// The whole file; throws FileError when it cannot be opened or read.
std::string readAll(const std::string& path);

// Whether a file or directory of that name exists.
bool exists(const std::string& path);

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so a failed write never leaves a half-written file in place of
// a good one. Throws FileError on failure (the target is untouched); an empty
// path, a path naming a directory and a symbolic link to a directory are
// failures too.
//
// A symbolic link is followed: the file it points to is replaced, with the
// temporary in that file's directory, and the link stays. A replaced file
// keeps its permission bits; a new one gets 0666 less the umask. The
// temporary is named ".NAME.tarvo-XXXXXX" beside NAME; temporaries of the
// same target left by an earlier save that was cut short are removed once
// this one has succeeded.
//
// With flushToDisk the bytes are on the disk before the rename and the
// directory after it, so not even a power cut can leave the new name with
// partial content or the old name back.
void writeAtomically(const std::string& path, std::string_view bytes, bool flushToDisk = true);

// The same, for bytes that come in pieces: the temporary is made at once,
// each write appends to it, and commit renames it over the target. An
// object dropped before its commit removes its temporary and leaves the
// target as it was.
class AtomicFile {
 public:
  AtomicFile(const std::string& path, bool flushToDisk = true);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  void write(std::string_view bytes);
  void commit();

 private:
  [[noreturn]] void fail();
  std::string requested_, path_, dir_, prefix_, temporary_;
  bool flushToDisk_ = true;
  bool replacing_ = false;
  unsigned oldMode_ = 0, oldUid_ = 0, oldGid_ = 0;
  int fd_ = -1;
};

// Lines split at LF, CR LF or a lone CR; a last line without a line end
// counts; a text ending in a line end has no extra empty line; an empty text
// has no lines. The views point into the text.
std::vector<std::string_view> lineViews(std::string_view text);

// The same lines as copies.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace textfile
