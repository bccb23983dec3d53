/*
 * Shows the cross result as a modal table of names and weights with one close button. The entries
 * live in results: fill() computes them, addResult() adds one and clearResults() drops them, and
 * each ends in syncRows(), which fits the grid to the new count. The grid holds no text itself;
 * GridDrawCell() reads the entry of a row at paint time. The first dialog built registers itself
 * as KrResult, and its destructor withdraws it.
 */
#include "ui/cross/KRes.h"

#include <QEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <string>

#include "platform/canvas.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/forms.h"

namespace {

constexpr int kMinWidth = 320;
constexpr int kMinHeight = 244;
constexpr int kPanelHeight = 57;
constexpr int kWeightWidth = 40;
constexpr int kNameIndent = 3;

}  // namespace

TKrResult::TKrResult(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KrResult"));
  setWindowTitle(QStringLiteral("Результаты по кресту"));
  setFont(toQFont(Font("MS Sans Serif", 8)));
  setModal(true);
  setMinimumSize(kMinWidth, kMinHeight);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Grid = new DrawGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setColCount(2);
  Grid->setRowCount(2);
  Grid->setFixedCols(0);
  Grid->setFixedRows(1);
  Grid->setGridFont(Font("MS Sans Serif", 8));
  Grid->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { GridDrawCell(c, r, rect, s); };
  Grid->viewport()->installEventFilter(this);
  column->addWidget(Grid, 1);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kPanelHeight);
  column->addWidget(Panel1);

  Button1 = new QPushButton(QStringLiteral("Закрыть"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->resize(75, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  resize(kMinWidth, kMinHeight);
  column->activate();
  Grid->setColWidth(0, Grid->width() - kWeightWidth);
  Grid->setColWidth(1, kWeightWidth);
  FormResize();
  if (!KrResult) KrResult = this;
}

TKrResult::~TKrResult() {
  if (KrResult == this) KrResult = nullptr;
}

// The header row is counted in, so 3 entries give 4 rows. With no entries a second row still
// stays, because GridDrawCell() writes the note of emptyNote() there.
void TKrResult::syncRows() {
  Grid->setRowCount(results.count() > 0 ? results.count() + 1 : 2);
  // An empty table has no row to work in; the close button keeps the keyboard.
  Grid->setFocusPolicy(results.count() > 0 ? Qt::StrongFocus : Qt::NoFocus);
  Grid->invalidate();
}

void TKrResult::clearResults() {
  results.clearResults();
  syncRows();
}

void TKrResult::addResult(const std::string& name, int32_t weight) {
  results.addResult(name, weight);
  syncRows();
}

// The return value tells whether the case had lines, not whether there are entries. True with a
// count of 0 is possible, and caseHasLines_ lets emptyNote() tell that apart from a case without
// lines.
bool TKrResult::fill(const EqS& engine, const JTarvoData& root) {
  caseHasLines_ = results.compute(engine, root);
  if (!caseHasLines_) results.clearResults();
  syncRows();
  return caseHasLines_;
}

std::string TKrResult::emptyNote() const {
  if (results.count() > 0) return {};
  return cp1251::fromUtf8(caseHasLines_ ? "Нет препаратов, общих для всех строк" : "В случае нет ни одной строки");
}

void TKrResult::GridDrawCell(int col, int row, const Rect& rect, CellState) {
  Canvas& canvas = Grid->canvas();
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
  // Row 0 is the header, so grid row 1 shows entry 0. A row past the last entry is left undrawn
  // instead of being looked up.
  if (row - 1 >= results.count()) return;
  const CrossEntry entry = results.resultAt(row - 1);
  if (col == 0)
    canvas.textOut(rect.left + kNameIndent, rect.top + (rect.height() - canvas.textHeight(entry.name)) / 2,
                   entry.name);
  else
    centred(std::to_string(entry.weight));
}

// The name column is measured from the grid's outer width and the weight column from its client
// width, so whatever narrows the client area comes off the weights alone. A grid 320 wide gives
// names 280; a client width of 303 then leaves 22 for the weights.
void TKrResult::FormResize() {
  Button1->move((Panel1->contentsRect().width() - Button1->width()) / 2,
                (Panel1->contentsRect().height() - Button1->height()) / 2);
  Grid->setColWidth(0, Grid->width() - kWeightWidth);
  Grid->setColWidth(1, Grid->clientWidth() - Grid->colWidth(0) - 1);
}

void TKrResult::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

bool TKrResult::eventFilter(QObject* watched, QEvent* event) {
  // The grid's client area settles after the window's own resize.
  if (watched == Grid->viewport() && event->type() == QEvent::Resize) FormResize();
  return QDialog::eventFilter(watched, event);
}
