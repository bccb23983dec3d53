// The branding file logo.uxp: the application title, the places and colours
// of the splash window's contact labels, and the splash picture.
//
// Layout of the file: a header ending with the first byte of value 0, then a
// Windows bitmap file. The header holds the title (cp1251), a "^", and
// fifteen integers written as C literals (decimal, 0x hexadecimal, leading-0
// octal, optionally signed) separated by white space: three label layouts of
// top, left, font size, font colour and background colour each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logofile {

// One label's place and look. Colours are 0x00BBGGRR values, or a system
// colour code with the top bit set.
struct LabelLayout {
  int32_t top = 0;
  int32_t left = 0;
  int32_t fontSize = 0;
  int32_t fontColor = 0;
  int32_t color = 0;
};

inline constexpr int kLayoutCount = 3;
// Longest title kept; a longer one is cut to this many bytes.
inline constexpr std::size_t kMaxTitle = 254;

struct Logo {
  // True when the header has its "^" and all fifteen integers; only then do
  // title and labels mean anything.
  bool headerValid = false;
  std::string title;  // cp1251
  LabelLayout labels[kLayoutCount];
  // The bytes after the header's 0 byte; empty when the file has no 0 byte.
  std::string picture;
};

// Splits a whole branding file into its parts. Never fails.
Logo parse(std::string_view file);

// Reads and splits the file; nothing when it cannot be opened or read.
std::optional<Logo> read(const std::string& path);

// Reads one integer the way C's strtol with base 0 does: leading white
// space, an optional sign, then "0x"/"0X" hexadecimal, leading-0 octal or
// decimal; the longest valid prefix counts. The value saturates at the 64-bit
// range, as strtol's does, and is then kept modulo 2^32, so 0xFF000005 gives
// the negative int32 a system colour code needs. On success advances pos
// past the number; nothing (pos unchanged) when no digit follows.
std::optional<int32_t> readCInteger(std::string_view text, std::size_t& pos);

}  // namespace logofile
