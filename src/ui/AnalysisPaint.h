// Drawing of the case analysis shared by the analysis window and the
// printed report: the bar chart of the ranked remedies, split by grade, and
// the texts that describe a remedy. Needs only QtGui, so the command-line
// program can draw the PDF report without widgets.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"

class QPainter;

namespace analysispaint {

// A cp1251 text of the core as a QString.
QString text(const std::string& cp1251Text);
QString utf8Text(const char* utf8);

// The case table's colour of a grade 1-4 (white for anything else).
QColor gradeColour(int grade);

// Where the columns of remedies stand: the chart's bars and the grid's
// columns use the same layout, so a column of grades sits under its bar.
struct Columns {
  double left = 0;   // the first column's left edge
  double slot = 0;   // the width of one column
  int count = 0;
  QRectF column(int i, double top, double height) const { return {left + i * slot, top, slot, height}; }
  // The column under an x, or -1.
  int at(double x) const;
};
Columns columnsFor(int count, double left, double right, double maxSlot = 48);

struct Bar {
  QRectF whole;        // empty for a remedy of value 0
  QRectF segments[4];  // grade 4, 3, 2, 1 from the base upwards
  QRectF name;         // the box of its name under the chart
};

struct ChartLayout {
  QRectF plot;  // the area of the bars, the base line at its bottom
  double axisLeft = 0;  // the left edge of the axis labels
  Columns columns;
  std::vector<Bar> bars;  // one per remedy, in ranking order
  int64_t maxValue = 0;   // the value of the plot's top edge
  int64_t step = 1;       // between two divisions of the axis
  bool verticalNames = false;
  int nameEvery = 1;      // a name under every n-th bar (1: all), so that none overlap
};

// The layout of the chart of an analysis in an area with the given font
// for its labels (a font made for the device it is painted on). The columns
// run from `left` to `right`, each at most maxSlot wide; a negative left
// leaves room for the axis labels, a negative right takes the area's. A
// positive scaleTop sets the value the plot's scale reaches (rounded up),
// so that charts of parts of one ranking share a scale.
ChartLayout chartLayout(const CaseAnalysis& analysis, const QRectF& area, const QFont& font, double left = -1,
                        double right = -1, double maxSlot = 48, int64_t scaleTop = 0);

// Paints the chart with the painter's font as laid out by chartLayout for
// the same arguments.
void paintChart(QPainter& painter, const CaseAnalysis& analysis, const ChartLayout& layout);

// The width of the axis labels on the left of the columns.
double axisWidth(const CaseAnalysis& analysis, const QFont& font);

// The key to the grade colours in one row ("балл 4" … "балл 1"): its size
// with a font, and its painting at a point.
QSizeF legendSize(const QFont& font);
void paintLegend(QPainter& painter, const QPointF& topLeft, const QFont& font);

// The hover text of a remedy: name, matches, grade sum, gradient sum and
// how many lines gave it each grade.
QString remedyToolTip(const AnalysedRemedy& remedy);

// A line as the report lists it: its window's letter, its title without
// tags, "(выключен)" when switched off.
QString lineCaption(const AnalysedLine& line);

}  // namespace analysispaint
