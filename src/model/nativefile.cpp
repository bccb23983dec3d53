/*
 * Reads and writes little-endian records through one in-memory buffer and a position that moves
 * forward with each record. For reading, loadFile or loadBytes fills the buffer, and the read
 * methods then take the records in the order they were written. For writing, the caller issues the
 * same writes twice: with counting set they just add to countedSize and commit sizes the buffer;
 * with counting cleared they fill it and a second commit stores it. commit changes neither
 * counting nor countedSize, so switching and resetting them is up to the caller.
 */
#include "model/nativefile.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/textfile.h"

// Starts true, so a load takes the first int and leaves the position at 4; with false it stays at
// 0.
bool headerWordExpected = true;

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Reverses the four bytes: 0x11223344 becomes 0x44332211. On a little-endian host its calls sit in
// discarded branches, hence maybe_unused.
[[maybe_unused]] uint32_t swapBytes(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

[[noreturn]] void pastEnd() { throw StreamError("record stream: read past the end of the data"); }

}  // namespace

// pos stays between 0 and bytes.size(); the unsigned subtraction in put relies on that.
struct JNativeFile::Buffer {
  std::string bytes;
  std::size_t pos = 0;
};

JNativeFile::JNativeFile() : buffer_(std::make_unique<Buffer>()) {}
// Defined here because destroying the unique_ptr needs the complete Buffer, which the header only
// declares.
JNativeFile::~JNativeFile() = default;

bool JNativeFile::loadFile() {
  if (!buffer_) return false;
  buffer_->bytes.clear();
  buffer_->pos = 0;
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    // Read straight into the reserved space while it lasts.
    std::size_t room = data.capacity() - data.size();
    ssize_t n;
    // The string is grown to its capacity, which cannot reallocate, and cut back to what arrived.
    // With exactly 100000 bytes reserved for a file of that size, room is 0 once they are in, and
    // the stack chunk takes the read that finds the end.
    if (room >= sizeof chunk) {
      std::size_t old = data.size();
      data.resize(data.capacity());
      n = ::read(fd, data.data() + old, room);
      data.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    } else {
      n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) data.append(chunk, static_cast<std::size_t>(n));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string msg = "\xce\xf8\xe8\xe1\xea\xe0 \xf7\xf2\xe5\xed\xe8\xff \xf4\xe0\xe9\xeb\xe0 \"";  // "Ошибка чтения файла"
      msg += fileName;
      msg += "\": ";
      msg += std::strerror(errno);
      ::close(fd);
      throw textfile::FileError(msg);
    }
    if (n == 0) break;
  }
  ::close(fd);
  buffer_->bytes = std::move(data);
  if (headerWordExpected) readInt();
  return true;
}

void JNativeFile::loadBytes(std::string bytes) {
  setBufferBytes(std::move(bytes));
  if (headerWordExpected) readInt();
}

int64_t JNativeFile::size() const { return buffer_ ? static_cast<int64_t>(buffer_->bytes.size()) : 0; }
int64_t JNativeFile::position() const { return buffer_ ? static_cast<int64_t>(buffer_->pos) : 0; }
int64_t JNativeFile::bytesLeft() const { return size() - position(); }

void JNativeFile::requireBytes(int64_t count, int64_t unitSize) const {
  if (count < 0) throw StreamError("record stream: negative count");
  // Dividing the bytes left avoids overflowing count * unitSize: with 10 bytes left and units of
  // 4, 10 / 4 is 2, so a count of 3 is refused.
  if (unitSize > 0 && count > bytesLeft() / unitSize) throw StreamError("record stream: count larger than the data");
}

int32_t JNativeFile::readInt() {
  if (bytesLeft() < 4) pastEnd();
  uint32_t v;
  // Copied rather than cast, since the position need not be a multiple of 4.
  std::memcpy(&v, buffer_->bytes.data() + buffer_->pos, 4);
  buffer_->pos += 4;
  if constexpr (!kLittleEndian) v = swapBytes(v);
  return static_cast<int32_t>(v);
}

uint8_t JNativeFile::readByte() {
  if (bytesLeft() < 1) pastEnd();
  return static_cast<uint8_t>(buffer_->bytes[buffer_->pos++]);
}

std::string JNativeFile::readString() {
  int32_t n = readInt();
  if (n <= 0) return {};
  if (bytesLeft() < n) pastEnd();
  std::string text(buffer_->bytes.data() + buffer_->pos, static_cast<std::size_t>(n));
  buffer_->pos += static_cast<std::size_t>(n);
  return text;
}

