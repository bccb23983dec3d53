// The record stream behind the database and the case files: a byte buffer
// read after the whole file is loaded, or written in two passes (count, then
// write into a buffer of exactly the counted size, then store).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class ProgressBar;

// When true, loadFile reads and discards one 32-bit word after loading.
// The database load and save set it; the case-file reader clears it.
extern bool headerWordExpected;

// A read past the end of the buffer, or a count that cannot fit the bytes left.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A database file that is damaged; the message names the file.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JNativeFile {
 public:
  JNativeFile();
  ~JNativeFile();

  ProgressBar* progressBar = nullptr;
  std::string fileName = "Tarvo.trv";
  uint8_t counting = 1;
  int32_t countedSize = 0;

  bool loadFile();

  // Reading; each throws StreamError rather than read past the buffer.
  int32_t readInt();
  uint8_t readByte();
  std::string readString();
  std::pair<std::unique_ptr<char[]>, int32_t> readBlock();
  // Throws StreamError unless at least count * unitSize bytes are left
  // (a negative count is refused too). Readers call it before every array.
  void requireBytes(int64_t count, int64_t unitSize) const;
  int64_t bytesLeft() const;
  int64_t size() const;

  void writeInt(int32_t value);
  void writeByte(uint8_t value);
  void writeString(std::string_view text);
  void writeBlock(const char* data, int32_t length);
  // Counting pass: sizes the buffer. Writing pass: stores the buffer in
  // fileName through a temporary file renamed over the target; throws
  // FileError when that fails (the previous file stays as it was).
  bool commit();

  // The buffer as it stands (tests, and in-memory loads).
  const std::string& bufferBytes() const;
  void setBufferBytes(std::string bytes);

 private:
  struct Buffer;
  std::unique_ptr<Buffer> buffer_;
};
