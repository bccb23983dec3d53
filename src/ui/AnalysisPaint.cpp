#include "ui/AnalysisPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "text/cp1251.h"

namespace analysispaint {
namespace {

constexpr double kMinPlotHeight = 24;

// A round step for about four axis divisions up to `value`.
int64_t niceStep(int64_t value) {
  if (value <= 4) return 1;
  const double raw = static_cast<double>(value) / 4.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = f * magnitude;
    if (step >= raw) break;
  }
  return std::max<int64_t>(1, static_cast<int64_t>(std::llround(step)));
}

int64_t roundedMax(const CaseAnalysis& analysis, int64_t* stepOut) {
  int64_t top = 0;
  for (const AnalysedRemedy& r : analysis.remedies) top = std::max<int64_t>(top, r.rankValue);
  top = std::max<int64_t>(top, 1);
  const int64_t step = niceStep(top);
  if (stepOut) *stepOut = step;
  return (top + step - 1) / step * step;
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
  if (count <= 0 || slot <= 0 || x < left) return -1;
  const int i = static_cast<int>((x - left) / slot);
  return i < count ? i : -1;
}

Columns columnsFor(int count, double left, double right, double maxSlot) {
  Columns c;
  c.left = left;
  c.count = std::max(count, 0);
  if (c.count > 0) c.slot = std::clamp((right - left) / c.count, 1.0, maxSlot);
  return c;
}

double axisWidth(const CaseAnalysis& analysis, const QFont& font) {
  const QFontMetricsF fm(font);
  return fm.horizontalAdvance(number(roundedMax(analysis, nullptr))) + 10;
}

ChartLayout chartLayout(const CaseAnalysis& a, const QRectF& area, const QFont& font, double left, double right,
                        double maxSlot) {
  const QFontMetricsF fm(font);
  ChartLayout l;
  if (left < 0) left = area.left() + axisWidth(a, font);
  const int n = static_cast<int>(a.remedies.size());
  if (right < 0) right = area.right() - 2;
  l.columns = columnsFor(n, left, right, maxSlot);
  l.maxValue = roundedMax(a, nullptr);

  double nameWidth = 0;
  for (const AnalysedRemedy& r : a.remedies) nameWidth = std::max(nameWidth, fm.horizontalAdvance(text(r.name)));
  l.verticalNames = n > 0 && nameWidth > l.columns.slot - 4;
  const double nameHeight = l.verticalNames ? nameWidth + 6 : fm.height() + 4;
  const double top = area.top() + fm.height() + 4;  // room for the value over the highest bar
  const double plotHeight = std::max(kMinPlotHeight, area.bottom() - nameHeight - top);
  const double plotWidth = n > 0 ? l.columns.slot * n : std::max(0.0, area.right() - left);
  l.plot = QRectF(left, top, plotWidth, plotHeight);
  l.axisLeft = area.left();

  const double barWidth = std::max(1.0, l.columns.slot * 0.72);
  l.bars.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const AnalysedRemedy& r = a.remedies[static_cast<std::size_t>(i)];
    Bar bar;
    const QRectF col = l.columns.column(i, l.plot.top(), l.plot.height());
    const double x = col.left() + (col.width() - barWidth) / 2;
    const double height = std::max<int64_t>(r.rankValue, 0) * l.plot.height() / static_cast<double>(l.maxValue);
    if (height > 0) bar.whole = QRectF(x, l.plot.bottom() - height, barWidth, height);
    int64_t shareSum = 0;
    for (int64_t s : r.shares) shareSum += s;
    double y = l.plot.bottom();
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
  int64_t step = 1;
  roundedMax(a, &step);
  const double right = l.plot.right();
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
      const double base = bar.whole.isEmpty() ? l.plot.bottom() : bar.whole.top();
      p.drawText(QRectF(bar.name.left(), base - fm.height() - 1, bar.name.width(), fm.height()),
                 Qt::AlignHCenter | Qt::AlignBottom, value);
    }
    p.setPen(Qt::black);
    const QString name = text(r.name);
    if (l.verticalNames) {
      p.save();
      p.translate(bar.name.center().x(), bar.name.top());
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

QString remedyToolTip(const AnalysedRemedy& r) {
  QString t = text(r.name);
  t += utf8Text("\nСовпадения: ") + number(r.matches);
  t += utf8Text("\nСумма: ") + number(r.gradeSum);
  t += utf8Text("\nГрадиентная сумма: ") + number(r.gradientSum);
  const int32_t counts[4] = {r.counters.grade4, r.counters.grade3, r.counters.grade2, r.counters.grade1};
  for (int g = 0; g < 4; ++g)
    t += utf8Text("\nСимптомов с баллом ") + number(4 - g) + QStringLiteral(": ") + number(counts[g]);
  return t;
}

QString lineCaption(const AnalysedLine& l) { return text(::lineCaption(l)); }

}  // namespace analysispaint
