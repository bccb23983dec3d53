/*
 * Names sit in a vector in the order they were added, beside a hash index from lower-cased name to
 * position. Both grow in add and are emptied in clear, so a position from indexOf stays valid for
 * at until then.
 */
#include "model/remedynames.h"

#include <algorithm>

#include "text/cp1251.h"

const std::string& RemedyNames::at(int32_t position) const {
  static const std::string empty;
  if (position < 0 || position >= count()) return empty;
  return names_[static_cast<std::size_t>(position)];
}

int32_t RemedyNames::add(std::string name) {
  const int32_t position = count();
  // try_emplace keeps the earlier position of an equal name, so the index
  // always answers with the first match.
  firstByLower_.try_emplace(cp1251::toLower(name), position);
  // The index key is taken from the name before this move, which may leave it empty.
  names_.push_back(std::move(name));
  return position;
}

void RemedyNames::reserve(std::size_t count) {
  names_.reserve(count);
  firstByLower_.reserve(count);
}

int32_t RemedyNames::indexOf(std::string_view name) const {
  auto it = firstByLower_.find(cp1251::toLower(name));
  return it == firstByLower_.end() ? -1 : it->second;
}

void RemedyNames::clear() {
  // Swapping with an empty temporary gives up the capacity, which clear() would keep.
  std::vector<std::string>().swap(names_);
  std::unordered_map<std::string, int32_t>().swap(firstByLower_);
}

std::vector<std::string> RemedyNames::sortedNames() const {
  std::vector<std::string> sorted = names_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return cp1251::compareIgnoreCase(a, b) < 0;
  });
  return sorted;
}
