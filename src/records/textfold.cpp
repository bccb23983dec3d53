/*
 * Walks UTF-8 text character by character to fold, check or repair it, and turns typed words into
 * a full-text query. decode alone judges what is well formed; mapCharacters, isUtf8 and validUtf8
 * loop over it and rely on it to move the index forward even when it fails. searchQuery repairs
 * and folds the text before cutting it into words. Nothing is kept between calls.
 */
#include "records/textfold.h"

#include <cstdint>

namespace records {

namespace {

// Decodes one well-formed character at `i`, advancing it; -1 (and one byte)
// for an ill-formed sequence.
int32_t decode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  int32_t code = 0;
  // C0 and C1 could begin only overlong two-byte forms; refusing them here is why the overlong
  // test below has no two-byte case.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    code = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    code = b0 & 0x07;
  } else {
    ++i;
    return -1;
  }
  // Callers keep i below s.size(), so the subtraction cannot wrap.
  if (s.size() - i < static_cast<std::size_t>(length)) {
    ++i;
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    code = code << 6 | (b & 0x3F);
  }
  // E0 80 AF, for example, gives 0x2F, which fits in one byte, and is refused.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += static_cast<std::size_t>(length);
  return code;
}

// Expects a valid code point and checks nothing: 0x435 becomes D0 B5.
void encode(std::string& out, int32_t code) {
  const auto c = static_cast<uint32_t>(code);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// «ё» is D1 91, «Ё» D0 81; «е» D0 B5, «Е» D0 95.
template <class Map>
std::string mapCharacters(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const int32_t code = decode(s, i);
    // Ill-formed bytes are copied unchanged, so folding alone never repairs a text.
    if (code < 0) {
      out.append(s.substr(start, i - start));
      continue;
    }
    const int32_t mapped = map(code);
    if (mapped == code)
      out.append(s.substr(start, i - start));
    else
      encode(out, mapped);
  }
  return out;
}

}  // namespace

std::string foldYo(std::string_view utf8) {
  return mapCharacters(utf8, [](int32_t c) { return c == 0x451 ? 0x435 : c == 0x401 ? 0x415 : c; });
}

std::string sortKey(std::string_view utf8) {
  return mapCharacters(utf8, [](int32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
    // Both letters lie outside the run А..я, so by code alone Ё would sort before А and ё after я.
    if (c == 0x401 || c == 0x451) return 0x435;      // Ё, ё
    return c;
  });
}

bool isUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();)
    if (decode(bytes, i) < 0) return false;
  return true;
}

std::string validUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    // decode skips one byte per failure, so a character cut short to E2 82 yields two replacement
    // marks.
    if (decode(bytes, i) < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(bytes.substr(start, i - start));
  }
  return out;
}

std::string searchQuery(std::string_view typed) {
  const std::string folded = foldYo(validUtf8(typed));
  std::string query;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (i < folded.size()) {
    while (i < folded.size() && blank(folded[i])) ++i;
    const std::size_t start = i;
    while (i < folded.size() && !blank(folded[i])) ++i;
    // Trailing blanks end here; going on would add an empty term.
    if (i == start) break;
    if (!query.empty()) query += ' ';
    query += '"';
    for (std::size_t k = start; k < i; ++k) {
      // Typing Ёж 5" gives "Еж"* "5"""*, the inner quote doubled so that it does not close the
      // term.
      if (folded[k] == '"') query += '"';
      // A zero byte would end the text for the tokenizer; it separates words.
      query += folded[k] == '\0' ? ' ' : folded[k];
    }
    query += "\"*";
  }
  return query;
}

// Bytes of multi-byte characters are all above 0x7F, so none is mistaken for a digit.
std::string digitsOf(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

}  // namespace records
