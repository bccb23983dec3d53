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
  State before = state();
  ToggleResult result = ToggleResult::Marked;
  if (marks & bit) {
    engine_->deleteLineOf(rubric, subRubric, bit);
    result = ToggleResult::Unmarked;
  } else {
    marks |= bit;
    engine_->addLine(rubric, subRubric, bit);
  }
  // A bit set without its line finds no line to delete: nothing to undo.
  if (engine_->lineCount() != static_cast<int32_t>(before.size())) remember(std::move(before));
  return result;
}

void CaseSession::deleteLine(int32_t index) {
  if (!engine_->line(index)) return;
  State before = state();
  engine_->deleteLine(index);
  saved_ = false;
  remember(std::move(before));
}

void CaseSession::switchLine(int32_t index) {
  if (!engine_->line(index)) return;
  State before = state();
  engine_->switchLine(index);
  saved_ = false;
  remember(std::move(before));
}

void CaseSession::setWeight(int32_t index, int32_t weight) {
  const CaseLine* l = engine_->line(index);
  if (!l || l->weight == weight || weight < CaseEngine::kMinWeight || weight > CaseEngine::kMaxWeight) return;
  State before = state();
  engine_->setWeight(index, weight);
  saved_ = false;
  remember(std::move(before));
}

void CaseSession::setEliminative(int32_t index, bool eliminative) {
  const CaseLine* l = engine_->line(index);
  if (!l || l->eliminative == eliminative) return;
  State before = state();
  engine_->setEliminative(index, eliminative);
  saved_ = false;
  remember(std::move(before));
}

void CaseSession::clearLines(int32_t bits) {
  State before = state();
  engine_->deleteLinesMarked(bits);
  if (engine_->lineCount() != static_cast<int32_t>(before.size())) remember(std::move(before));
}

CaseSession::State CaseSession::state() const {
  State out;
  out.reserve(static_cast<std::size_t>(engine_->lineCount()));
  for (int32_t i = 0; i < engine_->lineCount(); ++i) {
    const CaseLine& l = *engine_->line(i);
    out.push_back({l.lineRubric, l.lineSubRubric, l.mark, l.weight, l.eliminative, l.switchedOff});
  }
  return out;
}

void CaseSession::restore(const State& target) {
  for (int32_t i = 0; i < engine_->lineCount(); ++i) {
    const CaseLine& l = *engine_->line(i);
    repertory_.clearMark(l.lineRubric, l.lineSubRubric, l.mark);
  }
  engine_->clearLines();
  for (const LineSpec& l : target) {
    if (l.subRubric)
      l.subRubric->marks |= l.mark;
    else if (l.rubric)
      l.rubric->marks |= l.mark;
  }
  engine_->addLines(target);
}

void CaseSession::remember(State before) {
  redo_.clear();
  undo_.push_back(std::move(before));
  if (undo_.size() > kHistorySteps) undo_.erase(undo_.begin());
  // A change that leaves the case counted as saved (a clearing) moves the
  // saved state with it.
  if (saved_) savedState_ = state();
}

bool CaseSession::undo() {
  if (undo_.empty()) return false;
  redo_.push_back(state());
  restore(undo_.back());
  undo_.pop_back();
  saved_ = savedState_ && *savedState_ == state();
  return true;
}

bool CaseSession::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(state());
  restore(redo_.back());
  redo_.pop_back();
  saved_ = savedState_ && *savedState_ == state();
  return true;
}

void CaseSession::clearHistory() {
  undo_.clear();
  redo_.clear();
}

void CaseSession::setSaved(bool saved) {
  saved_ = saved;
  if (saved)
    savedState_ = state();
  else
    savedState_.reset();
}

std::string CaseSession::open(const std::string& path) {
  // The whole file is read through before anything is cleared: a file this
  // repertory cannot read leaves the case and its marks alone.
  if (std::string error = checkCase(path, &repertory_); !error.empty()) return error;
  const State before = state();
  restore({});
  const std::string error = loadCase(engine_.get(), path, &repertory_);
  if (error.empty()) {
    fileName_ = path;
    clearHistory();
    if (saved_)
      savedState_ = state();
    else
      savedState_.reset();
    return error;
  }
  // Put the case back as it was.
  restore(before);
  return error;
}

std::string CaseSession::save(const std::string& path) {
  const std::string error = saveCase(engine_.get(), path, &repertory_);
  if (error.empty()) {
    saved_ = true;
    savedState_ = state();
    fileName_ = path;
  }
  return error;
}
