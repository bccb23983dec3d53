// Imports arbitrary text sources: the first two bytes give the length of the
// chapter list (little-endian, cut to the bytes that follow), then comes the
// chapter list and after it the rubric text, either with any bytes, zero
// bytes included. Nothing may crash or read past the data, and what was
// built must hold together; for every sixteenth input, the database records
// of the model must load back and save as the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "model/recordstream.h"
#include "model/repertory.h"
#include "model/textimport.h"

namespace {

void checkList(const RemedyList& list, int32_t names) {
  for (int32_t i = 0; i < list.entryCount(); ++i) {
    RemedyEntry e = list.entry(i);
    if (e.remedy < 0 || e.remedy >= names || e.grade < 1 || e.grade > 4) std::abort();
  }
  if (list.entryCount() == 0 && list.sourceLength() != 0) std::abort();
}

std::string_view saved(const Repertory& root, RecordStream& out) {
  out.countedSize = 0;
  out.counting = 1;
  root.saveToStream(&out);
  out.commit();
  out.counting = 0;
  root.saveToStream(&out);
  return out.bufferBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::size_t declared = size >= 2 ? data[0] | static_cast<std::size_t>(data[1]) << 8 : 0;
  const std::size_t rest = size >= 2 ? size - 2 : 0;
  const std::size_t split = std::min(declared, rest);
  std::string_view tree(bytes + (size >= 2 ? 2 : size), split);
  std::string_view text(tree.data() + split, rest - split);

  Repertory root;
  importTextSourcesFromMemory(&root, tree, text);
  if (size % 16 == 0) {
    RecordStream a, b;
    headerWordExpected = true;
    const std::string bytes(saved(root, a));
    Repertory loaded;
    RecordStream in;
    in.loadBytes(bytes);
    loaded.loadFromStream(&in);  // a refused record throws, which ends the fuzzer
    if (saved(loaded, b) != bytes) std::abort();
  }

  const int32_t names = root.remedyNames->count();
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
    Chapter* chapter = root.chapters->chapter(c);
    for (int bit = 1; bit <= 128; bit <<= 1) {
      const auto s = static_cast<ViewSelector>(bit);
      for (int32_t i = 0; i < chapter->viewCount(s); ++i)
        if (!chapter->viewEntry(i, s)) std::abort();
    }
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      Rubric* rubric = chapter->rubric(r);
      if ((rubric->flags & 3) != 3) std::abort();
      if (rubric->reference && (rubric->remedies->entryCount() != 0 || rubric->subRubricCount() != 0)) std::abort();
      checkList(*rubric->remedies, names);
      for (int32_t s = 0; s < rubric->subRubricCount(); ++s) checkList(*rubric->subRubric(s)->remedies, names);
    }
  }
  for (int32_t i = 0; i < root.chapters->generalModalityCount; ++i)
    if (!root.chapters->generalModalities[i]) std::abort();
  return 0;
}
