// The report commands of the main window: the remedy window's report saved,
// printed, copied and selected, and the case analysis: its window, its save
// and its print.
//
// A new command about reports or the analysis goes here: make its action in
// the constructor (actions::make, owned by the window, named by objectName),
// connect it, and put its name into the main window's menu layout.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "analysis/casereport.h"
#include "platform/dialogs.h"

class AnalysisWindow;
class Browser;
class CaseEvents;
class CaseFileCommands;
class CrossWorkspace;
class QPrinter;
class QWidget;
class RemedyTextWindow;
class Repertory;

namespace commands {

// Chooses the printer for a report; false when the user cancelled. By
// default the print dialog asks (never in the dialog seam's test mode,
// where printing is cancelled unless a test supplies its own choice).
using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrinterChoice(PrinterChoice choice);  // an empty function: the print dialog

}  // namespace commands

class ReportCommands : public QObject {
  Q_OBJECT

 public:
  // What the reports read. The remedy window and the workspace may be null.
  struct Sources {
    const Repertory* repertory = nullptr;
    CaseEvents* events = nullptr;
    const Browser* browser = nullptr;
    RemedyTextWindow* remedyText = nullptr;
    const CrossWorkspace* workspace = nullptr;
    // The case dialog, whose folder the first report is offered in.
    const CaseFileCommands* caseFile = nullptr;
    // The font size of the analysis chart when its window is made.
    std::function<int()> chartFontSize;
    // Lets the main menu's keys work in a window made here.
    std::function<void(QWidget*)> shareKeys;
  };
  // Makes the actions saveReportAction, printAction, copyAction,
  // selectAllAction, analysisAction, saveAnalysisAction and
  // printAnalysisAction, owned by `window`, the parent of the dialogs.
  ReportCommands(const Sources& sources, QWidget* window);

  // The report's save dialog; it remembers the last report's name and type,
  // apart from the case dialog, so neither offers the other's file.
  dialogs::FileDialogOptions SaveReportDialog;
  // The report name offered when no report has been saved yet.
  static constexpr const char* kReportBaseName = "\xce\xf2\xf7\xe5\xf2";  // "Отчет" (cp1251)

  // Save report: the remedy window's text as plain text or RTF. With the
  // window closed, the remedies of the current symptom (see reportWindow).
  void saveReport();
  // Print report, of the same text as saveReport.
  void printReport();
  void copyReport();
  void selectReportText();

  // "Анализ случая": the analysis window in front, refreshed; the first
  // time it opens beside the main window.
  void showAnalysis();
  // "Сохранить анализ…" and "Печать анализа…" of the main menu: the current
  // case's analysis, as many remedies as the window shows, whether or not
  // the window is open.
  void saveAnalysis();
  void printAnalysis();
  // The analysis window; created (hidden) on first use. It follows every
  // change of the case and of its sort mode while it is shown.
  AnalysisWindow* analysisWindow();
  // The analysis heading: the case file's name (or the unnamed case's) and
  // today's date.
  casereport::Heading analysisHeading() const;
  // The chart's font size (the case table's), also for a window not made yet.
  void setChartFontSize(int size);

 private:
  // The remedy window holding the report: shown, as it is; closed, filled
  // unseen with the current symptom's remedies. Null, after a one-line
  // message beginning with nothingText, when that symptom has none.
  RemedyTextWindow* reportWindow(const QString& nothingText);

  Sources sources_;
  QWidget* window_;
  AnalysisWindow* analysis_ = nullptr;
};
