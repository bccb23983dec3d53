/*
 * Builds sub-rubrics in arena memory and saves each as a record of reference byte, flags, text and
 * remedy list, which loading reads back through a cursor.
 */
#include "model/subrubric.h"

#include "model/arena.h"
#include "model/records.h"
#include "model/recordstream.h"

using namespace records;

void records::refuseRemediesOnReference() { throw StreamError("record stream: cross-reference with remedies"); }

SubRubric::SubRubric(Rubric* ownerRubric) : owner(ownerRubric) {
  // Loading and saving dereference remedies unchecked, so even an empty sub-rubric needs a list.
  remedies = std::make_unique<RemedyList>(nullptr, this);
}

SubRubric::~SubRubric() = default;

void* SubRubric::operator new(std::size_t bytes) { return modelarena::allocateNode(bytes); }
void SubRubric::operator delete(void* p) noexcept { modelarena::freeNode(p); }

// ---- records ----

void SubRubric::loadFromStream(RecordStream* stream) {
  if (!stream) return;
  remedies->clearEntries();
  RecordCursor in(*stream);
  EntryScan scan;
  readSubRubric(*this, in, scan);
  scan.handBack(*stream);
  in.handBack(*stream);
}

void SubRubric::saveToStream(RecordStream* stream) const {
  if (!stream) return;
  // Any nonzero reference is stored as 1: a 2 would not survive saving.
  stream->writeByte(reference ? 1 : 0);
  stream->writeByte(flags);
  stream->writeString(text);
  remedies->saveToStream(stream);
}
