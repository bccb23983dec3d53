// Splits arbitrary bytes as a branding file. Nothing may crash or read past
// the data; the parts must be what the bytes say, and every integer of the
// header must read as the C library's strtol reads it.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/logofile.h"

namespace {

// The C library's reading of one integer at pos, kept modulo 2^32; false
// when no digit follows.
bool libraryReads(const std::string& text, std::size_t pos, int32_t& value, std::size_t& end) {
  const char* start = text.c_str() + pos;
  char* stop = nullptr;
  errno = 0;
  const long long v = std::strtoll(start, &stop, 0);
  if (stop == start) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
  end = pos + static_cast<std::size_t>(stop - start);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const logofile::Logo logo = logofile::parse(file);

  const std::size_t zero = file.find('\0');
  if (zero == std::string_view::npos) {
    if (logo.headerValid || !logo.picture.empty() || !logo.title.empty()) std::abort();
  } else {
    if (logo.picture != file.substr(zero + 1)) std::abort();
    const std::string_view header = file.substr(0, zero);
    const std::size_t caret = header.find('^');
    if (caret == std::string_view::npos && logo.headerValid) std::abort();
    if (logo.headerValid && logo.title != header.substr(0, std::min(caret, logofile::kMaxTitle))) std::abort();
  }
  if (!logo.headerValid && !logo.title.empty()) std::abort();

  // Every starting place of the header (the bytes up to the first 0, which
  // is where the C library stops too).
  const std::string header(file.substr(0, zero == std::string_view::npos ? size : zero));
  for (std::size_t pos = 0; pos < header.size() && pos < 64; ++pos) {
    std::size_t at = pos;
    const std::optional<int32_t> ours = logofile::readCInteger(header, at);
    int32_t theirs = 0;
    std::size_t end = 0;
    const bool read = libraryReads(header, pos, theirs, end);
    if (ours.has_value() != read) std::abort();
    if (read && (*ours != theirs || at != end)) std::abort();
    if (!read && at != pos) std::abort();
  }
  return 0;
}
