/*
 * Builds the two-column grids and routes their search boxes and buttons to the shared search
 * steps. Each step pairs one box and grid with its own remembered row and the lookup functions
 * supplied through connectSearch, so that call must come before any step runs.
 */
#include "ui/RubricGrids.h"

#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int kMarkColWidth = 16;
constexpr int kTextColWidth = 1600;
}  // namespace

DrawGrid* newRubricGrid(QWidget* parent, const char* name, GridOptions options) {
  auto* grid = new DrawGrid(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setColCount(2);
  grid->setRowCount(1);
  grid->setFixedCols(1);
  grid->setFixedRows(0);
  grid->setDefaultRowHeight(18);
  grid->setColWidth(0, kMarkColWidth);
  grid->setColWidth(1, kTextColWidth);
  grid->setOptions(options);
  // The cells' content is left to the grid's owner to paint.
  grid->setDefaultDrawing(false);
  return grid;
}

void RubricGrids::findNextRubric() {
  searchNextMatch(*rubricSearchBox_, *rubricGrid_, rubricSearchRow,
                  lookup_.findRubric, lookup_.countRubrics);
}

void RubricGrids::findNextSubRubric() {
  searchNextMatch(*subRubricSearchBox_, *subRubricGrid_, subRubricSearchRow,
                  lookup_.findSubRubric, lookup_.countSubRubrics);
}

void RubricGrids::rubricSearchChanged() {
  searchTextChanged(*rubricSearchBox_, *rubricGrid_, rubricSearchRow,
                    lookup_.findRubric, lookup_.countRubrics);
}

void RubricGrids::subRubricSearchChanged() {
  searchTextChanged(*subRubricSearchBox_, *subRubricGrid_, subRubricSearchRow,
                    lookup_.findSubRubric, lookup_.countSubRubrics);
}

// The boxes and buttons must already exist. The lambdas hold a plain this, and this class is no
// QObject, so the context must not outlive the object.
void RubricGrids::connectSearch(QObject* context, RowLookup lookup) {
  lookup_ = std::move(lookup);
  QObject::connect(rubricSearchNext_, &QToolButton::clicked, context, [this] { findNextRubric(); });
  QObject::connect(subRubricSearchNext_, &QToolButton::clicked, context, [this] { findNextSubRubric(); });
  QObject::connect(rubricSearchBox_, &QLineEdit::textChanged, context, [this] { rubricSearchChanged(); });
  QObject::connect(subRubricSearchBox_, &QLineEdit::textChanged, context, [this] { subRubricSearchChanged(); });
}

bool RubricGrids::searchKey(const QObject* watched, const QEvent& event) {
  // A false result leaves the event to the caller's normal handling; events of other objects are
  // refused before their key is examined.
  if ((watched != rubricSearchBox_ && watched != subRubricSearchBox_) || !isFindNextKey(event)) return false;
  watched == rubricSearchBox_ ? findNextRubric() : findNextSubRubric();
  return true;
}
