// Loads arbitrary bytes as a database file image. A damaged image must end
// in StreamError with an empty model; nothing may crash or read past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/repertory.h"
#include "model/recordstream.h"

namespace {

// What every accepted model holds: only what an import can produce.
void checkList(const RemedyList& list, int32_t names, bool reference) {
  if (reference && list.entryCount() != 0) std::abort();
  for (int32_t i = 0; i < list.entryCount(); ++i) {
    const RemedyEntry e = list.entry(i);
    if (e.remedy < 0 || e.remedy >= names || e.grade < 1 || e.grade > 4) std::abort();
  }
}

void checkClass(uint8_t reference, uint8_t flags) {
  if (reference > 1 || (flags & 3) != 3 || (flags & ~31) != 0) std::abort();
}

void checkInvariants(const Repertory& root) {
  const int32_t names = root.remedyNames->count();
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
    const Chapter* chapter = root.chapters->chapter(c);
    if (chapter->continuation > 1) std::abort();
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      checkClass(rubric->reference, rubric->flags);
      checkList(*rubric->remedies, names, rubric->reference != 0);
      if (rubric->reference && rubric->subRubricCount() != 0) std::abort();
      for (int32_t k = 0; k < rubric->subRubricCount(); ++k) {
        const SubRubric* sub = rubric->subRubric(k);
        checkClass(sub->reference, sub->flags);
        checkList(*sub->remedies, names, sub->reference != 0);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  headerWordExpected = true;
  Repertory root;
  RecordStream stream;
  try {
    stream.loadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    root.loadFromStream(&stream);
  } catch (const StreamError&) {
    if (root.chapters->chapterCount() != 0 || root.remedyNames->count() != 0) std::abort();
    return 0;
  }
  checkInvariants(root);
  // What loaded must be walkable and save to what it was read from, up to
  // the normalised bytes (header word, flag bytes, lengths of empty texts).
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
    Chapter* chapter = root.chapters->chapter(c);
    for (int bit = 1; bit <= 128; bit <<= 1) {
      const auto s = static_cast<ViewSelector>(bit);
      for (int32_t i = 0; i < chapter->viewCount(s); ++i)
        if (!chapter->viewEntry(i, s)) std::abort();
    }
  }
  RecordStream out;
  root.saveToStream(&out);
  out.commit();
  const int32_t counted = out.countedSize;
  out.counting = 0;
  root.saveToStream(&out);
  if (static_cast<int64_t>(out.bufferBytes().size()) != counted || out.position() != counted) std::abort();
  return 0;
}
