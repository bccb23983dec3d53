// The record stream behind the database and the case files: a byte buffer
// read after the whole file is loaded, or written in two passes (count, then
// write into a buffer of exactly the counted size, then store).
//
// Records are little-endian: int (4 bytes, signed), byte, string (int length
// then the bytes; a length of 0 or less reads as an empty text), block (int
// length then the bytes; a length below 1 reads as no data).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "model/arena.h"
#include "text/textfile.h"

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

class RecordStream {
 public:
  RecordStream();
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  ProgressBar* progressBar = nullptr;
  std::string fileName = "Tarvo.trv";
  uint8_t counting = 1;
  int32_t countedSize = 0;
  // Whether the writing pass's commit waits until the file is on the disk.
  bool flushToDisk = true;
  // Whether the writing pass goes to the file piece by piece, through a
  // buffer of kChunk bytes, instead of whole from a buffer of the counted
  // size (bufferBytes then holds only the last piece). Set before the
  // counting pass's commit, which then needs no count: the file holds what
  // was written.
  bool streamToFile = false;
  static constexpr std::size_t kChunk = std::size_t{1} << 20;
  // Whether the remedy lists read so far hold any index, and the largest as
  // an unsigned number (a negative index is larger than any table): the name
  // table follows the lists, so the root checks the indices against it once
  // it has been read.
  bool anyRemedyIndex = false;
  uint32_t remedyIndexMax = 0;
  // Set when some index lay outside 0 to 32767: remedyIndexMax is then
  // only a lower bound, and the root finds the largest in the lists.
  bool anyWideRemedyIndex = false;

  // Loads the whole of fileName into the buffer at position 0 and, when
  // headerWordExpected, skips one int (StreamError when the file is shorter).
  // False, with the buffer empty and errno set, when the file cannot be
  // opened; a read error after opening throws textfile::FileError.
  bool loadFile();
  // The same for bytes already in memory.
  void loadBytes(std::string_view bytes);

  // Reading; each throws StreamError rather than read past the buffer.
  int32_t readInt() {
    if (size_ - pos_ < 4) pastEnd();
    int32_t v = loadLittleEndian(data_.get() + pos_);
    pos_ += 4;
    return v;
  }
  uint8_t readByte() {
    if (pos_ == size_) pastEnd();
    return static_cast<uint8_t>(data_[pos_++]);
  }
  std::string readString();
  std::pair<std::unique_ptr<char[]>, int32_t> readBlock();
  // The same block as a view into the buffer (valid while the buffer is).
  std::string_view readBlockView() {
    const int32_t n = readInt();
    if (n < 1) return {};
    return {viewBytes(n), static_cast<std::size_t>(n)};
  }
  // The next `bytes` bytes in place, for a reader that keeps the buffer
  // (releaseBuffer); StreamError when fewer are left.
  const char* viewBytes(int64_t bytes) {
    if (bytes < 0 || static_cast<uint64_t>(bytes) > size_ - pos_) pastEnd();
    const char* p = data_.get() + pos_;
    pos_ += static_cast<std::size_t>(bytes);
    return p;
  }
  // A string record as a view into the buffer.
  std::string_view readStringView() {
    const int32_t n = readInt();
    if (n <= 0) return {};
    return {viewBytes(n), static_cast<std::size_t>(n)};
  }
  // For a reader that walks the records itself: where the next record
  // starts, where the data ends, and the move past what it has read.
  const char* cursor() const { return data_.get() + pos_; }
  const char* limit() const { return data_.get() + size_; }
  void moveTo(const char* p) { pos_ = static_cast<std::size_t>(p - data_.get()); }
  // The errors of such a reader: the data ends too soon, or a count cannot
  // fit what is left (or is negative).
  [[noreturn]] static void pastEnd();
  [[noreturn]] static void refuseCount(int64_t count);
  // Hands the buffer over with the count of bytes it holds (they stay where
  // they are); the stream is left empty.
  std::pair<modelarena::ImageBuffer, std::size_t> releaseBuffer();
  // count ints or bytes into out (count checked against the bytes left).
  void readInts(int32_t* out, int32_t count);
  void readBytes(uint8_t* out, int32_t count);
  // Throws StreamError unless at least count * unitSize bytes are left
  // (a negative count is refused too). Readers call it before every array.
  void requireBytes(int64_t count, int64_t unitSize) const {
    // A product that overflows is larger than any data.
    int64_t needed = 0;
    if (count < 0 || (unitSize > 0 && (__builtin_mul_overflow(count, unitSize, &needed) || needed > bytesLeft())))
      refuseCount(count);
  }
  int64_t bytesLeft() const { return static_cast<int64_t>(size_ - pos_); }
  int64_t size() const { return static_cast<int64_t>(size_); }
  int64_t position() const { return static_cast<int64_t>(pos_); }

