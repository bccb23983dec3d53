// Reads arbitrary bytes as a case file against a small repertory. Whatever
// the bytes, the reader must not crash, and afterwards every case line must
// stand for a symptom that carries the line's bit, one line per bit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "model/repertory.h"
#include "text/textfile.h"

namespace {

// Gives each of two chapters three rubrics, where rubric r owns r sub-rubrics, so that there are
// rubrics with none, one and two.
void buildRepertory(Repertory& root) {
  for (int c = 0; c < 2; ++c) {
    Chapter* chapter = root.chapters->newChapter();
    chapter->name = "C" + std::to_string(c);
    for (int r = 0; r < 3; ++r) {
      Rubric* rubric = chapter->newRubric();
      rubric->text = "R" + std::to_string(r);
      rubric->flags = 3;
      for (int s = 0; s < r; ++s) {
        SubRubric* sub = rubric->newSubRubric();
        sub->text = "<i>s" + std::to_string(s);
        sub->flags = 3;
      }
    }
  }
  // Four names cover every index used below: the highest comes at c = 1, r = 2, which enters
  // remedy 3 with grade 3.
  for (int k = 0; k < 4; ++k) root.remedyNames->add("rem" + std::to_string(k));
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 3; ++r) {
      Rubric* rubric = root.chapters->chapter(c)->rubric(r);
      rubric->remedies->appendEntry((c + r) % 4, static_cast<uint8_t>(1 + r));
      for (int s = 0; s < rubric->subRubricCount(); ++s)
        rubric->subRubric(s)->remedies->appendEntry((s + 1) % 4, 4);
    }
}

// The sub-rubric is looked at first; a line with neither pointer yields 0, which fails any bit
// test.
int32_t marksOf(const CaseLine& line) {
  return line.lineSubRubric ? line.lineSubRubric->marks : line.lineRubric ? line.lineRubric->marks : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps parallel fuzzing processes off each other's file; within one process the
  // same path is rewritten for each input.
  static const std::string path = "/tmp/tarvo-fuzz-case-" + std::to_string(::getpid()) + ".trv";
  textfile::writeAtomically(path, std::string_view(reinterpret_cast<const char*>(data), size));
  Repertory root;
  buildRepertory(root);
  CaseSession session(root);
  loadCase(&session.engine(), path, &root);
  const CaseEngine& engine = session.engine();
  for (int32_t i = 0; i < engine.lineCount(); ++i) {
    const CaseLine* line = engine.line(i);
    // Equal comparisons mean both pointers are set or both are null, so exactly one must be set.
    if (!line || (line->lineRubric != nullptr) == (line->lineSubRubric != nullptr)) std::abort();
    const int32_t m = line->mark;
    if (m != 1 && m != 2 && m != 4 && m != 8 && m != 16) std::abort();
    if ((marksOf(*line) & m) == 0) std::abort();
    if (line->weight < CaseEngine::kMinWeight || line->weight > CaseEngine::kMaxWeight) std::abort();
    // Looking only at earlier lines covers each pair once; the same symptom may recur under a
    // different mark.
    for (int32_t j = 0; j < i; ++j) {
      const CaseLine* other = engine.line(j);
      if (other->lineRubric == line->lineRubric && other->lineSubRubric == line->lineSubRubric && other->mark == m)
        std::abort();
    }
  }
  // The ranges overrun the grid at both ends: an empty case still asks for rows 0 to 1 and columns
  // -1 to 5.
  for (int32_t r = 0; r <= engine.caseRemedyCount() + 1; ++r)
    for (int32_t c = -1; c <= engine.lineCount() + 5; ++c) (void)engine.cellText(r, c);
  return 0;
}
