// The two views of the analysis window: the bar chart of the ranked
// remedies and, under it, the grid of their grades in each case line. Both
// draw the analysis their window holds and lay their columns out alike, so
// a remedy's grades stand under its bar.
#pragma once

#include <QString>
#include <QWidget>

#include "analysis/caseanalysis.h"
#include "ui/AnalysisPaint.h"

// The widest a column of the window's chart and grid may get: none, the
// columns share the window's width.
inline constexpr double kUnboundedSlot = 1e9;

// The key to the grade colours, in one row beside the window's summary.
class GradeLegend : public QWidget {
  Q_OBJECT
 public:
  explicit GradeLegend(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class AnalysisChart : public QWidget {
  Q_OBJECT
 public:
  explicit AnalysisChart(QWidget* parent = nullptr);

  // The analysis to draw (kept by the caller, which calls update after a
  // change) and the span of the columns (left edge; right edge, or -1 for
  // the widget's own).
  void setAnalysis(const CaseAnalysis* analysis);
  void setColumnSpan(double left, double right);

  // The layout of the last paint's size, computed anew.
  analysispaint::ChartLayout currentLayout() const;
  // The remedy under a point (its position in the ranking), or -1.
  int remedyAt(const QPoint& point) const;
  // What hovering at a point shows; empty off the bars.
  QString toolTipAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The narrowest column that keeps the names turned on their side apart,
  // and the width that reads comfortably.
  double minimumSlot() const;
  double comfortableSlot() const;
  // The height the chart wants for a plot of `plotHeight` with the names of
  // its remedies turned under it (room for ten letters at least).
  int heightFor(int plotHeight) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:

  const CaseAnalysis* analysis_ = nullptr;
  double left_ = -1;
  double right_ = -1;
};

class AnalysisGrid : public QWidget {
  Q_OBJECT
 public:
  explicit AnalysisGrid(QWidget* parent = nullptr);

  void setAnalysis(const CaseAnalysis* analysis);
  void setColumnSpan(double left, double right);

  // The width the line titles want (clamped), the height of one row.
  double titleWidth() const;
  int rowHeight() const;
  // The cell of a case line and a ranked remedy.
  QRectF cellRect(int line, int remedy) const;
  QString toolTipAt(const QPoint& point) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  analysispaint::Columns columns() const;

  const CaseAnalysis* analysis_ = nullptr;
  double left_ = -1;
  double right_ = -1;
};
