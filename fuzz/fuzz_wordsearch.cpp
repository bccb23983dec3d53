// Runs arbitrary bytes as a word-search query over a small repertory,
// indexed with a small Russian glossary. The
// matcher must not crash, an error must come without hits, and the hits must
// be symptoms of the repertory in its order, each once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "analysis/glossary.h"
#include "analysis/wordsearch.h"
#include "model/repertory.h"

namespace {

Repertory& repertory() {
  static Repertory* root = [] {
    auto* r = new Repertory;
    const char* const texts[] = {"<B>Pain, morning", "<I>worse-evening", "\xc1\xee\xeb\xfc \xb8\xeb\xea\xe0", "<", "a<I",
                                 ""};
    for (const char* name : {"Acon.", "nux-v", "Lach."}) r->remedyNames->add(name);
    for (int c = 0; c < 2; ++c) {
      Chapter* chapter = r->chapters->newChapter();
      chapter->name = c ? "\xc3\xce\xcb\xce\xc2\xc0" : "MIND";
      for (int k = 0; k < 6; ++k) {
        Rubric* rubric = chapter->newRubric();
        rubric->text = texts[k];
        rubric->remedies->appendEntry(k % 3, static_cast<uint8_t>(1 + k % 4));
        for (int s = 0; s < k % 3; ++s) {
          SubRubric* sub = rubric->newSubRubric();
          sub->text = texts[(k + s + 1) % 6];
          sub->remedies->appendEntry((k + s) % 3, static_cast<uint8_t>(1 + s));
        }
      }
    }
    return r;
  }();
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Glossary glossary = Glossary::parse(
      "pain\tÐ±Ð¾Ð»Ñ; Ð±Ð¾Ð»ÐµÐ·Ð½ÐµÐ½Ð½ÑÐ¹\n"  // боль; болезненный
      "morning\t?ÑÑÑÐ¾\n"  // утро
      "worse\tÑÑÐ¶Ðµ\nevening\t\n");  // хуже
  static const WordIndex index(repertory(), &glossary);
  const WordSearchResult r = index.search(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.error.empty() && !r.hits.empty()) std::abort();
  const ChapterList& list = *repertory().chapters;
  for (std::size_t i = 0; i < r.hits.size(); ++i) {
    const WordHit& h = r.hits[i];
    const Chapter* c = list.chapter(h.chapter);
    const Rubric* p = c ? c->rubric(h.rubric) : nullptr;
    if (!p || h.sub < -1 || h.sub >= p->subRubricCount()) std::abort();
    if (i > 0 && std::tie(r.hits[i - 1].chapter, r.hits[i - 1].rubric, r.hits[i - 1].sub) >=
                     std::tie(h.chapter, h.rubric, h.sub))
      std::abort();
    index.searchedText(h);
  }
  return 0;
}
