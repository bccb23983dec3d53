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
// usual errno values, whatever the locale; the system's text otherwise.
std::string reasonText(int error);

// The whole file; throws FileError when it cannot be opened or read.
std::string readAll(const std::string& path);

// Whether a file or directory of that name exists.
bool exists(const std::string& path);

// Writes the bytes to a temporary file in the target's directory and renames
// it over the target, so a failed write never leaves a half-written file in
// place of a good one. Throws FileError on failure (the target is untouched).
// With flushToDisk the bytes are on the disk before the rename, so not even
// a power cut right after it can leave the new name with partial content.
void writeAtomically(const std::string& path, std::string_view bytes, bool flushToDisk = true);

// Lines split at LF with one trailing CR dropped from each; a last line
// without a line end counts; a text ending in a line end has no extra empty
// line; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace textfile
