// The analysis window ("Анализ случая"): the chart of the top remedies of
// the case in the current ranking with the grid of their grades, a choice
// of how many remedies it shows, and the commands that print the analysis
// and save it as PDF, RTF, HTML or CSV.
//
// The window keeps no link to the case: its owner gives it a source that
// builds the analysis for a number of remedies and calls refresh() after
// every change of the case.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "analysis/caseanalysis.h"
#include "analysis/casereport.h"

class AnalysisChart;
class AnalysisGrid;
class GradeLegend;
class QSplitter;
class QAction;
class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QScrollArea;

class AnalysisWindow : public QWidget {
  Q_OBJECT
 public:
  using Source = std::function<CaseAnalysis(int32_t top)>;
  // What the report's heading says: the case file's name and the date.
  using HeadingSource = std::function<casereport::Heading()>;

  explicit AnalysisWindow(Source source, HeadingSource heading = {}, QWidget* parent = nullptr);
  ~AnalysisWindow() override;

  // The numbers of remedies the window offers, the first shown by default.
  static constexpr int kTopChoices[4] = {10, 20, 30, 50};

  int top() const { return top_; }
  // Shows the first `top` remedies (one of kTopChoices) and refreshes.
  void setTop(int top);
  const CaseAnalysis& analysis() const { return analysis_; }
  casereport::Heading heading() const;

  AnalysisChart* chart() const { return chart_; }
  AnalysisGrid* grid() const { return grid_; }
  QComboBox* topBox() const { return topBox_; }
  QLabel* summary() const { return summary_; }

  // "Печать анализа…": the print dialog, then the report on the printer.
  void printAnalysis();
  // "Сохранить анализ…": the save dialog; the chosen filter picks the
  // format. A failure is reported and replaces nothing.
  void saveAnalysis();
  // The report on a paged device (what printing does after the dialog).
  std::string paintReport(QPagedPaintDevice& device) const;

  // The window's own key for printing the analysis (Ctrl+P); a main-menu
  // item with the same key does not reach this window.
  QAction* printKey() const { return printKey_; }

  // Text size of the chart and the grid in points (the case table's size).
  void setChartFontSize(int points);

  // The size that shows the chart of the chosen top N whole — each name
  // readable under its bar, the grid's first rows under the chart — within
  // the available screen. The window opens at it.
  QSize fittingSize() const;

  // Where the window's frame goes beside an owner's frame on a screen: to
  // the right when the window fits there, else to the left, else on the
  // wider side narrowed to its room (no narrower than minWidth); only when
  // neither side has that room does it cover part of the owner, as little
  // as it can. Top aligned with the owner, kept on the screen.
  static constexpr int kMinWidth = 480;
  static QRect besideFrame(const QRect& ownerFrame, const QSize& frameSize, const QRect& screen,
                           int minWidth = kMinWidth);
  // Sizes the window to fittingSize and moves it so by besideFrame, on the
  // owner's screen, never narrower than that size.
  void placeBeside(const QWidget* owner);
  // The folder "Сохранить анализ…" offers until a file is saved ("" for the
  // dialog's own).
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

 public slots:
  // Builds the analysis again from the source and repaints.
  void refresh();
  // Shows an analysis given from outside (the source is not asked).
  void setAnalysis(CaseAnalysis analysis);

 signals:
  void topChanged(int top);
  // A report of the analysis was written to that file.
  void analysisSaved(const QString& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  // Shares the height between the chart and the grid as the first size does.
  void shareHeight();
  void showFailure(const QString& text);

  Source source_;
  HeadingSource headingSource_;
  CaseAnalysis analysis_;
  int top_ = kDefaultAnalysisTop;
  AnalysisChart* chart_ = nullptr;
  AnalysisGrid* grid_ = nullptr;
  QScrollArea* gridArea_ = nullptr;
  QComboBox* topBox_ = nullptr;
  QLabel* summary_ = nullptr;
  GradeLegend* legend_ = nullptr;
  QSplitter* split_ = nullptr;
  QPushButton* printButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QAction* printKey_ = nullptr;
  QString lastSaveName_;
  QString saveFolder_;
  int lastFilter_ = 1;
};
