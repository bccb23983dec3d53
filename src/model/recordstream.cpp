/*
 * Loads a file or byte string into one buffer and decodes records from it, or encodes records into
 * that buffer and stores them. Reads check the wanted length against the bytes left, then advance
 * pos_. A writer issues its calls twice: while counting is set they only add to countedSize, and
 * the first commit sizes the buffer from it, or takes one chunk when streaming. The caller then
 * clears counting, which commit leaves alone, repeats the writes and commits again to store the
 * file.
 */
#include "model/recordstream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/textfile.h"

bool headerWordExpected = true;

RecordStream::RecordStream() = default;
RecordStream::~RecordStream() = default;

void RecordStream::pastEnd() { throw StreamError("record stream: read past the end of the data"); }

void RecordStream::allocate(std::size_t bytes) {
  data_ = bytes ? modelarena::allocateImage(bytes) : nullptr;
  size_ = 0;
  capacity_ = bytes;
  filled_ = 0;
  pos_ = 0;
}

bool RecordStream::loadFile() {
  allocate(0);
  std::size_t bytes = 0;
  if (!modelarena::readFileImage(fileName, data_, bytes)) return false;
  size_ = filled_ = bytes;
  capacity_ = bytes;
  pos_ = 0;
  if (headerWordExpected) readInt();
  return true;
}

void RecordStream::loadBytes(std::string_view bytes) {
  setBufferBytes(bytes);
  if (headerWordExpected) readInt();
}

void RecordStream::setBufferBytes(std::string_view bytes) {
  allocate(bytes.size());
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
  size_ = filled_ = bytes.size();
}

std::pair<modelarena::ImageBuffer, std::size_t> RecordStream::releaseBuffer() {
  std::pair<modelarena::ImageBuffer, std::size_t> out{std::move(data_), size_};
  allocate(0);
  return out;
}

void RecordStream::refuseCount(int64_t count) {
  if (count < 0) throw StreamError("record stream: negative count");
  throw StreamError("record stream: count larger than the data");
}

std::string RecordStream::readString() {
  int32_t n = readInt();
  if (n <= 0) return {};
  // Checked before the string is built, so a damaged length cannot cause a huge allocation.
  if (bytesLeft() < n) pastEnd();
  std::string text(data_.get() + pos_, static_cast<std::size_t>(n));
  pos_ += static_cast<std::size_t>(n);
  return text;
}

std::pair<std::unique_ptr<char[]>, int32_t> RecordStream::readBlock() {
  int32_t n = readInt();
  if (n < 1) return {nullptr, 0};
  if (bytesLeft() < n) pastEnd();
  // One byte more than the length, for the terminator: a length of 3 gives a 4-byte array,
  // returned with 3.
  auto block = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(n) + 1);
  std::memcpy(block.get(), data_.get() + pos_, static_cast<std::size_t>(n));
  block[n] = '\0';
  pos_ += static_cast<std::size_t>(n);
  return {std::move(block), n};
}

void RecordStream::readInts(int32_t* out, int32_t count) {
  requireBytes(count, 4);
  if (count == 0) return;
  const char* p = data_.get() + pos_;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, p, static_cast<std::size_t>(count) * 4);
  } else {
    for (int32_t i = 0; i < count; ++i) out[i] = loadLittleEndian(p + 4 * i);
  }
  pos_ += static_cast<std::size_t>(count) * 4;
}

void RecordStream::readBytes(uint8_t* out, int32_t count) {
  requireBytes(count, 1);
  if (count == 0) return;
  std::memcpy(out, data_.get() + pos_, static_cast<std::size_t>(count));
  pos_ += static_cast<std::size_t>(count);
}

void RecordStream::flushPiece() {
  out_->write({data_.get(), pos_});
  // size_ is left alone, so writeInt and writeByte, which test against it, find the whole buffer
  // free again.
  pos_ = 0;
}

void RecordStream::putBeyond(const void* data, std::size_t length) {
  if (out_ && capacity_ - pos_ < length) {
    flushPiece();
    // The buffer has just been emptied, so writing a large piece directly keeps the bytes in
    // order.
    if (length >= capacity_) {
      out_->write({static_cast<const char*>(data), length});
      return;
    }
  } else if (capacity_ - pos_ < length) {
    // The counting pass sized the buffer; growing here only happens when a
    // writer issues more records than it counted.
    std::size_t wanted = std::max(pos_ + length, capacity_ * 2);
    auto bigger = modelarena::allocateImage(wanted);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = wanted;
  }
  std::memcpy(data_.get() + pos_, data, length);
  pos_ += length;
  // After growth size_ moves only to the last byte written: 100 bytes grown to 200 for a write
  // ending at 102 give a size_ of 102, and the spare room is not stored.
  if (pos_ > size_) size_ = pos_;
}

void RecordStream::writeInts(const int32_t* values, int32_t count) {
  if (count <= 0) return;
  if (counting) {
    countedSize += count * 4;
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    put(values, static_cast<std::size_t>(count) * 4);
  } else {
    for (int32_t i = 0; i < count; ++i) writeInt(values[i]);
  }
}

bool RecordStream::commit() {
  if (counting) {
    const std::size_t counted = countedSize > 0 ? static_cast<std::size_t>(countedSize) : 0;
    if (streamToFile) {
      out_ = std::make_unique<textfile::AtomicFile>(fileName, flushToDisk);
      allocate(kChunk);
    } else {
      allocate(counted);
    }
    // Treating the whole capacity as data lets writeInt and writeByte store in place; filled_
    // stays 0 because nothing is defined yet.
    size_ = capacity_;
    return true;
  }
  if (out_) {
    flushPiece();
    // Taken out of the member first, so the stream no longer holds the file even if its commit
    // throws.
    auto file = std::move(out_);
    file->commit();
    return true;
  }
  // Writes run from position 0, so everything below the position is
  // defined; a writer that wrote less than it counted leaves zeros.
  std::size_t defined = std::max(filled_, pos_);
  // With 100 bytes counted and 92 written, bytes 92 to 99 are cleared. In a loaded buffer filled_
  // already covers everything, so nothing is.
  if (defined < size_) std::memset(data_.get() + defined, 0, size_ - defined);
  filled_ = size_;
  textfile::writeAtomically(fileName, bufferBytes(), flushToDisk);
  return true;
}
