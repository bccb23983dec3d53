#include "analysis/casesession.h"

#include <vector>

#include "analysis/caseengine.h"
#include "analysis/casefile.h"
#include "model/repertory.h"

namespace {

constexpr int32_t kWindowBits = 1 | 2 | 4 | 8 | 16;

bool singleWindowBit(int32_t bit) { return bit > 0 && (bit & kWindowBits) == bit && (bit & (bit - 1)) == 0; }

// Who may do what with a press. Refusal of a symptom that cannot be marked
// (a cross reference, no remedies): the main window refuses every press on
// it, an arm only the marking one.
struct PressRule {
  bool refuseUnmarkOfUnmarkable;
  bool pressChangesCase;  // the saved flag drops even on a refused press
};

PressRule ruleFor(int32_t bit) {
  if (bit == CaseSession::kMainWindowBit) return {true, false};
  return {false, true};
}

struct SavedLine {
  Rubric* rubric;
  SubRubric* subRubric;
  int32_t mark;
  bool switchedOff;
};

}  // namespace

CaseSession::CaseSession(Repertory& repertory) : repertory_(repertory), engine_(std::make_unique<CaseEngine>()) {
  engine_->repertory = &repertory_;
}

CaseSession::~CaseSession() = default;

ToggleResult CaseSession::toggle(Rubric* rubric, SubRubric* subRubric, int32_t bit) {
  if ((!rubric && !subRubric) || !singleWindowBit(bit)) return ToggleResult::Refused;
  if (subRubric) rubric = nullptr;
  int32_t& marks = rubric ? rubric->marks : subRubric->marks;
  const bool reference = rubric ? rubric->reference != 0 : subRubric->reference != 0;
  const RemedyList* remedies = rubric ? rubric->remedies.get() : subRubric->remedies.get();
  const bool markable = !reference && remedies && remedies->entryCount() > 0;
  const PressRule rule = ruleFor(bit);

  if (rule.pressChangesCase) saved_ = false;
  if (!markable && (rule.refuseUnmarkOfUnmarkable || !(marks & bit))) return ToggleResult::Refused;
  saved_ = false;
  if (marks & bit) {
    engine_->deleteLineOf(rubric, subRubric, bit);
    return ToggleResult::Unmarked;
  }
  marks |= bit;
  engine_->addLine(rubric, subRubric, bit);
  return ToggleResult::Marked;
}

void CaseSession::deleteLine(int32_t index) {
  if (!engine_->line(index)) return;
  engine_->deleteLine(index);
  saved_ = false;
}

void CaseSession::switchLine(int32_t index) {
  if (!engine_->line(index)) return;
  engine_->switchLine(index);
  saved_ = false;
}

void CaseSession::clearLines(int32_t bits) {
  for (int32_t i = 0; i < engine_->lineCount();) {
    if (engine_->line(i)->mark & bits)
      engine_->deleteLine(i);
    else
      ++i;
  }
}

std::string CaseSession::open(const std::string& path) {
  // The whole file is read through before anything is cleared: a file this
  // repertory cannot read leaves the case and its marks alone.
  if (std::string error = checkCase(path, &repertory_); !error.empty()) return error;
  std::vector<SavedLine> before;
  for (int32_t i = 0; i < engine_->lineCount(); ++i) {
    const CaseLine* l = engine_->line(i);
    before.push_back({l->lineRubric, l->lineSubRubric, l->mark, l->switchedOff});
  }
  clearLines(kWindowBits);
  const std::string error = loadCase(engine_.get(), path, &repertory_);
  if (error.empty()) {
    fileName_ = path;
    return error;
  }
  // Put the case back as it was.
  clearLines(kWindowBits);
  for (const SavedLine& l : before) {
    (l.subRubric ? l.subRubric->marks : l.rubric->marks) |= l.mark;
    engine_->addLine(l.rubric, l.subRubric, l.mark);
    if (l.switchedOff) engine_->switchLine(engine_->lineCount() - 1);
  }
  return error;
}

std::string CaseSession::save(const std::string& path) {
  const std::string error = saveCase(engine_.get(), path, &repertory_);
  if (error.empty()) {
    saved_ = true;
    fileName_ = path;
  }
  return error;
}
