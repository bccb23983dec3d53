// Compiling the repertory from its text sources: tree.txt (the chapters)
// and 1.txt (the rubric text of all chapters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Repertory;

// Appends the chapters of the chapter-list file to the root's chapter list,
// fills them from the rubric-text file, interns remedy names, applies the
// post-pass and builds the derived views. A file that cannot be read throws
// FileError. Returns the names of chapters whose heading was not found.
std::vector<std::string> importTextSources(Repertory* root, const std::string& chapterListPath,
                                           const std::string& rubricTextPath);

// The same on texts already in memory.
std::vector<std::string> importTextSourcesFromMemory(Repertory* root, std::string_view chapterList,
                                                     std::string_view rubricText);

// Whether any chapter has a rubric: sources that give none (no heading
// found, or a text whose line ends were not recognised) leave only empty
// chapters, which are no repertory worth storing.
bool hasRubrics(const Repertory& root);

struct NormalizedToken {
  std::string abbreviation;  // empty: the token is rejected
  uint8_t grade = 1;
};
NormalizedToken normalizeRemedyToken(std::string_view token);
