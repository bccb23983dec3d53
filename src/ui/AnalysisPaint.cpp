/*
 * Works out the geometry of the analysis chart, paints the chart and its colour key, and builds
 * the captions and tooltip texts. chartLayout turns an analysis, an area and a font into columns,
 * an axis scale, bars and name boxes; paintChart then draws that layout, so it must be given the
 * same analysis and a painter set to the same font. Columns holds the arithmetic for both placing
 * columns and finding the one under a point. Text from the analysis is cp1251 and passes through
 * text(), while the literals here are UTF-8 and pass through utf8Text().
 */
#include "ui/AnalysisPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "text/cp1251.h"

namespace analysispaint {
namespace {

// In an area too low for names and plot the plot keeps this height and runs out of the area,
// rather than shrinking to nothing or below.
constexpr double kMinPlotHeight = 24;

// A round step for about four axis divisions up to `value`.
int64_t niceStep(int64_t value) {
  if (value <= 4) return 1;
  const double raw = static_cast<double>(value) / 4.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  // Takes the first round factor that reaches a quarter of the value: 90 gives raw 22.5, magnitude
  // 10 and step 25. The step is made whole afterwards, so 9 gives raw 2.25, factor 2.5 and step 3.
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = f * magnitude;
    if (step >= raw) break;
  }
  return std::max<int64_t>(1, static_cast<int64_t>(std::llround(step)));
}

// The plot's top value for a highest value: a whole number of steps.
int64_t roundedTop(int64_t top, int64_t* stepOut) {
  // At least 1, because bar heights and axis positions are divided by the result.
  top = std::max<int64_t>(top, 1);
  const int64_t step = niceStep(top);
  if (stepOut) *stepOut = step;
  // Rounds up to a whole step: 90 with step 25 becomes 100.
  return (top + step - 1) / step * step;
}

int64_t highestValue(const CaseAnalysis& analysis) {
  int64_t top = 0;
  for (const AnalysedRemedy& r : analysis.remedies) top = std::max<int64_t>(top, r.rankValue);
  return top;
}

QString number(int64_t v) { return QString::number(v); }

}  // namespace

QString text(const std::string& cp1251Text) { return QString::fromStdString(cp1251::toUtf8(cp1251Text)); }
QString utf8Text(const char* utf8) { return QString::fromUtf8(utf8); }

QColor gradeColour(int grade) {
  switch (grade) {
    case 1: return QColor(255, 255, 0);
    case 2: return QColor(0, 255, 0);
    case 3: return QColor(0, 255, 255);
    case 4: return QColor(255, 17, 85);
    default: return QColor(255, 255, 255);
  }
}

int Columns::at(double x) const {
  // The test against left is needed because the cast below cuts toward zero and would put a point
  // just left of the columns into column 0. With left 100, slot 20 and three columns, 119 gives 0,
  // 120 gives 1 and 160 gives -1.
  if (count <= 0 || slot <= 0 || x < left) return -1;
  const int i = static_cast<int>((x - left) / slot);
  return i < count ? i : -1;
}

Columns columnsFor(int count, double left, double right, double maxSlot) {
  Columns c;
  c.left = left;
  c.count = std::max(count, 0);
  // A column is never narrower than 1, so very many columns run past `right`: 500 of them in 300
  // pixels take 500. maxSlot must be at least 1 for the clamp to be valid.
  if (c.count > 0) c.slot = std::clamp((right - left) / c.count, 1.0, maxSlot);
  return c;
}

double axisWidth(const CaseAnalysis& analysis, const QFont& font) {
  const QFontMetricsF fm(font);
  return fm.horizontalAdvance(number(roundedTop(highestValue(analysis), nullptr))) + 10;
}

