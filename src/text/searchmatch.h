// The match rule of the search boxes: a row matches when its text, with the
// inline tags left out and lower-cased in cp1251, begins with the search
// text, also lower-cased. An empty search text matches nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace search {

// The text as the rule compares it: each "<" with the two bytes after it
// left out, the rest lower-cased.
std::string normalize(std::string_view text);

bool matches(std::string_view rowText, std::string_view searchText);
// The same with a search text already lower-cased (the walk over many rows).
bool matchesLowered(std::string_view rowText, std::string_view loweredSearchText);

// Lower-cases the search text as the rule does (cp1251).
std::string lowered(std::string_view searchText);

// The first position from `start` below `count` whose text matches, or -1
// (also for a start outside). textAt(i) gives the text of position i, or
// null for a position that has none.
template <class TextAt>
int32_t findFrom(int32_t start, int32_t count, std::string_view searchText, TextAt textAt) {
  if (start < 0 || start >= count) return -1;
  const std::string query = lowered(searchText);
  for (int32_t i = start; i < count; ++i) {
    const auto* text = textAt(i);
    if (text && matchesLowered(*text, query)) return i;
  }
  return -1;
}

}  // namespace search
