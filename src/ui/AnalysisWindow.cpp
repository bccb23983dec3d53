/*
 * Shows the top-ranked remedies of a case as a chart above a grid of grades, and prints or saves
 * the same analysis. The source callback builds a CaseAnalysis, setAnalysis stores it in
 * analysis_, and the chart and the grid read that one object by pointer. relayout then gives both
 * the same column span, and runs again when the window, the chart or the grid's viewport is
 * resized. Printing and saving refresh first, then hand analysis_ to the report code.
 */
#include "ui/AnalysisWindow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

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
  // In a narrow window the summary wraps rather than being cut.
  summary_->setWordWrap(true);
  summary_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  legend_ = new GradeLegend(this);
  printButton_ = new QPushButton(utf8Text("Печать анализа…"), this);
  saveButton_ = new QPushButton(utf8Text("Сохранить анализ…"), this);
  printButton_->setToolTip(utf8Text("Напечатать анализ случая"));
  saveButton_->setToolTip(utf8Text("Сохранить анализ случая в PDF, RTF, HTML или CSV"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(topLabel);
  bar->addWidget(topBox_);
  bar->addStretch(1);
  bar->addWidget(printButton_);
  bar->addWidget(saveButton_);
  auto* about = new QHBoxLayout;
  about->addWidget(summary_, 1);
  about->addSpacing(12);
  about->addWidget(legend_, 0, Qt::AlignRight | Qt::AlignVCenter);

  chart_ = new AnalysisChart(this);
  chart_->setAnalysis(&analysis_);
  grid_ = new AnalysisGrid;
  grid_->setAnalysis(&analysis_);
  gridArea_ = new QScrollArea(this);
  gridArea_->setWidget(grid_);
  gridArea_->setWidgetResizable(true);
  // The vertical bar stays on so that the viewport's width, and with it the shared column span,
  // does not jump when the number of lines changes. relayout fits the columns to the visible
  // width, so there is no sideways scrolling.
  gridArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  gridArea_->setFrameShape(QFrame::NoFrame);
  gridArea_->viewport()->installEventFilter(this);
  chart_->installEventFilter(this);

  split_ = new QSplitter(Qt::Vertical, this);
  split_->addWidget(chart_);
  split_->addWidget(gridArea_);
  split_->setStretchFactor(0, 3);
  split_->setStretchFactor(1, 2);
  split_->setChildrenCollapsible(false);
  split_->setSizes({340, 260});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(bar);
  layout->addLayout(about);
  layout->addWidget(split_, 1);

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
  // The shortcut works only once the action belongs to the window. Its handler asks the button's
  // state because the key stays live when there are no lines to print.
  addAction(printKey_);
  connect(printKey_, &QAction::triggered, this, [this] {
    if (printButton_->isEnabled()) printAnalysis();
  });
  connect(saveButton_, &QPushButton::clicked, this, &AnalysisWindow::saveAnalysis);

  // This comes before the sizing because fittingSize and shareHeight measure the lines and titles
  // of the loaded analysis.
  refresh();
  resize(fittingSize());
  shareHeight();
}

// Counts the grid as 4 to 12 rows: 2 lines get the height of 4, and 30 lines that of 12.
// fittingSize uses the same bounds and the same 220 for the chart; if only one of them changed,
// the window's height and its split would no longer agree.
void AnalysisWindow::shareHeight() {
  // As fittingSize shares it; a splitter keeps the proportion in any height.
  const int rows = std::clamp(static_cast<int>(analysis_.lines.size()), 4, 12);
  split_->setSizes({chart_->heightFor(220), rows * grid_->rowHeight() + 2});
}

AnalysisWindow::~AnalysisWindow() = default;

// Works through the combo box, whose handler sets top_, refreshes and emits topChanged. A number
// that is not offered is ignored, and the one already selected changes no index and so triggers
// nothing.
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

// analysis_ is assigned in place, so the address given to the chart in the constructor stays good
// and relayout only has to repaint it. The grid is given the analysis again before relayout asks
// for its title width.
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
  // their bars whatever the scroll bar takes. The line titles give way
  // before the columns get too narrow for the names on their side.
  const double axis = analysispaint::axisWidth(analysis_, chart_->font()) + 4;
  const double right = std::min(chart_->width() - 6, gridArea_->viewport()->width() - 6);
  const double roomForTitles = right - static_cast<double>(analysis_.remedies.size()) * chart_->minimumSlot();
  // The lines' numbers stay in view however narrow the window.
  const double numbers = QFontMetricsF(grid_->font()).horizontalAdvance(QStringLiteral("00. ...")) + 12;
  // With right at 594, 20 remedies and a minimum slot of 20, titles have 194 left, so a title
  // width of 300 is cut to 194. In a very narrow window that room can turn negative, and the axis
  // or the numbers decide. The max with left + 1 below keeps the span from being empty.
  const double left = std::max({axis, numbers, std::min(grid_->titleWidth(), roomForTitles)});
  chart_->setColumnSpan(left, std::max(left + 1, right));
  grid_->setColumnSpan(left, std::max(left + 1, right));
  chart_->update();
  grid_->update();
}