ChartLayout chartLayout(const CaseAnalysis& a, const QRectF& area, const QFont& font, double left, double right,
                        double maxSlot, int64_t scaleTop) {
  const QFontMetricsF fm(font);
  ChartLayout l;
  if (left < 0) left = area.left() + axisWidth(a, font);
  const int n = static_cast<int>(a.remedies.size());
  if (right < 0) right = area.right() - 2;
  l.columns = columnsFor(n, left, right, maxSlot);
  // A positive scaleTop sets the scale in place of the analysis's own highest value.
  l.maxValue = roundedTop(scaleTop > 0 ? scaleTop : highestValue(a), &l.step);

  double nameWidth = 0;
  for (const AnalysedRemedy& r : a.remedies) nameWidth = std::max(nameWidth, fm.horizontalAdvance(text(r.name)));
  // One name too wide for its column turns all of them, so the names share one direction and one
  // box height.
  l.verticalNames = n > 0 && nameWidth > l.columns.slot - 4;
  // Turned names stand one text line apart at least: in columns narrower
  // than that only every few names are written (all of them show on hover).
  if (l.verticalNames && l.columns.slot > 0)
    l.nameEvery = std::max(1, static_cast<int>(std::ceil((fm.height() + 1) / l.columns.slot)));
  const double nameHeight = l.verticalNames ? nameWidth + 6 : fm.height() + 4;
  const double top = area.top() + fm.height() + 4;  // room for the value over the highest bar
  const double plotHeight = std::max(kMinPlotHeight, area.bottom() - nameHeight - top);
  const double plotWidth = n > 0 ? l.columns.slot * n : std::max(0.0, area.right() - left);
  l.plot = QRectF(left, top, plotWidth, plotHeight);
  l.axisLeft = area.left();

  // The limit of three text lines keeps a few bars in a wide window from becoming broad blocks.
  const double barWidth = std::max(1.0, std::min(l.columns.slot * 0.72, fm.height() * 3));
  l.bars.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const AnalysedRemedy& r = a.remedies[static_cast<std::size_t>(i)];
    Bar bar;
    const QRectF col = l.columns.column(i, l.plot.top(), l.plot.height());
    const double x = col.left() + (col.width() - barWidth) / 2;
    const double height = std::max<int64_t>(r.rankValue, 0) * l.plot.height() / static_cast<double>(l.maxValue);
    // A value of zero or less leaves the rectangle empty, which paintChart takes as no bar.
    if (height > 0) bar.whole = QRectF(x, l.plot.bottom() - height, barWidth, height);
    int64_t shareSum = 0;
    for (int64_t s : r.shares) shareSum += s;
    double y = l.plot.bottom();
    // The shares divide the bar's own height and need not be in the axis's units: 1, 0, 2, 1 in a
    // bar 80 high give 20, nothing, 40 and 20, stacked from the bottom. When they add up to 0 the
    // bar is left with its outline only.
    for (int g = 0; g < 4 && shareSum > 0 && height > 0; ++g) {
      const double h = height * static_cast<double>(r.shares[g]) / static_cast<double>(shareSum);
      if (h <= 0) continue;
      bar.segments[g] = QRectF(x, y - h, barWidth, h);
      y -= h;
    }
    bar.name = QRectF(col.left(), l.plot.bottom() + 2, col.width(), nameHeight - 2);
    l.bars.push_back(bar);
  }
  return l;
}

