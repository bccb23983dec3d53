#include "ui/AnalysisWindow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/AnalysisChart.h"
#include "ui/AnalysisPaint.h"
#include "ui/AnalysisReport.h"

using analysispaint::utf8Text;

AnalysisWindow::AnalysisWindow(Source source, HeadingSource heading, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(std::move(source)), headingSource_(std::move(heading)) {
  setWindowTitle(utf8Text("Анализ случая"));
  setObjectName(QStringLiteral("AnalysisWindow"));

  topBox_ = new QComboBox(this);
  for (int n : kTopChoices) topBox_->addItem(QString::number(n), n);
  topBox_->setCurrentIndex(topBox_->findData(top_));
  topBox_->setToolTip(utf8Text("Сколько препаратов показать"));
  auto* topLabel = new QLabel(utf8Text("Препаратов:"), this);
  topLabel->setBuddy(topBox_);
  summary_ = new QLabel(this);
  // The summary gives way to the buttons in a narrow window.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  summary_->setMinimumWidth(0);
  printButton_ = new QPushButton(utf8Text("Печать анализа…"), this);
  saveButton_ = new QPushButton(utf8Text("Сохранить анализ…"), this);
  printButton_->setToolTip(utf8Text("Напечатать анализ случая"));
  saveButton_->setToolTip(utf8Text("Сохранить анализ случая в PDF, RTF, HTML или CSV"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(topLabel);
  bar->addWidget(topBox_);
  bar->addSpacing(12);
  bar->addWidget(summary_, 1);
  bar->addWidget(printButton_);
  bar->addWidget(saveButton_);

  chart_ = new AnalysisChart(this);
  chart_->setAnalysis(&analysis_);
  grid_ = new AnalysisGrid;
  grid_->setAnalysis(&analysis_);
  gridArea_ = new QScrollArea(this);
  gridArea_->setWidget(grid_);
  gridArea_->setWidgetResizable(true);
  gridArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  gridArea_->setFrameShape(QFrame::NoFrame);
  gridArea_->viewport()->installEventFilter(this);
  chart_->installEventFilter(this);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(chart_);
  split->addWidget(gridArea_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setChildrenCollapsible(false);
  split->setSizes({340, 260});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(bar);
  layout->addWidget(split, 1);

  connect(topBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    const int n = topBox_->itemData(index).toInt();
    if (n <= 0 || n == top_) return;
    top_ = n;
    refresh();
    emit topChanged(top_);
  });
  connect(printButton_, &QPushButton::clicked, this, &AnalysisWindow::printAnalysis);
  printKey_ = new QAction(this);
  printKey_->setObjectName(QStringLiteral("analysisPrintKey"));
  printKey_->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  addAction(printKey_);
  connect(printKey_, &QAction::triggered, this, [this] {
    if (printButton_->isEnabled()) printAnalysis();
  });
  connect(saveButton_, &QPushButton::clicked, this, &AnalysisWindow::saveAnalysis);

  resize(900, 640);
  refresh();
}

AnalysisWindow::~AnalysisWindow() = default;

void AnalysisWindow::setTop(int top) {
  const int index = topBox_->findData(top);
  if (index >= 0) topBox_->setCurrentIndex(index);
}

casereport::Heading AnalysisWindow::heading() const {
  if (headingSource_) return headingSource_();
  return {std::string(), casereport::todayText()};
}

void AnalysisWindow::refresh() {
  if (source_) setAnalysis(source_(top_));
}

void AnalysisWindow::setAnalysis(CaseAnalysis analysis) {
  analysis_ = std::move(analysis);
  QString summary = utf8Text("Ранжирование: ") + analysispaint::text(sortModeTitle(analysis_.sortMode));
  if (analysis_.caseRemedyCount > 0)
    summary += utf8Text(" · показаны %1 из %2").arg(analysis_.remedies.size()).arg(analysis_.caseRemedyCount);
  summary_->setText(summary);
  summary_->setToolTip(summary);
  const bool any = !analysis_.lines.empty();
  printButton_->setEnabled(any);
  saveButton_->setEnabled(any);
  grid_->setAnalysis(&analysis_);
  relayout();
}

void AnalysisWindow::relayout() {
  // One column span for the chart and the grid, so grades stand under
  // their bars whatever the scroll bar takes.
  const double left = std::max(analysispaint::axisWidth(analysis_, chart_->font()) + 4, grid_->titleWidth());
  const double right = std::min(chart_->width() - 6, gridArea_->viewport()->width() - 6);
  chart_->setColumnSpan(left, std::max(left + 1, right));
  grid_->setColumnSpan(left, std::max(left + 1, right));
  chart_->update();
  grid_->update();
}

void AnalysisWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool AnalysisWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == chart_ || watched == gridArea_->viewport())) relayout();
  return QWidget::eventFilter(watched, event);
}

