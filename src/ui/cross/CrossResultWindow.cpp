/*
 * Fills and draws a two-column table of the remedies common to the lines of a case. The fill,
 * addResult and clearResults methods change the entries, and each ends in syncRows, which fits the
 * grid to their number. The grid stores no text: drawResultCell asks results again at every paint,
 * taking the titles for row 0 and the entry at index n for row n + 1. With no entries, row 1
 * carries the reason instead, which emptyNote picks by the outcome of the last fill.
 */
#include "ui/cross/CrossResultWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "platform/canvas.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/appvalues.h"
#include "ui/RemedyNaming.h"

namespace {

constexpr int kMinWidth = 320;
constexpr int kMinHeight = 244;
constexpr int kPanelHeight = 57;
constexpr int kWeightWidth = 40;
constexpr int kNameIndent = 3;

}  // namespace

CrossResultWindow::CrossResultWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CrossResultWindow"));
  setWindowTitle(QStringLiteral("Результаты по кресту"));
  setFont(toQFont(Font("MS Sans Serif", 8)));
  setModal(true);
  setMinimumSize(kMinWidth, kMinHeight);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  resultGrid_ = new DrawGrid(this);
  resultGrid_->setObjectName(QStringLiteral("resultGrid"));
  resultGrid_->setColCount(2);
  resultGrid_->setRowCount(2);
  resultGrid_->setFixedCols(0);
  resultGrid_->setFixedRows(1);
  resultGrid_->setGridFont(Font("MS Sans Serif", 8));
  resultGrid_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawResultCell(c, r, rect, s); };
  // A remedy's full name over its row.
  resultGrid_->onCellHint = [this](int, int r) {
    return r >= 1 && r <= resultCount() ? remedynaming::toolTip(resultAt(r - 1).name) : QString();
  };
  resultGrid_->viewport()->installEventFilter(this);
  column->addWidget(resultGrid_, 1);

  buttonStrip_ = new QWidget(this);
  buttonStrip_->setObjectName(QStringLiteral("buttonStrip"));
  buttonStrip_->setFixedHeight(kPanelHeight);
  column->addWidget(buttonStrip_);

  closeButton_ = new QPushButton(QStringLiteral("Закрыть"), buttonStrip_);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  closeButton_->resize(75, 25);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);

  resize(kMinWidth, kMinHeight);
  // The layout has to run now, because layoutControls reads the sizes of the strip and the grid
  // and would otherwise place the button and columns by sizes the layout has not set yet.
  column->activate();
  layoutControls();
}

CrossResultWindow::~CrossResultWindow() = default;

// Has to follow a change of the entries, since the grid gets its row count only here. One row is
// the header: three entries give four rows, one gives two, and none gives two as well, the second
// being the row for the note.
void CrossResultWindow::syncRows() {
  resultGrid_->setRowCount(results.count() > 0 ? results.count() + 1 : 2);
  // An empty table has no row to work in; the close button keeps the keyboard.
  resultGrid_->setFocusPolicy(results.count() > 0 ? Qt::StrongFocus : Qt::NoFocus);
  resultGrid_->invalidate();
}

void CrossResultWindow::clearResults() {
  results.clearResults();
  syncRows();
}

void CrossResultWindow::addResult(const std::string& name, int32_t weight) {
  results.addResult(name, weight);
  syncRows();
}

// The return value of compute tells two empty outcomes apart: false is a case without lines, true
// with no entries means the lines share no remedy. For the first the entries are cleared, so
// nothing of an earlier case stays in the table.
bool CrossResultWindow::fill(const CaseEngine& engine, const Repertory& root) {
  caseHasLines_ = results.compute(engine, root);
  if (!caseHasLines_) results.clearResults();
  syncRows();
  return caseHasLines_;
}

// Only fill changes caseHasLines_, which starts as true, so after clearResults the note still goes
// by the last fill.
std::string CrossResultWindow::emptyNote() const {
  if (results.count() > 0) return {};
  return cp1251::fromUtf8(caseHasLines_ ? "Нет препаратов, общих для всех строк" : "В случае нет ни одной строки");
}

void CrossResultWindow::drawResultCell(int col, int row, const Rect& rect, CellState) {
  Canvas& canvas = resultGrid_->canvas();
  if (row == 1 && results.count() == 0) {
    // No entry: the one row tells why, on white; there is nothing to select.
    canvas.brush = Canvas::Brush{clWindow, BrushStyle::Solid};
    canvas.fillRect(rect);
    canvas.brush.style = BrushStyle::Clear;
    canvas.font.color = clWindowText;
    if (col == 0) canvas.textRect(rect, rect.left + kNameIndent, rect.top + 2, emptyNote());
    return;
  }
  canvas.brush.style = BrushStyle::Clear;
  auto centred = [&](const std::string& text) {
    const int x = rect.left + (rect.width() - canvas.textWidth(text)) / 2;
    const int y = rect.top + (rect.height() - canvas.textHeight(text)) / 2;
    canvas.textOut(x, y, text);
  };
  if (row == 0) {
    centred(columnTitle(col));
    return;
  }
  if (row - 1 >= results.count()) return;
  const CrossEntry entry = results.resultAt(row - 1);
  if (col == 0)
    canvas.textOut(rect.left + kNameIndent, rect.top + (rect.height() - canvas.textHeight(entry.name)) / 2,
                   entry.name);
  else
    centred(std::to_string(entry.weight));
}

std::string CrossResultWindow::columnTitle(int col) {
  return cp1251::fromUtf8(col == 0 ? "Препарат" : "Градиентная сумма");
}

void CrossResultWindow::layoutControls() {
  closeButton_->move((buttonStrip_->contentsRect().width() - closeButton_->width()) / 2,
                (buttonStrip_->contentsRect().height() - closeButton_->height()) / 2);
  // The weight column as wide as its title.
  const QFontMetrics metrics(toQFont(resultGrid_->gridFont()));
  const int weightWidth = std::max(kWeightWidth, metrics.horizontalAdvance(toQString(columnTitle(1))) + 12);
  // The name column is the grid's full width less the weight column; the weight column then gets
  // what is left of the client area, less one pixel. A frame or scroll bar therefore narrows the
  // weight column: width 320, client width 300 and weightWidth 130 give columns of 190 and 109.
  resultGrid_->setColWidth(0, resultGrid_->width() - weightWidth);
  resultGrid_->setColWidth(1, resultGrid_->clientWidth() - resultGrid_->colWidth(0) - 1);
}

void CrossResultWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutControls();
}

bool CrossResultWindow::eventFilter(QObject* watched, QEvent* event) {
  // The grid's client area settles after the window's own resize.
  if (watched == resultGrid_->viewport() && event->type() == QEvent::Resize) layoutControls();
  return QDialog::eventFilter(watched, event);
}