void paintChart(QPainter& p, const CaseAnalysis& a, const ChartLayout& l) {
  p.save();
  const QFontMetricsF fm(p.font());
  const QColor axisColour(64, 64, 64);
  if (a.remedies.empty()) {
    p.setPen(axisColour);
    p.drawText(l.plot, Qt::AlignCenter,
               utf8Text(a.lines.empty() ? "В случае нет симптомов." : "Нет препаратов во включённых симптомах."));
    p.restore();
    return;
  }

  // Axis with round divisions.
  const int64_t step = std::max<int64_t>(l.step, 1);
  const double right = l.plot.right();
  // The top value is a whole number of steps, so the last division falls on the plot's upper edge.
  for (int64_t v = 0; v <= l.maxValue; v += step) {
    const double y = l.plot.bottom() - v * l.plot.height() / static_cast<double>(l.maxValue);
    p.setPen(QPen(v == 0 ? axisColour : QColor(222, 222, 222), 0));
    p.drawLine(QPointF(l.plot.left(), y), QPointF(right, y));
    p.setPen(axisColour);
    p.drawText(QRectF(l.axisLeft, y - fm.height() / 2, l.plot.left() - 4 - l.axisLeft, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               number(v));
  }

  const QPen outline(QColor(40, 40, 40), 0);
  for (std::size_t i = 0; i < l.bars.size(); ++i) {
    const Bar& bar = l.bars[i];
    const AnalysedRemedy& r = a.remedies[i];
    for (int g = 0; g < 4; ++g) {
      if (bar.segments[g].isEmpty()) continue;
      // Segment 0, at the foot of the bar, is grade 4, and segment 3 is grade 1.
      p.fillRect(bar.segments[g], gradeColour(4 - g));
    }
    if (!bar.whole.isEmpty()) {
      p.setPen(outline);
      p.setBrush(Qt::NoBrush);
      p.drawRect(bar.whole);
    }
    const QString value = number(r.rankValue);
    p.setPen(axisColour);
    if (fm.horizontalAdvance(value) <= l.columns.slot) {
      // Without a bar the value stands on the base line.
      const double base = bar.whole.isEmpty() ? l.plot.bottom() : bar.whole.top();
      p.drawText(QRectF(bar.name.left(), base - fm.height() - 1, bar.name.width(), fm.height()),
                 Qt::AlignHCenter | Qt::AlignBottom, value);
    }
    p.setPen(Qt::black);
    const QString name = text(r.name);
    // Skips the name only, so it has to come after the value, which is written wherever it fits.
    if (static_cast<int>(i) % l.nameEvery != 0) continue;
    if (l.verticalNames) {
      p.save();
      p.translate(bar.name.center().x(), bar.name.top());
      // After the turn x runs up the page and the name box lies at negative x. Right alignment
      // therefore puts the end of each name just under the plot, whatever its length.
      p.rotate(-90);
      p.drawText(QRectF(-bar.name.height(), -bar.name.width() / 2, bar.name.height() - 2, bar.name.width()),
                 Qt::AlignRight | Qt::AlignVCenter, name);
      p.restore();
    } else {
      p.drawText(bar.name, Qt::AlignHCenter | Qt::AlignTop, name);
    }
  }
  p.restore();
}

QSizeF legendSize(const QFont& font) {
  const QFontMetricsF fm(font);
  double w = 0;
  // Each entry is a box cell one text line wide, its label and a gap of the same width; the gap
  // after the last is taken off below. paintLegend must step by the same amounts, or the key
  // outgrows its size.
  for (int grade = 4; grade >= 1; --grade)
    w += fm.height() + fm.horizontalAdvance(utf8Text("балл ") + number(grade)) + fm.height();
  return {w - fm.height(), fm.height()};
}

void paintLegend(QPainter& p, const QPointF& topLeft, const QFont& font) {
  p.save();
  p.setFont(font);
  const QFontMetricsF fm(font);
  const double box = fm.height() * 0.7;
  double x = topLeft.x();
  for (int grade = 4; grade >= 1; --grade) {
    const QRectF square(x, topLeft.y() + (fm.height() - box) / 2, box, box);
    p.fillRect(square, gradeColour(grade));
    p.setPen(QPen(QColor(40, 40, 40), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(square);
    const QString label = utf8Text("балл ") + number(grade);
    p.setPen(Qt::black);
    p.drawText(QRectF(x + fm.height(), topLeft.y(), fm.horizontalAdvance(label) + 2, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
    x += fm.height() + fm.horizontalAdvance(label) + fm.height();
  }
  p.restore();
}

QString remedyToolTip(const AnalysedRemedy& r) {
  QString t = text(r.name);
  if (!r.fullName.empty()) t += QStringLiteral(" — ") + text(r.fullName);
  t += utf8Text("\nСовпадения: ") + number(r.matches);
  t += utf8Text("\nСумма: ") + number(r.gradeSum);
  t += utf8Text("\nГрадиентная сумма: ") + number(r.gradientSum);
  // Highest grade first, so that entry g belongs to grade 4 - g.
  const int32_t counts[4] = {r.counters.grade4, r.counters.grade3, r.counters.grade2, r.counters.grade1};
  for (int g = 0; g < 4; ++g)
    t += utf8Text("\nСимптомов с баллом ") + number(4 - g) + QStringLiteral(": ") + number(counts[g]);
  return t;
}

// The :: picks the global function of the same name, whose cp1251 result is converted here.
QString lineCaption(const AnalysedLine& l) { return text(::lineCaption(l)); }

}  // namespace analysispaint
