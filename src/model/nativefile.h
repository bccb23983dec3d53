// The record stream behind the database and the case files: a byte buffer
// read after the whole file is loaded, or written in two passes (count, then
// write into a buffer of exactly the counted size, then store).
//
// Records are little-endian: int (4 bytes, signed), byte, string (int length
// then the bytes; a length of 0 or less reads as an empty text), block (int
// length then the bytes; a length below 1 reads as no data).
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

// Damaged records: a read past the end of the buffer, a negative count, a
// count that cannot fit the bytes left, or a value outside its table.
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
  JNativeFile(const JNativeFile&) = delete;
  JNativeFile& operator=(const JNativeFile&) = delete;

  ProgressBar* progressBar = nullptr;
  std::string fileName = "Tarvo.trv";
  uint8_t counting = 1;
  int32_t countedSize = 0;

  // Loads the whole of fileName into the buffer at position 0 and, when
  // headerWordExpected, skips one int (StreamError when the file is shorter).
  // False, with the buffer empty and errno set, when the file cannot be
  // opened; a read error after opening throws textfile::FileError.
  bool loadFile();
  // The same for bytes already in memory.
  void loadBytes(std::string bytes);

  // Reading; each throws StreamError rather than read past the buffer.
  int32_t readInt();
  uint8_t readByte();
  std::string readString();
  std::pair<std::unique_ptr<char[]>, int32_t> readBlock();
  // count ints or bytes into out (count checked against the bytes left).
  void readInts(int32_t* out, int32_t count);
  void readBytes(uint8_t* out, int32_t count);
  // Throws StreamError unless at least count * unitSize bytes are left
  // (a negative count is refused too). Readers call it before every array.
  void requireBytes(int64_t count, int64_t unitSize) const;
  int64_t bytesLeft() const;
  int64_t size() const;
  int64_t position() const;

  void writeInt(int32_t value);
  void writeByte(uint8_t value);
  void writeString(std::string_view text);
  void writeBlock(const char* data, int32_t length);
  // count ints or bytes, the same bytes as count writeInt / writeByte calls.
  void writeInts(const int32_t* values, int32_t count);
  void writeBytes(const uint8_t* values, int32_t count);
  // Counting pass: sizes the buffer. Writing pass: stores the buffer in
  // fileName through a temporary file renamed over the target; throws
  // FileError when that fails (the previous file stays as it was).
  bool commit();

  // The buffer as it stands (tests, and in-memory loads). setBufferBytes
  // replaces it and sets the position to 0 without skipping anything.
  const std::string& bufferBytes() const;
  void setBufferBytes(std::string bytes);

 private:
  void put(const void* data, std::size_t length);
  struct Buffer;
  std::unique_ptr<Buffer> buffer_;
};