// Depends on the order in which the constructor fills the layout: item 0 is the button bar, item 1
// the summary row, and 2 * spacing is the gaps between the three items. The columns are reckoned
// from top_, not from the remedies present, so a case with few remedies still gets room for the
// full choice.
QSize AnalysisWindow::fittingSize() const {
  const QMargins margins = layout()->contentsMargins();
  const int spacing = std::max(0, layout()->spacing());
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, gridArea_);
  const double axis = analysispaint::axisWidth(analysis_, chart_->font()) + 4;
  const double columns = top_ * chart_->comfortableSlot();
  const int chartWidth = static_cast<int>(std::ceil(std::max(axis, grid_->titleWidth()) + columns + 6 + 8));
  const int rows = std::clamp(static_cast<int>(analysis_.lines.size()), 4, 12);
  const int gridHeight = rows * grid_->rowHeight() + 2;
  const int chartHeight = chart_->heightFor(220);
  const QSize bars = layout()->itemAt(0)->sizeHint();
  int width = margins.left() + margins.right() + std::max(chartWidth + scrollBar, bars.width());
  int height = margins.top() + margins.bottom() + bars.height() + layout()->itemAt(1)->sizeHint().height() +
               2 * spacing + chartHeight + split_->handleWidth() + gridHeight;
  if (const QScreen* s = screen()) {
    // Room for the frame a window manager puts around it.
    const QRect room = s->availableGeometry().adjusted(0, 0, -16, -48);
    width = std::min(width, room.width());
    height = std::min(height, room.height());
  }
  return {width, height};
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

QRect AnalysisWindow::besideFrame(const QRect& ownerFrame, const QSize& frameSize, const QRect& screen, int minWidth) {
  // Cutting the height to the screen first keeps the clamp's upper bound from falling below its
  // lower one. On a screen with rows 0 to 1079, a frame 900 high may start at 0 to 180, so an
  // owner at 300 gives 180.
  const int height = std::min(frameSize.height(), screen.height());
  const int top = std::clamp(ownerFrame.top(), screen.top(), screen.bottom() + 1 - height);
  const int roomRight = screen.right() - ownerFrame.right();
  const int roomLeft = ownerFrame.left() - screen.left();
  int width = std::min(frameSize.width(), screen.width());
  int left;
  // right() is the last column inside a rectangle, hence the + 1. With an owner ending at column
  // 999 and a screen ending at 1919, 920 columns are free: a frame 800 wide starts at 1000, and
  // one 1000 wide is narrowed to 920 if minWidth allows.
  if (roomRight >= width) {
    left = ownerFrame.right() + 1;
  } else if (roomLeft >= width) {
    left = ownerFrame.left() - width;
  } else if (std::max(roomLeft, roomRight) >= std::min(width, minWidth)) {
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
    width = std::min(width, std::max(minWidth, std::max(roomLeft, roomRight)));
    // With an owner on columns 0 to 999 of a screen from 0 to 1919, a frame and a minWidth of 1000
    // give left = 1919 + 1 - 1000 = 920, which covers 80 columns of the owner.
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
  const QSize wanted = fittingSize().grownBy(frame);
  // With the wanted width as minWidth, the narrowing branch cannot be reached: when neither side
  // has room, the window covers part of the owner instead of squeezing its columns.
  const QRect place = besideFrame(ownerFrame, wanted, screen->availableGeometry(), wanted.width());
  // move places the frame while resize sets the size inside it, so the margins come off the size
  // only.
  move(place.topLeft());
  resize(place.size().shrunkBy(frame));
  shareHeight();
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
    if (!saveFolder_.isEmpty()) lastSaveName_ = saveFolder_ + QLatin1Char('/') + lastSaveName_;
  }
  options.fileName = lastSaveName_;
  // Saved from the main menu the window may be hidden; the dialog then
  // belongs to the main window.
  const QString path = dialogs::saveFileDialog(isVisible() ? this : parentWidget(), options);
  if (path.isEmpty()) return;
  // The file is of the kind its name says: an extension typed by the user
  // wins over the filter.
  const casereport::Format format = analysisreport::formatOfSave(path, options.filterIndex);
  // Taken from the format really used, so the next dialog starts on it even when a typed extension
  // overruled the filter. The path is kept before writing, so after a failed save the same name is
  // offered again.
  lastFilter_ = analysisreport::filterOfFormat(format);
  lastSaveName_ = path;
  const std::string failure = analysisreport::save(analysis_, heading(), toNativePath(path), format);
  if (!failure.empty())
    showFailure(toQString(failure));
  else
    emit analysisSaved(path);
}
