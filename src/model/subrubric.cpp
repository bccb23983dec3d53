#include "model/subrubric.h"

#include "model/arena.h"
#include "model/records.h"
#include "model/recordstream.h"

using namespace records;

SubRubric::SubRubric(Rubric* ownerRubric) : owner(ownerRubric) {
  remedies = std::make_unique<RemedyList>(nullptr, this);
}

SubRubric::~SubRubric() = default;

void* SubRubric::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void SubRubric::operator delete(void* p) noexcept { modelarena::freeNode(p); }

// ---- records ----

void SubRubric::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  // Read with a pointer of our own, as the remedy list is.
  const char* p = stream->cursor();
  const char* const end = stream->limit();
  if (p == end) RecordStream::pastEnd();
  reference = checkSwitch(static_cast<uint8_t>(*p++));
  if (p == end) RecordStream::pastEnd();
  flags = checkFlags(static_cast<uint8_t>(*p++));
  if (end - p < 4) RecordStream::pastEnd();
  const int32_t length = intAt(p);
  p += 4;
  if (length > 0) {
    if (end - p < length) RecordStream::pastEnd();
    text.refer({p, static_cast<std::size_t>(length)});
    p += length;
  } else {
    text.refer({});
  }
  stream->moveTo(p);
  remedies->loadFromStream(stream);
  requireNoRemediesOnReference(reference, *remedies);
}

void SubRubric::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  stream->writeByte(reference ? 1 : 0);
  stream->writeByte(flags);
  stream->writeString(text);
  remedies->saveToStream(stream);
}
