#include "ui/SearchText.h"

#include "text/cp1251.h"

std::string normalizeForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      i += 3;  // the tag and the two characters after its "<"
      continue;
    }
    out.push_back(static_cast<char>(cp1251::toLower(static_cast<unsigned char>(text[i]))));
    ++i;
  }
  return out;
}

bool searchTextMatchesLowered(std::string_view rowText, std::string_view lowered) {
  if (lowered.empty()) return false;
  // Walks the row text as normalizeForSearch would, without building it.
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
  return q == lowered.size();
}

bool searchTextMatches(std::string_view rowText, std::string_view searchText) {
  return searchTextMatchesLowered(rowText, cp1251::toLower(searchText));
}
