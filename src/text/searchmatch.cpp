/*
 * Compares a row with a search text in a single pass, skipping tags and lower-casing as it goes,
 * so no copy of the row is made.
 */
#include "text/searchmatch.h"

#include "text/cp1251.h"

namespace search {

std::string normalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      // May step past the end after a cut-off tag; the loop condition then stops. "<b>Abc" gives
      // "abc".
      i += 3;
      continue;
    }
    out.push_back(static_cast<char>(cp1251::toLower(static_cast<unsigned char>(text[i]))));
    ++i;
  }
  return out;
}

bool matchesLowered(std::string_view rowText, std::string_view lowered) {
  if (lowered.empty()) return false;
  std::size_t q = 0;
  for (std::size_t i = 0; i < rowText.size() && q < lowered.size();) {
    if (rowText[i] == '<') {
      i += 3;
      continue;
    }
    if (cp1251::toLower(static_cast<unsigned char>(rowText[i])) != static_cast<unsigned char>(lowered[q]))
      return false;
    ++i;
    ++q;
  }
  // False when the row ran out before the whole search text was matched.
  return q == lowered.size();
}

std::string lowered(std::string_view searchText) { return cp1251::toLower(searchText); }

bool matches(std::string_view rowText, std::string_view searchText) {
  return matchesLowered(rowText, lowered(searchText));
}

}  // namespace search
