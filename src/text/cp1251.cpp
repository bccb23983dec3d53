/*
 * Maps cp1251 bytes to Unicode and back, and builds UTF-8 conversion, casing, comparison and
 * search on those mappings. One table of 128 code points serves both directions: indexed by byte
 * one way, scanned for the code the other way. Case-insensitive work goes through a second pair of
 * tables, built once on first use and only read afterwards, so each letter costs one array lookup.
 * Bytes are cast to unsigned char before indexing, because a plain char may be negative from 0x80
 * up.
 */
#include "text/cp1251.h"

#include <array>

namespace cp1251 {
namespace {

// Indexed by byte - 0x80. The entries must stay distinct, or the reverse scan would return the
// lower byte for both.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Upper-case byte, lower-case byte: the pairs outside A-Z and А-я.
constexpr unsigned char kExtraPairs[][2] = {
    {0xA8, 0xB8},  // Ё ё
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

// Starts with every byte mapped to itself, then overwrites the letters that have a counterpart. In
// the ranges A-Z and 0xC0-0xDF the lower-case form is 32 higher, so 0xC0 pairs with 0xE0; the
// irregular pairs come from kExtraPairs.
struct Tables {
  std::array<unsigned char, 256> lower{};
  std::array<unsigned char, 256> upper{};
  Tables() {
    for (int i = 0; i < 256; ++i) lower[i] = upper[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) {
      lower[c] = static_cast<unsigned char>(c + 32);
      upper[c + 32] = static_cast<unsigned char>(c);
    }
    for (int c = 0xC0; c <= 0xDF; ++c) {
      lower[c] = static_cast<unsigned char>(c + 32);
      upper[c + 32] = static_cast<unsigned char>(c);
    }
    for (const auto& p : kExtraPairs) {
      lower[p[0]] = p[1];
      upper[p[1]] = p[0];
    }
  }
};

// A function-local static is built at the first call, so callers that run during static
// initialisation also find it filled.
const Tables& tables() {
  static const Tables t;
  return t;
}

// Three bytes are enough because the input comes from toUnicode, whose highest value is U+2122.
// For example, U+0410 becomes D0 90 and U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t toUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : char32_t(kHigh[byte - 0x80]);
}

int fromUnicode(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  // The letters U+0410 to U+044F are contiguous in both sets, so arithmetic replaces the scan:
  // U+0430 gives 0x20 + 0xC0 = 0xE0. The remaining high characters, such as U+0401 at 0xA8, are
  // found by the scan below.
  if (code >= 0x0410 && code <= 0x044F) return static_cast<int>(code - 0x0410 + 0xC0);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == code) return 0x80 + i;
  return -1;
}

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) appendUtf8(out, toUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string fromUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    std::size_t len;
    if (b < 0x80) { c = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    // A sequence that would run past the end yields one '?' and ends the conversion; this check
    // also keeps the reads of s[i + k] in bounds.
    if (i + len > s.size()) { out += '?'; break; }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    // Only the lead byte is given up, so the bytes after it are examined afresh: D0 41 gives "?A".
    if (!ok) { out += '?'; ++i; continue; }
    i += len;
    int byte = fromUnicode(c);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

unsigned char toLower(unsigned char byte) { return tables().lower[byte]; }
unsigned char toUpper(unsigned char byte) { return tables().upper[byte]; }

std::string toLower(std::string_view text) {
  std::string out(text);
  lowerInPlace(out);
  return out;
}

void lowerInPlace(std::string& text) {
  const auto& t = tables().lower;
  for (char& ch : text) ch = static_cast<char>(t[static_cast<unsigned char>(ch)]);
}

std::string toUpper(std::string_view text) {
  std::string out(text);
  const auto& t = tables().upper;
  for (char& ch : out) ch = static_cast<char>(t[static_cast<unsigned char>(ch)]);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& t = tables().lower;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (t[static_cast<unsigned char>(a[i])] != t[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

// Returns 0 only for identical texts, unlike equalsIgnoreCase, which ignores case differences
// altogether. Letters rank by lower-cased byte value, not alphabetically: 0xB8 (ё) comes before
// 0xE0 (а).
int compareIgnoreCase(std::string_view a, std::string_view b) {
  const auto& t = tables().lower;
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int x = t[static_cast<unsigned char>(a[i])], y = t[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Here the texts differ in case at most, and the raw bytes settle the order: "A" (0x41) goes
  // before "a" (0x61).
  return compareBytes(a, b);
}

int compareBytes(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

std::size_t findIgnoreCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return std::string_view::npos;
  const auto& t = tables().lower;
  // The bound keeps text[i + k] inside the text for every k below the pattern's length.
  for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < pattern.size() &&
           t[static_cast<unsigned char>(text[i + k])] == t[static_cast<unsigned char>(pattern[k])])
      ++k;
    if (k == pattern.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace cp1251
