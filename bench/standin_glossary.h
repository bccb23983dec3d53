// The glossary of the benchmarks: the bundled one when it is in the tree;
// until then a stand-in of the same size: the test glossary's lines, and for
// every other English word of the repertory two Russian-looking words (its
// letters transliterated, and that with an adjective's ending), so that the
// stemmer, the tables and the rendering have as much to do.
#pragma once

#include <string>

#include "analysis/glossary.h"
#include "text/cp1251.h"
#include "text/textfile.h"

inline const Glossary& benchGlossary(const Repertory& root) {
  static const Glossary* g = [&root] {
    auto* out = new Glossary;
    if (out->load(TARVO_SOURCE_DIR "/data/kent/glossary-ru.txt")) return out;
    std::string text = textfile::readAll(TARVO_SOURCE_DIR "/tests/core/glossary-ru.txt");
    static const char* const letters[26] = {"\xe0", "\xe1", "\xf6", "\xe4", "\xe5", "\xf4", "\xe3", "\xf5", "\xe8",
                                            "\xe9", "\xea", "\xeb", "\xec", "\xed", "\xee", "\xef", "\xea", "\xf0",
                                            "\xf1", "\xf2", "\xf3", "\xe2", "\xe2", "\xea\xf1", "\xfb", "\xe7"};
    std::string word;
    for (const auto& [w, count] : glossaryCoverage(root, Glossary::parse(text)).uncovered) {
      word.clear();
      for (char c : w) word += c >= 'a' && c <= 'z' ? letters[c - 'a'] : std::string(1, c);
      word = cp1251::toUtf8(word);
      text += w + "\t" + word + "; " + word + "\xd0\xbd\xd1\x8b\xd0\xb9\n";  // ...ный
    }
    *out = Glossary::parse(text);
    return out;
  }();
  return *g;
}
