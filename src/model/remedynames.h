// The remedy-name table: an unsorted list of names. A remedy is a position
// in it. Adding appends and returns the new position; lookup is
// case-insensitive over the cp1251 alphabet and returns the first match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class RemedyNames {
 public:
  int32_t count() const { return static_cast<int32_t>(names_.size()); }
  // The name at a position; an empty text outside the list.
  const std::string& at(int32_t position) const;
  int32_t add(std::string name);
  // Room for `count` names in all (a load knows how many come).
  void reserve(std::size_t count);
  int32_t indexOf(std::string_view name) const;
  void clear();
  // Case-insensitive order of the export "LekList.txt".
  std::vector<std::string> sortedNames() const;

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, int32_t> firstByLower_;  // lower-cased name -> first position
};