  void writeInt(int32_t value) {
    if (counting) {
      countedSize += 4;
    } else if (size_ - pos_ >= 4) {
      storeLittleEndian(data_.get() + pos_, value);
      pos_ += 4;
    } else {
      char bytes[4];
      storeLittleEndian(bytes, value);
      put(bytes, 4);
    }
  }
  void writeByte(uint8_t value) {
    if (counting)
      countedSize += 1;
    else if (pos_ < size_)
      data_[pos_++] = static_cast<char>(value);
    else
      put(&value, 1);
  }
  void writeString(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    if (counting) {
      countedSize += length + 4;
      return;
    }
    writeInt(length);
    if (length != 0) put(text.data(), text.size());
  }
  void writeBlock(const char* data, int32_t length) {
    // Only what is written is counted: the bytes go out only when there are
    // some, so an absent or empty block is its length alone.
    const bool withBytes = data != nullptr && length > 0;
    if (counting) {
      countedSize += withBytes ? length + 4 : 4;
      return;
    }
    // A length without its bytes would make a reader take the next records
    // for the block, so an absent block is written as length 0.
    writeInt(withBytes ? length : 0);
    if (withBytes) put(data, static_cast<std::size_t>(length));
  }
  // count ints or bytes, the same bytes as count writeInt / writeByte calls.
  void writeInts(const int32_t* values, int32_t count);
  void writeBytes(const uint8_t* values, int32_t count) {
    if (count <= 0) return;
    if (counting) {
      countedSize += count;
      return;
    }
    put(values, static_cast<std::size_t>(count));
  }
  // Counting pass: sizes the buffer. Writing pass: stores the buffer in
  // fileName through a temporary file renamed over the target; throws
  // FileError when that fails (the previous file stays as it was).
  bool commit();

  // The buffer as it stands (tests, and in-memory loads). setBufferBytes
  // replaces it and sets the position to 0 without skipping anything.
  std::string_view bufferBytes() const { return {data_.get(), size_}; }
  void setBufferBytes(std::string_view bytes);

 private:
  static int32_t loadLittleEndian(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  }
  static void storeLittleEndian(char* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
    p[2] = static_cast<char>(v >> 16);
    p[3] = static_cast<char>(v >> 24);
  }
  // Makes room for exactly `bytes` bytes, discarding the contents.
  void allocate(std::size_t bytes);
  // Appends at the position; past the end of the buffer, putBeyond flushes
  // a piece to the file or grows the buffer (a writer issuing more than it
  // counted).
  void put(const void* data, std::size_t length) {
    if (capacity_ - pos_ < length) {
      putBeyond(data, length);
      return;
    }
    std::memcpy(data_.get() + pos_, data, length);
    pos_ += length;
    if (pos_ > size_) size_ = pos_;
  }
  void putBeyond(const void* data, std::size_t length);

  // The file being written piece by piece (streamToFile).
  std::unique_ptr<textfile::AtomicFile> out_;
  void flushPiece();
  // The file image: size_ bytes, of which the first filled_ are defined
  // (the counting pass sizes it without clearing it).
  modelarena::ImageBuffer data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
};
