/*
 * Draws a case analysis as a bar chart and as a grid of grades, with a colour key, and answers
 * hovering over both views. Each view keeps only a borrowed pointer to the analysis and a column
 * span, so the analysis must stay alive until another one or null is set. Geometry is worked out
 * anew from these, the font and the widget's size for painting and for hit testing alike, which
 * keeps tooltips in step with the picture. Column i of the grid stands under bar i of the chart
 * when both get the same span.
 */
#include "ui/AnalysisChart.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Answers a tooltip event with the text for the point under the mouse, or
// hides the tooltip where there is none; false for any other event.
template <typename TextAt>
bool showToolTip(QWidget* widget, QEvent* event, TextAt textAt) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = textAt(help->pos());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    // Ignoring the event lets Qt offer it to the parent widget; the result is still true, so
    // QWidget::event does not handle it a second time.
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, widget);
  }
  return true;
}

const QColor kOffText(128, 128, 128);
const QColor kRule(200, 200, 200);

}  // namespace

// ---- the key ----

GradeLegend::GradeLegend(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip(analysispaint::utf8Text("Цвета баллов на столбцах и в таблице"));
}

// The extra pixels leave room for the one-pixel inset at which paintEvent starts the key.
QSize GradeLegend::sizeHint() const { return analysispaint::legendSize(font()).toSize() + QSize(4, 2); }

void GradeLegend::paintEvent(QPaintEvent*) {
  QPainter p(this);
  analysispaint::paintLegend(p, QPointF(1, (height() - analysispaint::legendSize(font()).height()) / 2), font());
}

// ---- the chart ----

