// The result of the cross: the remedies present in every line of the case,
// heaviest first, with their gradient sum as weight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CaseEngine;
class Repertory;

struct CrossEntry {
  std::string name;  // cp1251
  int32_t weight = 0;
  bool operator==(const CrossEntry&) const = default;
};

class CrossResult {
 public:
  void clearResults() { results_.clear(); }
  // Inserts before the first entry that is lighter, or of equal weight with
  // a name not less than this one (byte order); else appends.
  void addResult(std::string name, int32_t weight);
  // The entry at an index; an empty name and weight 0 outside.
  CrossEntry resultAt(int32_t index) const;
  int32_t count() const { return static_cast<int32_t>(results_.size()); }

  // Refills the result from the case. A case without lines leaves the
  // result as it was and gives false. A switched-off line still counts as a
  // line, so while one is off no remedy qualifies.
  bool compute(const CaseEngine& engine, const Repertory& root);

 private:
  std::vector<CrossEntry> results_;
};
