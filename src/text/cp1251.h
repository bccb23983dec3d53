// Code page 1251 texts: the mapping to Unicode, casing and comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code point of a cp1251 byte (0x98, undefined in the code page, maps to U+0098).
char32_t toUnicode(unsigned char byte);

// The cp1251 byte of a code point, or -1 when the code page has none.
int fromUnicode(char32_t code);

// UTF-8 form of a cp1251 text.
std::string toUtf8(std::string_view text);

// cp1251 form of a UTF-8 text; characters outside the code page become '?'.
std::string fromUtf8(std::string_view utf8);

// Casing: the simple case mapping restricted to the letters whose
// counterpart is also in the code page; every other byte maps to itself.
unsigned char toLower(unsigned char byte);
unsigned char toUpper(unsigned char byte);
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
void lowerInPlace(std::string& text);

// Equality after lower-casing.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Order of the sorted exports: the lower-cased bytes as unsigned values,
// then the raw bytes. Negative, zero or positive.
int compareIgnoreCase(std::string_view a, std::string_view b);

// Byte order: unsigned values, a proper prefix before the longer text.
int compareBytes(std::string_view a, std::string_view b);

// Position of the first case-insensitive occurrence of a pattern, or npos.
std::size_t findIgnoreCase(std::string_view text, std::string_view pattern);
inline bool containsIgnoreCase(std::string_view text, std::string_view pattern) {
  return findIgnoreCase(text, pattern) != std::string_view::npos;
}

}  // namespace cp1251
