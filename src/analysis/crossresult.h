// The result of the cross: the remedies present in every counted line of the
// case (a switched-off line takes no part), heaviest first, with their
// gradient sum, line weights included, as weight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CaseEngine;
class Repertory;

struct CrossEntry {
  std::string name;  // cp1251
  int32_t weight = 0;
  std::string fullName = {};  // cp1251; filled by the case analysis when known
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
  // result as it was and gives false. Switched-off lines are left out; with
  // every line off nothing qualifies.
  bool compute(const CaseEngine& engine, const Repertory& root);

 private:
  std::vector<CrossEntry> results_;
};