std::pair<std::unique_ptr<char[]>, int32_t> JNativeFile::readBlock() {
  int32_t n = readInt();
  if (n < 1) return {nullptr, 0};
  if (bytesLeft() < n) pastEnd();
  // One byte more than n for the closing zero, which the returned length leaves out; adding it as
  // size_t cannot overflow int32_t.
  auto data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(n) + 1);
  std::memcpy(data.get(), buffer_->bytes.data() + buffer_->pos, static_cast<std::size_t>(n));
  data[n] = '\0';
  buffer_->pos += static_cast<std::size_t>(n);
  return {std::move(data), n};
}

void JNativeFile::readInts(int32_t* out, int32_t count) {
  requireBytes(count, 4);
  std::size_t bytes = static_cast<std::size_t>(count) * 4;
  // out is not touched for a count of 0, so it may be null then.
  if (bytes == 0) return;
  std::memcpy(out, buffer_->bytes.data() + buffer_->pos, bytes);
  buffer_->pos += bytes;
  if constexpr (!kLittleEndian)
    for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(swapBytes(static_cast<uint32_t>(out[i])));
}

void JNativeFile::readBytes(uint8_t* out, int32_t count) {
  requireBytes(count, 1);
  if (count == 0) return;
  std::memcpy(out, buffer_->bytes.data() + buffer_->pos, static_cast<std::size_t>(count));
  buffer_->pos += static_cast<std::size_t>(count);
}

void JNativeFile::put(const void* data, std::size_t length) {
  std::string& b = buffer_->bytes;
  // The counting pass sized the buffer; growing here only happens when a
  // writer issues more records than it counted.
  if (b.size() - buffer_->pos < length) b.resize(buffer_->pos + length);
  std::memcpy(b.data() + buffer_->pos, data, length);
  buffer_->pos += length;
}

void JNativeFile::writeInt(int32_t value) {
  if (counting) {
    countedSize += 4;
    return;
  }
  uint32_t v = static_cast<uint32_t>(value);
  if constexpr (!kLittleEndian) v = swapBytes(v);
  put(&v, 4);
}

void JNativeFile::writeByte(uint8_t value) {
  if (counting) {
    countedSize += 1;
    return;
  }
  put(&value, 1);
}

void JNativeFile::writeString(std::string_view text) {
  int32_t length = static_cast<int32_t>(text.size());
  if (counting) {
    // "abc" counts 7: four bytes of length and three of text.
    countedSize += length + 4;
    return;
  }
  writeInt(length);
  if (length != 0) put(text.data(), text.size());
}

void JNativeFile::writeBlock(const char* data, int32_t length) {
  // Only what is written is counted: the bytes go out only when there are
  // some, so an absent or empty block is its length alone.
  bool withBytes = data != nullptr && length > 0;
  if (counting) {
    countedSize += withBytes ? length + 4 : 4;
    return;
  }
  // A length without its bytes would make a reader take the next records
  // for the block, so an absent block is written as length 0.
  writeInt(withBytes ? length : 0);
  if (withBytes) put(data, static_cast<std::size_t>(length));
}

void JNativeFile::writeInts(const int32_t* values, int32_t count) {
  if (count <= 0) return;
  if (counting) {
    countedSize += count * 4;
    return;
  }
  if constexpr (kLittleEndian) {
    put(values, static_cast<std::size_t>(count) * 4);
  } else {
    for (int32_t i = 0; i < count; ++i) writeInt(values[i]);
  }
}

void JNativeFile::writeBytes(const uint8_t* values, int32_t count) {
  if (count <= 0) return;
  if (counting) {
    countedSize += count;
    return;
  }
  put(values, static_cast<std::size_t>(count));
}

bool JNativeFile::commit() {
  if (!buffer_) return false;
  if (counting) {
    // Cleared first so that resize zero-fills the whole buffer; a writer that then issues less
    // than it counted leaves zeros at the end, and these are stored too.
    buffer_->bytes.clear();
    buffer_->pos = 0;
    if (countedSize > 0) buffer_->bytes.resize(static_cast<std::size_t>(countedSize));
    return true;
  }
  textfile::writeAtomically(fileName, buffer_->bytes);
  return true;
}

const std::string& JNativeFile::bufferBytes() const { return buffer_->bytes; }

void JNativeFile::setBufferBytes(std::string bytes) {
  buffer_->bytes = std::move(bytes);
  buffer_->pos = 0;
}