AnalysisChart::AnalysisChart(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AnalysisChart::setAnalysis(const CaseAnalysis* analysis) {
  analysis_ = analysis;
  update();
}

void AnalysisChart::setColumnSpan(double left, double right) {
  left_ = left;
  right_ = right;
  update();
}

analysispaint::ChartLayout AnalysisChart::currentLayout() const {
  // A null analysis is laid out as one without remedies, so painting needs no case of its own and
  // shows the chart's message.
  static const CaseAnalysis empty;
  const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
  return analysispaint::chartLayout(analysis_ ? *analysis_ : empty, area, font(), left_, right_, kUnboundedSlot);
}

int AnalysisChart::remedyAt(const QPoint& point) const {
  if (!analysis_) return -1;
  const analysispaint::ChartLayout layout = currentLayout();
  const int i = layout.columns.at(point.x());
  // The hit area is the full column from the plot's top to the end of its name box, so a low or
  // missing bar can still be hovered. The index is good for layout.bars because there is one bar
  // for each column.
  if (i < 0 || point.y() < layout.plot.top() || point.y() > layout.bars[static_cast<std::size_t>(i)].name.bottom())
    return -1;
  return i;
}

QString AnalysisChart::toolTipAt(const QPoint& point) const {
  const int i = remedyAt(point);
  return i < 0 ? QString() : analysispaint::remedyToolTip(analysis_->remedies[static_cast<std::size_t>(i)]);
}

QSize AnalysisChart::sizeHint() const { return {760, 320}; }
QSize AnalysisChart::minimumSizeHint() const { return {240, 160}; }

void AnalysisChart::paintEvent(QPaintEvent*) {
  static const CaseAnalysis empty;
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setFont(font());
  const CaseAnalysis& a = analysis_ ? *analysis_ : empty;
  const analysispaint::ChartLayout layout = currentLayout();
  analysispaint::paintChart(p, a, layout);
}

double AnalysisChart::minimumSlot() const { return QFontMetricsF(font()).height() + 2; }

double AnalysisChart::comfortableSlot() const {
  const QFontMetricsF fm(font());
  return std::max(fm.height() * 1.8, fm.horizontalAdvance(QStringLiteral("0000")) + 6);
}

int AnalysisChart::heightFor(int plotHeight) const {
  const QFontMetricsF fm(font());
  // Names of the bundled repertory run to about ten letters.
  double names = fm.horizontalAdvance(QStringLiteral("carb-an-mm"));
  if (analysis_)
    for (const AnalysedRemedy& r : analysis_->remedies)
      names = std::max(names, fm.horizontalAdvance(analysispaint::text(r.name)));
  // Adds up what chartLayout and the margins take: 4 + 4 around the area, a text line + 4 for the
  // top value, the plot, and the turned names + 6, with 2 to spare. With 16-pixel text, names 70
  // wide and a plot of 200 this gives 306, of which the layout leaves 202 for the plot.
  return static_cast<int>(std::ceil(8 + fm.height() + 4 + plotHeight + names + 8));
}

bool AnalysisChart::event(QEvent* event) {
  return showToolTip(this, event, [this](const QPoint& at) { return toolTipAt(at); }) || QWidget::event(event);
}

// ---- the grid ----

AnalysisGrid::AnalysisGrid(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AnalysisGrid::setAnalysis(const CaseAnalysis* analysis) {
  analysis_ = analysis;
  // The height in sizeHint follows the number of lines and the vertical policy is fixed, so the
  // parent's layout must ask again. A bare update after adding lines would leave the old height.
  updateGeometry();
  update();
}

void AnalysisGrid::setColumnSpan(double left, double right) {
  left_ = left;
  right_ = right;
  update();
}

double AnalysisGrid::titleWidth() const {
  const QFontMetricsF fm(font());
  double w = 0;
  if (analysis_)
    for (const AnalysedLine& l : analysis_->lines)
      w = std::max(w, fm.horizontalAdvance(analysispaint::lineCaption(l)));
  // Of the 12 pixels, 8 are the margins paintEvent takes off the title. A caption that would need
  // more than 300 in all is cut with an ellipsis there.
  return std::clamp(w + fm.horizontalAdvance(QStringLiteral("00. ")) + 12, 120.0, 300.0);
}

int AnalysisGrid::rowHeight() const { return QFontMetrics(font()).height() + 4; }

analysispaint::Columns AnalysisGrid::columns() const {
  const int n = analysis_ ? static_cast<int>(analysis_->remedies.size()) : 0;
  const double left = left_ < 0 ? titleWidth() : left_;
  // The default right edge is the chart's own: its area ends at width - 4 and chartLayout takes
  // off 2 more, so both views end at width - 6. The default left edges differ (titles here, axis
  // numbers there), so lining up the columns takes an explicit left.
  return analysispaint::columnsFor(n, left, right_ < 0 ? width() - 6 : right_, kUnboundedSlot);
}

QRectF AnalysisGrid::cellRect(int line, int remedy) const {
  return columns().column(remedy, line * rowHeight(), rowHeight());
}

QSize AnalysisGrid::sizeHint() const {
  const int rows = analysis_ ? static_cast<int>(analysis_->lines.size()) : 0;
  return {760, std::max(1, rows) * rowHeight() + 1};
}

QString AnalysisGrid::toolTipAt(const QPoint& point) const {
  if (!analysis_) return {};
  const int line = point.y() / rowHeight();
  if (line < 0 || line >= static_cast<int>(analysis_->lines.size())) return {};
  const QString caption = analysispaint::lineCaption(analysis_->lines[static_cast<std::size_t>(line)]);
  const int i = columns().at(point.x());
  // Over the titles or past the last column only the line's caption is shown.
  if (i < 0) return caption;
  const AnalysedRemedy& r = analysis_->remedies[static_cast<std::size_t>(i)];
  // A remedy's grades may be fewer than the lines; a missing one counts as 0, as it does in
  // paintEvent.
  const int grade = line < static_cast<int>(r.grades.size()) ? r.grades[static_cast<std::size_t>(line)] : 0;
  return caption + QStringLiteral("\n") + analysispaint::text(remedyCaption(r.name, r.fullName)) + QStringLiteral(": ") +
         (grade > 0 ? analysispaint::utf8Text("балл ") + QString::number(grade) : analysispaint::utf8Text("нет"));
}

void AnalysisGrid::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (!analysis_) return;
  const analysispaint::Columns cols = columns();
  const int h = rowHeight();
  const QFontMetricsF fm(font());
  const QRect dirty = event->rect();
  // Only rows touching the exposed area are drawn: with rows 20 high and an area from 45 to 75
  // these are rows 2 and 3. An area below the last line gives last < first and no rows.
  const int first = std::max(0, dirty.top() / h);
  const int last = std::min(static_cast<int>(analysis_->lines.size()) - 1, dirty.bottom() / h);
  const double gridRight = cols.left + cols.slot * cols.count;
  for (int line = first; line <= last; ++line) {
    const AnalysedLine& l = analysis_->lines[static_cast<std::size_t>(line)];
    const double y = line * h;
    p.setPen(l.switchedOff ? kOffText : QColor(Qt::black));
    const QRectF title(4, y, cols.left - 8, h);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(QString::number(line + 1) + QStringLiteral(". ") + analysispaint::lineCaption(l),
                             Qt::ElideRight, title.width()));
    for (int i = 0; i < cols.count; ++i) {
      const AnalysedRemedy& r = analysis_->remedies[static_cast<std::size_t>(i)];
      const int grade = line < static_cast<int>(r.grades.size()) ? r.grades[static_cast<std::size_t>(line)] : 0;
      if (grade <= 0) continue;
      // The inset keeps the fill off the rules at the cell's left and top.
      const QRectF cell = cols.column(i, y, h).adjusted(1, 1, 0, 0);
      // A switched-off line keeps its grade numbers but loses their colours.
      p.fillRect(cell, l.switchedOff ? QColor(230, 230, 230) : analysispaint::gradeColour(grade));
      p.setPen(l.switchedOff ? kOffText : QColor(Qt::black));
      p.drawText(cell, Qt::AlignCenter, QString::number(grade));
    }
    p.setPen(kRule);
    p.drawLine(QPointF(0, y + h - 0.5), QPointF(gridRight, y + h - 0.5));
  }
  p.setPen(kRule);
  // One rule more than there are columns, to close the right edge; they are drawn after the cells,
  // so no fill covers them.
  for (int i = 0; i <= cols.count; ++i) {
    const double x = cols.left + i * cols.slot;
    p.drawLine(QPointF(x, dirty.top()), QPointF(x, std::min<double>(dirty.bottom(), analysis_->lines.size() * h)));
  }
}

bool AnalysisGrid::event(QEvent* event) {
  return showToolTip(this, event, [this](const QPoint& at) { return toolTipAt(at); }) || QWidget::event(event);
}
