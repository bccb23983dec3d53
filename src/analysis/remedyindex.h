// The remedy index of the help's Gibson topic: every remedy of the
// repertory with the number of rubrics and sub-rubrics that list it, by
// grade.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Repertory;

// One remedy of the repertory with the number of rubrics and sub-rubrics
// in whose lists it stands with grade 1, 2, 3 and 4.
struct RemedyGrades {
  std::string name;  // cp1251
  std::array<int32_t, 4> byGrade{};
};

// Every name of the remedy-name table, sorted case-insensitively, with its
// counts. A list that names a remedy twice counts its first entry only.
std::vector<RemedyGrades> remedyGradeIndex(const Repertory& root);
