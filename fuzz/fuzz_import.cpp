// Imports arbitrary text sources: the bytes before the first zero byte are
// the chapter list, the rest the rubric text. Nothing may crash or read past
// the data, and what was built must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/model.h"
#include "model/textimport.h"

namespace {

void checkList(const JLekList& list, int32_t names) {
  for (int32_t i = 0; i < list.entryCount(); ++i) {
    LekEntry e = list.entry(i);
    if (e.remedy < 0 || e.remedy >= names || e.grade < 1 || e.grade > 4) std::abort();
  }
  if (list.entryCount() == 0 && list.sourceLength() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(bytes, 0, size);
  const std::size_t split = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size;
  std::string_view tree(bytes, split);
  std::string_view text = split < size ? std::string_view(bytes + split + 1, size - split - 1) : std::string_view();

  JTarvoData root;
  importTextSourcesFromMemory(&root, tree, text);

  const int32_t names = root.AllLek->count();
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
    JChapt* chapter = root.chapters->chapter(c);
    for (int s = 1; s <= 128; s <<= 1)
      for (int32_t i = 0; i < chapter->viewCount(s); ++i)
        if (!chapter->viewEntry(i, s)) std::abort();
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      JProperty* rubric = chapter->rubric(r);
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
