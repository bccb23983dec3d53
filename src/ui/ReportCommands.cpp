/*
 * Runs the handlers behind the report and analysis menu actions, all working from one set of
 * borrowed pointers. Report saving and printing first pass through reportWindow, which returns the
 * remedy window ready with text or stops the command with null. The analysis commands pass through
 * analysisWindow, which builds one window on first use and hands back the same one afterwards. The
 * save dialog's options carry the report's name and type from one save to the next, while the
 * application settings receive the folders and the number of remedies.
 */
#include "ui/ReportCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QWidget>

#include "analysis/caseanalysis.h"
#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "platform/qtext.h"
#include "ui/Actions.h"
#include "ui/AnalysisWindow.h"
#include "ui/AppSettings.h"
#include "ui/PlaceKeeper.h"
#include "ui/WindowPlacement.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseFileCommands.h"
#include "ui/RemedyTextWindow.h"
#include "ui/appvalues.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/RemedyNaming.h"

namespace commands {

namespace {

// The static is built on the first call, so a choice can be set at any point of start-up without
// depending on initialization order. The reference lets the setter replace the stored function in
// place.
PrinterChoice& printerChoice() {
  static PrinterChoice choice;
  return choice;
}

// A supplied choice wins even in test mode; without one, test mode returns false before a dialog
// could block the run. The caller must not print on false.
bool choosePrinter(QPrinter& printer, QWidget* parent) {
  if (printerChoice()) return printerChoice()(printer, parent);
  if (dialogs::testing::testMode()) return false;
  QPrintDialog dialog(&printer, parent);
  return dialogs::execDialog(dialog) == QDialog::Accepted;
}

}  // namespace

// Storing an empty function makes the test in choosePrinter fail, which brings the later branches
// back into play.
void setPrinterChoice(PrinterChoice choice) { printerChoice() = std::move(choice); }

}  // namespace commands

namespace {

const QString kCaption = QStringLiteral("Тарво");

}  // namespace

// The Sources struct is copied but the objects it points to are not, so they must live as long as
// these commands. Being a child of the window, this object is destroyed with it.
ReportCommands::ReportCommands(const Sources& sources, QWidget* window)
    : QObject(window), sources_(sources), window_(window) {
  setObjectName(QStringLiteral("ReportCommands"));
  QAction* saveReport = actions::make(window, "saveReportAction", QStringLiteral("Сохранить отчет"), QStringLiteral("Ctrl+F2"),
                                      QStringLiteral("Сохранить в файл результат реперторизации в виде отчета"), "report");
  QAction* print = actions::make(window, "printAction", QStringLiteral("Печать"), QStringLiteral("Ctrl+P"),
                                 QStringLiteral("Печать текущего случая"), "print");
  QAction* copy = actions::make(window, "copyAction", QStringLiteral("Копировать"), QStringLiteral("Ctrl+C"),
                                QStringLiteral("Скопировать выделенный текст в буфер обмена"), "copy");
  QAction* selectAll = actions::make(window, "selectAllAction", QStringLiteral("Выделить все"), QStringLiteral("Ctrl+A"),
                                     QStringLiteral("Выделить весь текст"), "select-all");
  // The analysis of the case: its window stands with the other views of the
  // result, its save and print with the report's in "Файл".
  QAction* analysis = actions::make(window, "analysisAction", QStringLiteral("Анализ случая"), QStringLiteral("Ctrl+Alt+A"),
                                    QStringLiteral("Результат реперторизации: диаграмма и таблица препаратов"), "analysis");
  QAction* saveAnalysis =
      actions::make(window, "saveAnalysisAction", QStringLiteral("Сохранить анализ…"), QStringLiteral("Ctrl+Shift+F2"),
                    QStringLiteral("Сохранить анализ случая в PDF, RTF, HTML или CSV"), "report");
  QAction* printAnalysis = actions::make(window, "printAnalysisAction", QStringLiteral("Печать анализа…"),
                                         QStringLiteral("Ctrl+Shift+P"), QStringLiteral("Напечатать анализ случая"), "print");
  // The explicit this-> is needed because the local QAction pointer saveReport hides the method of
  // the same name; the two analysis lambdas below have the same clash.
  connect(saveReport, &QAction::triggered, this, [this] { this->saveReport(); });
  connect(print, &QAction::triggered, this, [this] { printReport(); });
  connect(copy, &QAction::triggered, this, [this] { copyReport(); });
  connect(selectAll, &QAction::triggered, this, [this] { selectReportText(); });
  connect(analysis, &QAction::triggered, this, [this] { showAnalysis(); });
  connect(saveAnalysis, &QAction::triggered, this, [this] { this->saveAnalysis(); });
  connect(printAnalysis, &QAction::triggered, this, [this] { this->printAnalysis(); });
  // Nothing to save or print for a case without lines.
  saveAnalysis->setEnabled(false);
  printAnalysis->setEnabled(false);
  // The action pointers are captured by value because the locals end with the constructor. The
  // line count is read from the engine at each event, so emptying the case disables both actions
  // again.
  connect(sources_.events, &CaseEvents::caseChanged, this, [this, saveAnalysis, printAnalysis] {
    const bool any = sources_.events->engine().lineCount() > 0;
    saveAnalysis->setEnabled(any);
    printAnalysis->setEnabled(any);
  });

  SaveReportDialog.filter = toQString(RemedyTextWindow::kReportFilter);
  SaveReportDialog.title = toQString(RemedyTextWindow::kReportDialogTitle);
  SaveReportDialog.defaultExt = QStringLiteral("txt");
  SaveReportDialog.overwritePrompt = true;
  // The first report of a run is offered in the folder of the last run's.
  const QString folder = appsettings::current().reportFolder;
  // Seeding the file name is what hands the folder to saveReport: "/r" becomes "/r/Отчет.txt",
  // which is split there again. With no stored folder the name stays empty, and saveReport turns
  // to the case's folder instead.
  if (!folder.isEmpty()) SaveReportDialog.fileName = folder + QLatin1Char('/') + toQString(kReportBaseName) + QStringLiteral(".txt");
}

