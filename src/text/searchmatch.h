// The match rule of the search boxes: a row matches when its text, with the
// inline tags left out and lower-cased in cp1251, begins with the search
// text, also lower-cased. An empty search text matches nothing.
#pragma once

#include <string>
#include <string_view>

namespace search {

// The text as the rule compares it: each "<" with the two bytes after it
// left out, the rest lower-cased.
std::string normalize(std::string_view text);

bool matches(std::string_view rowText, std::string_view searchText);
// The same with a search text already lower-cased (the walk over many rows).
bool matchesLowered(std::string_view rowText, std::string_view loweredSearchText);

}  // namespace search
