// Reads arbitrary bytes as a glossary file, then renders texts with it and
// searches a small repertory indexed with it. Nothing may crash or read
// past a buffer; the rendering of a text without glossary words is the text
// without its tags.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/glossary.h"
#include "analysis/wordsearch.h"
#include "model/repertory.h"

namespace {

Repertory& repertory() {
  static Repertory* root = [] {
    auto* r = new Repertory;
    const char* const texts[] = {"<B>THIRST, night", "fear of death, alone, when", "\xc1\xee\xeb\xfc \xb8\xeb\xea\xe0",
                                 "<", "a<I", ""};
    Chapter* chapter = r->chapters->newChapter();
    chapter->name = "\xc3\xce\xcb\xce\xc2\xc0";
    for (int k = 0; k < 6; ++k) {
      Rubric* rubric = chapter->newRubric();
      rubric->text = texts[k];
      SubRubric* sub = rubric->newSubRubric();
      sub->text = texts[(k + 1) % 6];
    }
    return r;
  }();
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Glossary glossary = Glossary::parse(bytes);
  for (const char* text : {"<B>THIRST, night", "fear of death, alone, when", "of", "x, of.", "<", "a<I"})
    glossary.render(text);
  glossary.render(bytes);
  if (Glossary().render("<I>zz, 1 (q)") != "zz, 1 (q)") std::abort();
  const WordIndex index(repertory(), &glossary);
  // Every equivalent's words as a query, whole and as a prefix.
  int queries = 0;
  glossary.forEach([&](std::string_view, const GlossaryEntry& entry) {
    for (const std::string& e : entry.equivalents)
      if (queries++ < 16) {
        const WordSearchResult r = index.search(e);
        if (!r.error.empty() && !r.hits.empty()) std::abort();
        index.search(e + "* -" + e);
      }
  });
  return 0;
}
