/*
 * Splits a branding file into title, label layouts and picture. The first 0 byte divides header
 * from picture, and the first "^" divides title from numbers, which readCInteger consumes one
 * after another through a shared position. Title and labels are filled in only after all the
 * numbers have been read, so a damaged header still yields the picture but no partial layout.
 */
#include "text/logofile.h"

#include <limits>

#include "text/textfile.h"

namespace logofile {
namespace {

bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of a digit in the given base, or -1.
int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

std::optional<int32_t> readCInteger(std::string_view text, std::size_t& pos) {
  std::size_t i = pos;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '0') {
    // "0x" counts as a prefix only when a hex digit follows; otherwise the
    // number is the lone 0.
    if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitValue(text[i + 2], 16) >= 0) {
      base = 16;
      i += 2;
    } else {
      // The leading 0 is not skipped: it counts as a digit, so a lone "0" is valid, and "08" reads
      // as 0 with pos left at the 8.
      base = 8;
    }
  }
  if (i >= text.size() || digitValue(text[i], base) < 0) return std::nullopt;

  constexpr uint64_t kLimit = uint64_t{1} << 63;  // |LONG_MIN|
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    int d = digitValue(text[i], base);
    if (d < 0) break;
    // Tests by division whether magnitude * base + d would pass 2^63, since the multiplication
    // itself could wrap. After an overflow the loop still consumes the remaining digits, so pos
    // ends behind the whole number.
    if (magnitude > (kLimit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      overflow = true;
    } else {
      magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
  }
  int64_t value;
  if (negative) {
    value = overflow ? std::numeric_limits<int64_t>::min()
                     : static_cast<int64_t>(0 - magnitude);
  } else {
    value = (overflow || magnitude >= kLimit) ? std::numeric_limits<int64_t>::max()
                                              : static_cast<int64_t>(magnitude);
  }
  pos = i;
  // Keeps the low 32 bits: 0xFF000005 becomes -16777211, and a value saturated at the maximum
  // becomes -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

Logo parse(std::string_view file) {
  Logo logo;
  std::size_t zero = file.find('\0');
  if (zero == std::string_view::npos) return logo;  // no header, no picture
  logo.picture.assign(file.substr(zero + 1));

  std::string_view header = file.substr(0, zero);
  std::size_t caret = header.find('^');
  if (caret == std::string_view::npos) return logo;

  int32_t values[kLayoutCount * 5];
  std::size_t pos = caret + 1;
  for (int32_t& v : values) {
    std::optional<int32_t> n = readCInteger(header, pos);
    if (!n) return logo;
    v = *n;
  }
  for (int k = 0; k < kLayoutCount; ++k) {
    // Five values per label: label 1 takes values 5 to 9.
    const int32_t* r = values + k * 5;
    logo.labels[k] = LabelLayout{r[0], r[1], r[2], r[3], r[4]};
  }
  logo.title.assign(header.substr(0, caret < kMaxTitle ? caret : kMaxTitle));
  logo.headerValid = true;
  return logo;
}

std::optional<Logo> read(const std::string& path) {
  std::string bytes;
  try {
    bytes = textfile::readAll(path);
  } catch (const textfile::FileError&) {
    return std::nullopt;
  }
  return parse(bytes);
}

}  // namespace logofile