// ---------------------------------------------------------------------------
// The remedy window's report

RemedyTextWindow* ReportCommands::reportWindow(const QString& nothingText) {
  RemedyTextWindow* remedyText = sources_.remedyText;
  // A visible window keeps the text it shows, whatever symptom is current. A missing window gives
  // null without a message, so callers stop silently.
  if (!remedyText || remedyText->isVisible()) return remedyText;
  // Closed, the window reports the current symptom: the one of the arm
  // pressed last while the cross is the window in use, else the browser's.
  const CrossWorkspace* workspace = sources_.workspace;
  // Visibility alone is not enough: the workspace may be open behind the main window, and then the
  // browser's symptom is the one meant.
  const bool inCross = workspace && workspace->isVisible() && workspace->isActiveWindow();
  const RemedyList* list = inCross ? workspace->currentRemedyList() : sources_.browser->currentRemedyList();
  if (!list || list->entryCount() == 0) {
    // Null and empty lists get different reasons after the same opening, for example "Нечего
    // сохранить: не выбран ни один симптом." when there is no list.
    dialogs::messageBox(window_, kCaption,
                        nothingText + (list ? QStringLiteral(": у текущего симптома нет препаратов.")
                                            : QStringLiteral(": не выбран ни один симптом.")),
                        dialogs::MsgIcon::Info);
    return nullptr;
  }
  // Filling does not show the window here, so the next command finds it still closed and fills it
  // afresh from the symptom current by then.
  remedyText->fillRemedyText(std::string(list->sourceText()), list->ownerTitle());
  return remedyText;
}

void ReportCommands::saveReport() {
  RemedyTextWindow* remedyText = reportWindow(QStringLiteral("Нечего сохранить"));
  if (!remedyText) return;
  // This is a reference to the member, so the type and name set below are still there at the next
  // save.
  dialogs::FileDialogOptions& dialog = SaveReportDialog;
  // Any index other than RTF counts as plain text, which keeps the extension and the dialog's type
  // in step.
  if (dialog.filterIndex != RemedyTextWindow::kRtfReport) dialog.filterIndex = RemedyTextWindow::kTextReport;
  // The offered name: the last report's (at first "Отчет") with the
  // extension of the type chosen last, in the last report's folder (at
  // first the folder of the case).
  QString folder;
  QString base = toQString(kReportBaseName);
  // The last name is taken apart so that its extension can follow the type. With "/r/a.b.rtf" and
  // the text type, the folder is "/r/", the complete base name is "a.b" and the offer becomes
  // "/r/a.b.txt".
  if (!dialog.fileName.isEmpty()) {
    const QFileInfo last(dialog.fileName);
    // QFileInfo gives "." as the path of a bare name, so without this test "a.txt" would be
    // offered as "./a.txt".
    if (dialog.fileName.contains(QLatin1Char('/'))) folder = last.path() + QLatin1Char('/');
    // A name such as ".txt" has an empty complete base name; the default base then stays.
    if (!last.completeBaseName().isEmpty()) base = last.completeBaseName();
  } else if (sources_.caseFile) {
    const QString& caseName = sources_.caseFile->saveDialog.fileName;
    const qsizetype slash = caseName.lastIndexOf(QLatin1Char('/'));
    // The slash is kept in the folder because the name is appended directly; a case name without
    // one leaves the folder empty.
    if (slash >= 0) folder = caseName.left(slash + 1);
  }
  dialog.fileName = folder + base + (dialog.filterIndex == RemedyTextWindow::kRtfReport ? QStringLiteral(".rtf")
                                                                                : QStringLiteral(".txt"));
  const QString name = dialogs::saveFileDialog(window_, dialog);
  if (name.isEmpty()) return;
  // The type is read again after the dialog, since the choice made there decides the format and
  // not the one offered.
  const int type = dialog.filterIndex == RemedyTextWindow::kRtfReport ? RemedyTextWindow::kRtfReport : RemedyTextWindow::kTextReport;
  try {
    remedyText->saveReport(RemedyTextWindow::reportFileName(toNativePath(name), type), type == RemedyTextWindow::kRtfReport);
    // The folder is stored after the save returns, so a save that throws leaves the earlier folder
    // in the settings.
    appsettings::current().reportFolder = QFileInfo(name).absolutePath();
  } catch (const std::exception& error) {
    dialogs::messageBox(window_, kCaption, toQString(error.what()), dialogs::MsgIcon::Error);
  }
}

