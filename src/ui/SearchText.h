// Prefix search over rubric and sub-rubric texts, shared by the browser's
// and the cross arms' search boxes.
#pragma once

#include <string>
#include <string_view>

// The text with every "<" and the two characters after it removed (fewer at
// the end of the text), then lower-cased in cp1251.
std::string normalizeForSearch(std::string_view text);

// True when normalizeForSearch(rowText) begins with searchText lower-cased.
// The search text's own tags stay; an empty search text matches nothing.
bool searchTextMatches(std::string_view rowText, std::string_view searchText);

// The same with a search text already lower-cased (a loop over many rows
// lower-cases it once).
bool searchTextMatchesLowered(std::string_view rowText, std::string_view loweredSearchText);
