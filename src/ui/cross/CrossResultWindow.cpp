#include "ui/cross/CrossResultWindow.h"

#include <QEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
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

  resultGrid = new DrawGrid(this);
  resultGrid->setObjectName(QStringLiteral("resultGrid"));
  resultGrid->setColCount(2);
  resultGrid->setRowCount(2);
  resultGrid->setFixedCols(0);
  resultGrid->setFixedRows(1);
  resultGrid->setGridFont(Font("MS Sans Serif", 8));
  resultGrid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawResultCell(c, r, rect, s); };
  // A remedy's full name over its row.
  resultGrid->onCellHint = [this](int, int r) {
    return r >= 1 && r <= resultCount() ? remedynaming::toolTip(resultAt(r - 1).name) : QString();
  };
  resultGrid->viewport()->installEventFilter(this);
  column->addWidget(resultGrid, 1);

  buttonStrip = new QWidget(this);
  buttonStrip->setObjectName(QStringLiteral("buttonStrip"));
  buttonStrip->setFixedHeight(kPanelHeight);
  column->addWidget(buttonStrip);

  closeButton = new QPushButton(QStringLiteral("Закрыть"), buttonStrip);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->resize(75, 25);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

  resize(kMinWidth, kMinHeight);
  column->activate();
  resultGrid->setColWidth(0, resultGrid->width() - kWeightWidth);
  resultGrid->setColWidth(1, kWeightWidth);
  layoutControls();
}

CrossResultWindow::~CrossResultWindow() = default;

void CrossResultWindow::syncRows() {
  resultGrid->setRowCount(results.count() > 0 ? results.count() + 1 : 2);
  // An empty table has no row to work in; the close button keeps the keyboard.
  resultGrid->setFocusPolicy(results.count() > 0 ? Qt::StrongFocus : Qt::NoFocus);
  resultGrid->invalidate();
}

void CrossResultWindow::clearResults() {
  results.clearResults();
  syncRows();
}

void CrossResultWindow::addResult(const std::string& name, int32_t weight) {
  results.addResult(name, weight);
  syncRows();
}

bool CrossResultWindow::fill(const CaseEngine& engine, const Repertory& root) {
  caseHasLines_ = results.compute(engine, root);
  if (!caseHasLines_) results.clearResults();
  syncRows();
  return caseHasLines_;
}

std::string CrossResultWindow::emptyNote() const {
  if (results.count() > 0) return {};
  return cp1251::fromUtf8(caseHasLines_ ? "Нет препаратов, общих для всех строк" : "В случае нет ни одной строки");
}

void CrossResultWindow::drawResultCell(int col, int row, const Rect& rect, CellState) {
  Canvas& canvas = resultGrid->canvas();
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
    static const std::string name = cp1251::fromUtf8("Препарат");
    centred(col == 0 ? name : std::string("G"));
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

void CrossResultWindow::layoutControls() {
  closeButton->move((buttonStrip->contentsRect().width() - closeButton->width()) / 2,
                (buttonStrip->contentsRect().height() - closeButton->height()) / 2);
  resultGrid->setColWidth(0, resultGrid->width() - kWeightWidth);
  resultGrid->setColWidth(1, resultGrid->clientWidth() - resultGrid->colWidth(0) - 1);
}

void CrossResultWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutControls();
}

bool CrossResultWindow::eventFilter(QObject* watched, QEvent* event) {
  // The grid's client area settles after the window's own resize.
  if (watched == resultGrid->viewport() && event->type() == QEvent::Resize) layoutControls();
  return QDialog::eventFilter(watched, event);
}