void ReportCommands::printReport() {
  // Asking for the text first means that a symptom without remedies gives its message before any
  // printer is chosen.
  RemedyTextWindow* remedyText = reportWindow(QStringLiteral("Нечего печатать"));
  if (!remedyText) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!commands::choosePrinter(printer, window_)) return;
  remedyText->printReport(printer);
}

void ReportCommands::copyReport() {
  // Unlike saving and printing, copying and selecting go straight to the window and do not fill a
  // closed one.
  if (RemedyTextWindow* remedyText = sources_.remedyText) remedyText->copyToClipboard();
}

void ReportCommands::selectReportText() {
  if (RemedyTextWindow* remedyText = sources_.remedyText) remedyText->selectAll();
}

// ---------------------------------------------------------------------------
// The case analysis

casereport::Heading ReportCommands::analysisHeading() const {
  // A linked consultation supplies the whole heading and takes precedence over the file name.
  if (sources_.caseFile && sources_.caseFile->consultationLink) return sources_.caseFile->consultationLink->heading();
  const std::string& file = sources_.events->session().fileName();
  // The folder is dropped and the extension kept, so "/c/one.txt" is headed "one.txt".
  const QString name = file.empty() ? toQString(defaultCaseName) : QFileInfo(fromNativePath(file)).fileName();
  return {fromQString(name), casereport::todayText()};
}

AnalysisWindow* ReportCommands::analysisWindow() {
  if (analysis_) return analysis_;
  // The window gets two callbacks instead of data: each call reads the engine, names and heading
  // as they are then. Nothing computed here can go stale, but the sources must outlive the window.
  analysis_ = new AnalysisWindow(
      [this](int32_t top) {
        return analyseCase(sources_.events->engine(), *sources_.repertory, top, &remedynaming::names());
      },
      [this] { return analysisHeading(); }, window_);
  if (sources_.chartFontSize) analysis_->setChartFontSize(sources_.chartFontSize());
  // A hidden window is brought up to date when it is shown, saved or printed.
  auto follow = [this] {
    if (analysis_->isVisible()) analysis_->refresh();
  };
  // The analysis window is the context of both connections, so they end with it and the lambda
  // cannot run on a deleted window.
  connect(sources_.events, &CaseEvents::caseChanged, analysis_, follow);
  connect(sources_.events, &CaseEvents::sortModeChanged, analysis_, follow);
  if (sources_.shareKeys) sources_.shareKeys(analysis_);
  // The number of remedies, the folder of its files and its place, as the
  // last run left them; at first it opens beside the main window.
  AppSettings& settings = appsettings::current();
  // Zero means no stored number and leaves the window's own. The stored values are applied before
  // topChanged is connected, so restoring them does not write them back.
  if (settings.analysisTop) analysis_->setTop(settings.analysisTop);
  analysis_->setSaveFolder(settings.analysisFolder);
  connect(analysis_, &AnalysisWindow::topChanged, this, [](int top) { appsettings::current().analysisTop = top; });
  connect(analysis_, &AnalysisWindow::analysisSaved, this,
          [](const QString& path) { appsettings::current().analysisFolder = QFileInfo(path).absolutePath(); });
  new PlaceKeeper(analysis_, QStringLiteral("analysis"), [this](QWidget*) {
    analysis_->placeBeside(window_);
    // Over the main window it leaves the symptom just chosen in sight.
    if (sources_.browser) placement::uncover(analysis_, window_, sources_.browser->currentSymptomOnScreen());
  });
  // The chart's share of the height against the grid of grades.
  if (auto* split = analysis_->findChild<QSplitter*>()) keepSplitter(split, QStringLiteral("analysis"));
  return analysis_;
}

void ReportCommands::setChartFontSize(int size) {
  // Without a window the size is not kept here; analysisWindow asks the chartFontSize source when
  // it makes one.
  if (analysis_) analysis_->setChartFontSize(size);
}

void ReportCommands::showAnalysis() {
  AnalysisWindow* window = analysisWindow();
  // Changes were not followed while the window was hidden, so it is refreshed before it appears. A
  // visible one has already followed them.
  if (!window->isVisible()) {
    window->refresh();
  }
  window->show();
  window->raise();
  window->activateWindow();
}

// The call may create the window, but does not show it.
void ReportCommands::saveAnalysis() { analysisWindow()->saveAnalysis(); }

void ReportCommands::printAnalysis() { analysisWindow()->printAnalysis(); }