std::string AnalysisWindow::paintReport(QPagedPaintDevice& device) const {
  return analysisreport::paint(device, analysis_, heading());
}

void AnalysisWindow::setChartFontSize(int points) {
  if (points <= 0) return;
  for (QWidget* w : {static_cast<QWidget*>(chart_), static_cast<QWidget*>(grid_)}) {
    QFont font = w->font();
    font.setPointSize(points);
    w->setFont(font);
  }
  grid_->setAnalysis(&analysis_);  // rows of the new height
  relayout();
}

QRect AnalysisWindow::besideFrame(const QRect& ownerFrame, const QSize& frameSize, const QRect& screen) {
  const int height = std::min(frameSize.height(), screen.height());
  const int top = std::clamp(ownerFrame.top(), screen.top(), screen.bottom() + 1 - height);
  const int roomRight = screen.right() - ownerFrame.right();
  const int roomLeft = ownerFrame.left() - screen.left();
  int width = std::min(frameSize.width(), screen.width());
  int left;
  if (roomRight >= width) {
    left = ownerFrame.right() + 1;
  } else if (roomLeft >= width) {
    left = ownerFrame.left() - width;
  } else if (std::max(roomLeft, roomRight) >= std::min(width, kMinWidth)) {
    // Narrowed to the wider side's room.
    if (roomRight >= roomLeft) {
      width = roomRight;
      left = ownerFrame.right() + 1;
    } else {
      width = roomLeft;
      left = screen.left();
    }
  } else {
    // No side has room: at the screen's edge on the wider side, over as
    // little of the owner as the window's width allows.
    width = std::min(width, std::max(kMinWidth, std::max(roomLeft, roomRight)));
    left = roomRight >= roomLeft ? screen.right() + 1 - width : screen.left();
  }
  return QRect(left, top, width, height);
}

void AnalysisWindow::placeBeside(const QWidget* owner) {
  if (!owner) return;
  const QScreen* screen = owner->screen();
  if (!screen) return;
  const QRect ownerFrame = owner->frameGeometry();
  const QRect ownerInner = owner->geometry();
  // The window's own frame is not known before it is shown; the owner's
  // frame margins stand for it.
  const QMargins frame(ownerInner.left() - ownerFrame.left(), ownerInner.top() - ownerFrame.top(),
                       ownerFrame.right() - ownerInner.right(), ownerFrame.bottom() - ownerInner.bottom());
  const QRect place = besideFrame(ownerFrame, size().grownBy(frame), screen->availableGeometry());
  move(place.topLeft());
  resize(place.size().shrunkBy(frame));
}

void AnalysisWindow::showFailure(const QString& text) {
  dialogs::messageBox(isVisible() ? this : parentWidget(), utf8Text("Тарво"), text, dialogs::MsgIcon::Error);
}

void AnalysisWindow::printAnalysis() {
  refresh();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(utf8Text("Анализ случая"));
  QPrintDialog dialog(&printer, isVisible() ? this : parentWidget());
  dialog.setWindowTitle(utf8Text("Печать анализа"));
  if (dialogs::execDialog(dialog) != QDialog::Accepted) return;
  const std::string failure = paintReport(printer);
  if (!failure.empty()) showFailure(toQString(failure));
}

void AnalysisWindow::saveAnalysis() {
  refresh();
  dialogs::FileDialogOptions options;
  options.title = utf8Text("Сохранить анализ");
  options.filter = analysisreport::saveFilter();
  options.filterIndex = lastFilter_;
  options.defaultExt = QStringLiteral("pdf");
  options.overwritePrompt = true;
  if (lastSaveName_.isEmpty()) {
    const QString caseName = toQString(heading().caseName);
    lastSaveName_ = caseName.isEmpty() ? utf8Text("анализ") : QFileInfo(caseName).completeBaseName();
  }
  options.fileName = lastSaveName_;
  // Saved from the main menu the window may be hidden; the dialog then
  // belongs to the main window.
  const QString path = dialogs::saveFileDialog(isVisible() ? this : parentWidget(), options);
  if (path.isEmpty()) return;
  // The file is of the kind its name says: an extension typed by the user
  // wins over the filter.
  const casereport::Format format = analysisreport::formatOfSave(path, options.filterIndex);
  lastFilter_ = analysisreport::filterOfFormat(format);
  lastSaveName_ = path;
  const std::string failure = analysisreport::save(analysis_, heading(), toNativePath(path), format);
  if (!failure.empty()) showFailure(toQString(failure));
}
