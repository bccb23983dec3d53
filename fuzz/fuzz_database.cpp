// Loads arbitrary bytes as a database file image. A damaged image must end
// in StreamError with an empty model; nothing may crash or read past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/model.h"
#include "model/nativefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  headerWordExpected = true;
  JTarvoData root;
  JNativeFile stream;
  try {
    stream.loadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    root.loadFromStream(&stream);
  } catch (const StreamError&) {
    if (root.chapters->chapterCount() != 0 || root.AllLek->count() != 0) std::abort();
    return 0;
  }
  // What loaded must be walkable and save to what it was read from, up to
  // the normalised bytes (header word, flag bytes, lengths of empty texts).
  for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
    JChapt* chapter = root.chapters->chapter(c);
    for (int s = 1; s <= 128; s <<= 1)
      for (int32_t i = 0; i < chapter->viewCount(s); ++i)
        if (!chapter->viewEntry(i, s)) std::abort();
  }
  JNativeFile out;
  root.saveToStream(&out);
  out.commit();
  const int32_t counted = out.countedSize;
  out.counting = 0;
  root.saveToStream(&out);
  if (static_cast<int64_t>(out.bufferBytes().size()) != counted || out.position() != counted) std::abort();
  return 0;
}
