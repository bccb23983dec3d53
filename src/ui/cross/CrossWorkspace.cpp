/*
 * Runs four arm windows in a tiled frame under a strip of buttons and carries commands between
 * them, the case and the main window. createArms builds the arms once and hands them callbacks
 * into the workspace, so they read showAll and the case links as they stand at the moment of the
 * call. Arms answer with signals that set activeArmBit and the mark button. That bit, the arm
 * pressed last, picks the remedy text, while the mark command goes to the frame's active arm.
 * Until attachCase supplies the links, clearing and results do nothing.
 */
#include "ui/cross/CrossWorkspace.h"

#include <QCloseEvent>
#include <QFont>
#include <QMdiArea>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "analysis/caseengine.h"
#include "ui/CaseEvents.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "ui/HelpCommands.h"
#include "ui/Icons.h"
#include "ui/RemedyTextWindow.h"
#include "ui/WindowPlacement.h"
#include "ui/cross/CrossResultWindow.h"
#include "ui/cross/ArmWindow.h"
#include "ui/appvalues.h"

namespace {

constexpr int kPanelHeight = 32;
constexpr int kButtonTop = 5;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;

// The frame of the arm windows; it tells the workspace when its size changed.
class CrossArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  std::function<void()> onResized;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QMdiArea::resizeEvent(event);
    if (onResized) onResized();
  }
};

}  // namespace

CrossWorkspace::CrossWorkspace(QWidget* parent) : QWidget(parent) { buildWindow(); }

CrossWorkspace::~CrossWorkspace() = default;

// Can be called again at any time: the connections to the former case are cut before the links are
// replaced, so a change of the old case no longer repaints the arms or refills the result. Links
// without events are stored too, but nothing is connected then.
void CrossWorkspace::attachCase(const CaseLinks& links) {
  disconnect(repaintOnChange_);
  disconnect(resultOnChange_);
  links_ = links;
  if (!links_.events) return;
  repaintOnChange_ = connect(links_.events, &CaseEvents::caseChanged, this, &CrossWorkspace::repaintArms);
  if (CrossResultWindow* result = links_.crossResult) {
    // A result on screen follows the case it was computed from.
    CaseEvents* events = links_.events;
    // The result window is the context object, so the connection ends with it. A hidden window is
    // skipped here, because showCrossResult refills it before showing it.
    resultOnChange_ = connect(events, &CaseEvents::caseChanged, result, [result, events] {
      if (result->isVisible() && events->engine().repertory) result->fill(events->engine(), *events->engine().repertory);
    });
  }
}

void CrossWorkspace::buildWindow() {
  setObjectName(QStringLiteral("CrossWorkspace"));
  setWindowTitle(QStringLiteral("Реперторизация по Кресту Святого Андрея"));
  setFont(toQFont(Font("MS Sans Serif", 8)));
  resize(673, 495);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  toolStrip_ = new QWidget(this);
  toolStrip_->setObjectName(QStringLiteral("toolStrip"));
  toolStrip_->setFixedHeight(kPanelHeight);
  column->addWidget(toolStrip_);

  auto* area = new CrossArea(this);
  area->setObjectName(QStringLiteral("armArea"));
  area->onResized = [this] { layoutControls(); };
  // Only the active arm shows its focused grid in the focus colour; the arm
  // left behind repaints in the inactive colour at once.
  connect(area, &QMdiArea::subWindowActivated, this, [this] { repaintArms(); });
  armArea_ = area;
  column->addWidget(armArea_, 1);

  chaptersButton_ = toolButton("chaptersButton", 5, QStringLiteral("Перейти в окно выбора глав"), QStringLiteral("cross-chapters"));
  arrangeButton_ = toolButton("arrangeButton", 28, QStringLiteral("Расположение всех окон без перекрытия"), QStringLiteral("cross-arrange"));
  markToggleButton_ = toolButton("markToggleButton", 61, QStringLiteral("Отметить/снять отметку симптома"), QStringLiteral("cross-mark"));
  markToggleButton_->setCheckable(true);
  clearButton_ = toolButton("clearButton", 84, QStringLiteral("Отменить выбор всех симптомов"), QStringLiteral("cross-clear"));
  showMarkedButton_ = toolButton("showMarkedButton", 107, QStringLiteral("Отобразить только выбранные симптомы"), QStringLiteral("cross-filter"));
  remediesButton_ = toolButton("remediesButton", 130, QStringLiteral("Показать список препаратов"), QStringLiteral("cross-remedies"));
  resultButton_ = toolButton("resultButton", 165, QStringLiteral("Результат реперторизации"), QStringLiteral("cross-result"));
  generalModalityButton_ = toolButton("generalModalityButton", 188, QStringLiteral("Показать модальность в общем"), QString());
  generalModalityButton_->setText(QStringLiteral("M"));
  QFont bold(mapFontFamily("MS Sans Serif"));
  bold.setPixelSize(16);
  bold.setBold(true);
  generalModalityButton_->setFont(bold);
  generalModalityButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  generalModalityButton_->setCheckable(true);
  // This button and the next share one place on the strip, so just one of them may be visible;
  // toggleSingleList swaps them. Which one shows also tells createArms the mode for new arms.
  singleListButton_ = toolButton("singleListButton", 216, QStringLiteral("Показать в виде списка"), QStringLiteral("cross-one-list"));
  twoListsButton_ = toolButton("twoListsButton", 216, QStringLiteral("Показать в виде дерева"), QStringLiteral("cross-two-lists"));
  twoListsButton_->hide();
  helpButton_ = toolButton("helpButton", 253, QStringLiteral("Помощь"), QStringLiteral("cross-help"));
  exitButton_ = toolButton("exitButton", 276, QStringLiteral("Выход из программы"), QStringLiteral("cross-exit"));
  generalModalityPartner_ = toolButton("generalModalityPartner", 612, QString(), QString());
  generalModalityPartner_->setCheckable(true);
  generalModalityPartner_->setChecked(true);
  generalModalityPartner_->hide();
  // generalModalityButton and generalModalityPartner form a group in which both may be up:
  // pressing "M" down puts its partner up.
  connect(generalModalityButton_, &QToolButton::toggled, this, [this](bool down) {
    if (down) generalModalityPartner_->setChecked(false);
  });
  connect(generalModalityPartner_, &QToolButton::toggled, this, [this](bool down) {
    if (down) generalModalityButton_->setChecked(false);
  });

  // Copies the tips from the partner, so the tool buttons must exist before these are made. The
  // buttons stay hidden but run the same commands as their partners through the connections below.
  auto hiddenButton = [this](const char* name, const QString& caption, QToolButton* partner) {
    auto* button = new QPushButton(caption, toolStrip_);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(partner->toolTip());
    button->setStatusTip(partner->statusTip());
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
  };
  arrangeCommand_ = hiddenButton("arrangeCommand", QStringLiteral("Выровнять"), arrangeButton_);
  chaptersCommand_ = hiddenButton("chaptersCommand", QStringLiteral("Главы"), chaptersButton_);
  clearCommand_ = hiddenButton("clearCommand", QStringLiteral("Очистка"), clearButton_);
  resultCommand_ = hiddenButton("resultCommand", QStringLiteral("Результат"), resultButton_);
  showMarkedCommand_ = hiddenButton("showMarkedCommand", QStringLiteral("Скрыть"), showMarkedButton_);

  connect(chaptersButton_, &QToolButton::clicked, this, [this] { showChapters(); });
  connect(arrangeButton_, &QToolButton::clicked, this, [this] { arrangeArms(); });
  // The mark toggle's down state is the current symptom's mark, set by the
  // arms; the click's own toggle is taken back, so that a click that marks
  // nothing leaves the button as it was.
  connect(markToggleButton_, &QToolButton::clicked, this, [this](bool down) {
    markToggleButton_->setChecked(!down);
    toggleCurrentMark();
  });
  connect(clearButton_, &QToolButton::clicked, this, [this] { clearCross(); });
  connect(showMarkedButton_, &QToolButton::clicked, this, [this] { toggleShowOnlyMarked(); });
  connect(remediesButton_, &QToolButton::clicked, this, [this] { toggleRemedyText(); });
  connect(resultButton_, &QToolButton::clicked, this, [this] { showCrossResult(); });
  connect(generalModalityButton_, &QToolButton::clicked, this, [this] { toggleGeneralModality(); });
  connect(singleListButton_, &QToolButton::clicked, this, [this] { toggleSingleList(); });
  connect(twoListsButton_, &QToolButton::clicked, this, [this] { toggleSingleList(); });
  connect(helpButton_, &QToolButton::clicked, this, [this] { showCrossHelp(); });
  connect(exitButton_, &QToolButton::clicked, this, [this] { exitFromCross(); });
  connect(arrangeCommand_, &QPushButton::clicked, this, [this] { arrangeArms(); });
  connect(chaptersCommand_, &QPushButton::clicked, this, [this] { showChapters(); });
  connect(clearCommand_, &QPushButton::clicked, this, [this] { clearCross(); });
  connect(resultCommand_, &QPushButton::clicked, this, [this] { showCrossResult(); });
  connect(showMarkedCommand_, &QPushButton::clicked, this, [this] { toggleShowOnlyMarked(); });

  // Centred on the screen.
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
}

QToolButton* CrossWorkspace::toolButton(const char* name, int left, const QString& hint, const QString& picture) {
  auto* button = new QToolButton(toolStrip_);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  // Without this a click on the strip would take the focus out of the arm's grid, and
  // toggleCurrentMark, which goes by the focused grid, would find nothing to mark.
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
  if (!picture.isEmpty()) {
    button->setIcon(icons::named(picture));
    button->setIconSize(QSize(16, 16));
  }
  if (!hint.isEmpty()) {
    button->setToolTip(hint);
    button->setStatusTip(hint);
  }
  // Needed for setShowHint: eventFilter can hold back the tooltip only of the buttons it watches.
  button->installEventFilter(this);
  return button;
}

// ---------------------------------------------------------------------------
// Arms

void CrossWorkspace::createArms() {
  struct Arm {
    QString caption;
    ViewSelector bit;
  };
  // The order matters twice: it is the creation order that arms() returns, and the last entry, the
  // main symptom, becomes the active arm and the first to get the keyboard.
  const Arm order[] = {
      {QStringLiteral("Сопутствующий симптом"), ArmWindow::kConcomitant},
      {QStringLiteral("Локализация"), ArmWindow::kLocation},
      {QStringLiteral("Модальность"), ArmWindow::kModality},
      {QStringLiteral("Основной симптом"), ArmWindow::kMainSymptom},
  };
  // A second call leaves the existing arms alone, so no bit ever gets two windows from here.
  if (!armArea_->subWindowList().isEmpty()) return;
  // isVisibleTo answers for the strip alone, so the mode is read correctly even while the
  // workspace itself is not on screen; isVisible would be false then.
  const bool singleList = twoListsButton_->isVisibleTo(toolStrip_);
  ArmWindow* last = nullptr;
  for (const Arm& a : order) {
    ArmWindow::Frame frame;
    frame.listsEverything = [this] { return showAll; };
    frame.markingCase = [this] { return links_.events; };
    frame.tickImages = [this] { return links_.markImages; };
    last = new ArmWindow(std::move(frame), a.caption, a.bit);
    connect(last, &ArmWindow::armPressed, this, [this](int32_t bit) { activeArmBit = bit; });
    connect(last, &ArmWindow::symptomChanged, this, &CrossWorkspace::refreshRemedyText);
    connect(last, &ArmWindow::markShown, markToggleButton_, &QToolButton::setChecked);
    connect(last, &ArmWindow::nextArmRequested, this, &CrossWorkspace::activateNextArm);
    last->setShowHint(showHint_);
    if (armFontSize_ > 0) last->setFontSize(armFontSize_);
    // Set before loadChapter below, because the modality arm's rubric list depends on it and
    // loading makes the first listed rubric current.
    if (a.bit == ArmWindow::kModality) last->generalModality = generalModalityButton_->isChecked();
    if (singleList) {
      last->singleList = true;
      last->subRubricGrid()->setHidden(true);
    }
    armArea_->addSubWindow(last);
    last->show();
    // Chapters loaded before the arms existed were only remembered in chapter_; this catches up.
    if (chapter_) last->loadChapter(chapter_);
  }
  armArea_->setActiveSubWindow(last);
  workArm_ = last;
  if (isActiveWindow()) takeKeyboard();
}

// Makes workArm_ the active arm again. The focus is put into its rubric grid only the first time;
// later the arm keeps whichever control had the focus, so coming back from another window doesn't
// throw the user out of a search box or the sub-rubric grid.
void CrossWorkspace::takeKeyboard() {
  if (!workArm_) return;
  if (activeArm() != workArm_) armArea_->setActiveSubWindow(workArm_);
  if (!keyboardGiven_) {
    keyboardGiven_ = true;
    workArm_->rubricGrid()->setFocus(Qt::ActiveWindowFocusReason);
  }
}

void CrossWorkspace::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // The frame picks an arm of its own when the window gets the keyboard;
  // the arm the user left is the one that goes on.
  if (isActiveWindow())
    takeKeyboard();
  else if (ArmWindow* arm = activeArm())
    workArm_ = arm;
}

// Creation order keeps the sequence the same whichever arm is active or on top.
QList<ArmWindow*> CrossWorkspace::arms() const {
  QList<ArmWindow*> out;
  for (QMdiSubWindow* window : armArea_->subWindowList(QMdiArea::CreationOrder))
    if (auto* arm = qobject_cast<ArmWindow*>(window)) out.append(arm);
  return out;
}

// Compares the whole value, not single bits: a mask joining several arms finds none and gives
// null.
ArmWindow* CrossWorkspace::armByBit(int32_t bit) const {
  for (ArmWindow* arm : arms())
    if (arm->armBit == bit) return arm;
  return nullptr;
}

// currentSubWindow, unlike activeSubWindow, still names the arm while the application is inactive.
// changeEvent relies on this when it notes the arm being left. Null when the frame has no current
// arm.
ArmWindow* CrossWorkspace::activeArm() const { return qobject_cast<ArmWindow*>(armArea_->currentSubWindow()); }

void CrossWorkspace::activateNextArm() {
  // The frame goes by creation order unless told otherwise and wraps at the end, so the main
  // symptom, created last, is followed by the concomitant arm.
  armArea_->activateNextSubWindow();
  // Keyboard work goes on in the lists of the next arm, not in its search box.
  if (ArmWindow* arm = activeArm()) {
    QWidget* focused = arm->focusWidget();
    if (focused != arm->rubricGrid() && focused != arm->subRubricGrid()) arm->rubricGrid()->setFocus();
  }
}

// ---------------------------------------------------------------------------
// Commands

void CrossWorkspace::arrangeArms() {
  const QList<ArmWindow*> list = arms();
  // Restoring a minimised or maximised arm activates it and moves the focus
  // inside it; the arm the user worked in stays active, with its focus.
  ArmWindow* active = activeArm();
  QWidget* focus = active ? active->focusWidget() : nullptr;
  // All arms go back to normal size first, since the positions read below are meant to be those of
  // a plain tiling.
  for (ArmWindow* arm : list) arm->showNormal();
  armArea_->tileSubWindows();
  // The extremes give the corners of the two-by-two tiling. With arms at (0, 0), (300, 0), (0,
  // 200) and (300, 200) the left edges are 0 and 300 and the top edges 0 and 200.
  int minTop = 10000, maxTop = -1, minLeft = 10000, maxLeft = -1;
  for (ArmWindow* arm : list) {
    minTop = std::min(minTop, arm->y());
    maxTop = std::max(maxTop, arm->y());
    minLeft = std::min(minLeft, arm->x());
    maxLeft = std::max(maxLeft, arm->x());
  }
  // Each arm takes the place of its bit with the tile's size there, so the
  // four still fill the frame edge to edge.
  auto tileAt = [&](int left, int top) {
    for (ArmWindow* arm : list)
      if (arm->x() == left && arm->y() == top) return arm->geometry();
    // No arm starts at this corner: the empty size tells the loop below to move the arm there and
    // keep its size.
    return QRect(left, top, 0, 0);
  };
  // All four places are read before any arm moves. tileAt looks at the arms' present positions, so
  // reading a corner inside the loop could return an arm that was already moved.
  const QRect topLeft = tileAt(minLeft, minTop), topRight = tileAt(maxLeft, minTop);
  const QRect bottomLeft = tileAt(minLeft, maxTop), bottomRight = tileAt(maxLeft, maxTop);
  for (ArmWindow* arm : list) {
    QRect place;
    switch (arm->armBit) {
      case ArmWindow::kMainSymptom: place = topLeft; break;
      case ArmWindow::kLocation: place = topRight; break;
      case ArmWindow::kModality: place = bottomLeft; break;
      case ArmWindow::kConcomitant: place = bottomRight; break;
      default: continue;
    }
    if (place.isEmpty())
      arm->move(place.topLeft());
    else
      arm->setGeometry(place);
  }
  if (active && activeArm() != active) armArea_->setActiveSubWindow(active);
  // A focus is only remembered when there was an active arm, so active can't be null here.
  if (focus && active->focusWidget() != focus) focus->setFocus();
}

void CrossWorkspace::placeBehind(const QWidget* front) {
  // This window's caption is taken to be as high as the front window's.
  const QMargins margins = placement::frameMargins(front);
  // The size passed is the outer one, frame included, because setFrame places the frame and not
  // the client area. The last argument adds up the caption, the button strip and four pixels: a
  // top margin of 30 gives 30 + 32 + 4 = 66.
  const QRect frame = placement::behind(front->frameGeometry(), size().grownBy(margins),
                                        placement::availableArea(front), margins.top() + kPanelHeight + 4);
  placement::setFrame(this, frame, margins);
}

// Runs on each resize of the frame, but tiles only when all four arms are there, so a resize while
// createArms is still adding them changes nothing. The flag turns away a call that arrives while
// arrangeArms is moving windows, which would otherwise start the arrangement again from inside
// itself.
void CrossWorkspace::layoutControls() {
  static bool arranging = false;
  if (arranging || armArea_->subWindowList().size() != 4) return;
  arranging = true;
  arrangeArms();
  arranging = false;
}

void CrossWorkspace::showChapters() { emit chaptersRequested(); }

// Deletes the lines of all four arms without asking; clearCross is the command that asks first.
// Lines carrying none of the four bits are not named in the mask.
void CrossWorkspace::clearArmLines() {
  if (links_.events) links_.events->clearLines(ArmWindow::kMainSymptom | ArmWindow::kConcomitant | ArmWindow::kLocation | ArmWindow::kModality);
}

void CrossWorkspace::clearCross() {
  constexpr int32_t kArms = ArmWindow::kMainSymptom | ArmWindow::kConcomitant | ArmWindow::kLocation | ArmWindow::kModality;
  // The callback may veto the deletion. If none was supplied the lines are deleted without a
  // question.
  if (links_.mayLoseLines && !links_.mayLoseLines(kArms)) return;
  clearArmLines();
}

void CrossWorkspace::showCrossResult() {
  CrossResultWindow* result = links_.crossResult;
  if (!result || !links_.events || !links_.events->engine().repertory) return;
  // An empty result, or a case without lines, shows too: the window says why.
  result->fill(links_.events->engine(), *links_.events->engine().repertory);
  dialogs::execDialog(*result);
}

// The caption names what the next press will do: "Скрыть" while everything is listed, "Показать"
// while only marked entries are. The flag has to change before the loop, since listChanged has
// each arm evaluate its list anew through the listsEverything callback.
void CrossWorkspace::toggleShowOnlyMarked() {
  showAll = !showAll;
  showMarkedCommand_->setText(showAll ? QStringLiteral("Скрыть") : QStringLiteral("Показать"));
  for (ArmWindow* arm : arms()) arm->listChanged();
}

void CrossWorkspace::showCrossHelp() {
  // The main window's help window, the one its own help commands open.
  if (isSignalConnected(QMetaMethod::fromSignal(&CrossWorkspace::helpRequested))) {
    emit helpRequested();
    return;
  }
  // Used when nobody listens to helpRequested: the workspace then opens a viewer of its own, made
  // on first use and kept as its child for later calls.
  if (!help_) help_ = new HelpViewer(this);
  help_->showTopic(fromNativePath(exeDir + "/" + commands::kHelpFile), commands::kContentsTopic);
}

void CrossWorkspace::exitFromCross() { emit exitRequested(); }

// Marks by imitating a left press in the first column of the focused grid's current row, two
// pixels inside the cell, so button and mouse take the same path. With the focus elsewhere in the
// arm, such as its search box, nothing happens. The check against the two grids is also what makes
// the cast to DrawGrid valid.
void CrossWorkspace::toggleCurrentMark() {
  ArmWindow* arm = activeArm();
  if (!arm) return;
  QWidget* focused = arm->focusWidget();
  if (focused != arm->rubricGrid() && focused != arm->subRubricGrid()) return;
  arm->pressCurrentRow(static_cast<DrawGrid*>(focused), 0, 0, 2);
}

void CrossWorkspace::toggleRemedyText() {
  // The visibility changes before the refresh, because refreshRemedyText returns at once for a
  // hidden window; a window just opened is thus filled with the current symptom's text.
  if (RemedyTextWindow* window = links_.remedyText) window->setVisible(!window->isVisible());
  refreshRemedyText();
}

void CrossWorkspace::toggleGeneralModality() {
  if (ArmWindow* arm = armByBit(ArmWindow::kModality)) {
    arm->generalModality = generalModalityButton_->isChecked();
    // A chapter without modality rubrics left the search box off; the
    // general modalities are searched like any list.
    arm->rubricListChanged();
  }
  repaintArms();
}

// The buttons are set from the arm's mode before it flips: an arm with two lists (singleList
// false) shows twoListsButton, the way back, and then becomes a single list. The arms must all be
// in the same mode, since each sets the same two buttons and the last one decides. Without arms
// nothing changes.
void CrossWorkspace::toggleSingleList() {
  for (ArmWindow* arm : arms()) {
    twoListsButton_->setVisible(!arm->singleList);
    singleListButton_->setVisible(arm->singleList);
    arm->singleList = !arm->singleList;
    // isHidden reports the explicit hiding of the grid itself, so the flip works even while the
    // arm or the workspace is not visible.
    arm->subRubricGrid()->setHidden(!arm->subRubricGrid()->isHidden());
    arm->repaintGrids();
    arm->layoutControls();
  }
}

// ---------------------------------------------------------------------------
// Calls of the main window

void CrossWorkspace::showEverything() {
  // Set to the opposite first so that the toggle always ends with showAll true, whatever it was
  // before, and the caption and the arms' lists are updated on the way.
  showAll = false;
  toggleShowOnlyMarked();
}

// Remembered as well as passed on, so that createArms can load it into arms made later. Null
// empties the arms.
void CrossWorkspace::loadChapter(Chapter* chapter) {
  chapter_ = chapter;
  for (ArmWindow* arm : arms()) arm->loadChapter(chapter);
}

void CrossWorkspace::resetArmScroll() {
  for (ArmWindow* arm : arms()) arm->resetScroll();
}

// The size is kept for arms created later; createArms applies it only if it is above zero.
void CrossWorkspace::setArmFontSize(int size) {
  armFontSize_ = size;
  for (ArmWindow* arm : arms()) arm->setFontSize(size);
}

void CrossWorkspace::setShowHint(bool on) {
  showHint_ = on;
  for (ArmWindow* arm : arms()) arm->setShowHint(on);
}

// The arms let go of their chapter while the case links are still in place; the links are cut
// last. Clearing chapter_ keeps a later createArms from loading a chapter that is gone.
void CrossWorkspace::closeForShutdown() {
  hide();
  chapter_ = nullptr;
  for (ArmWindow* arm : arms()) {
    arm->loadChapter(nullptr);
    arm->close();
  }
  activeArmBit = 0;
  // The case goes with the repertory: nothing of it may be reached from here.
  attachCase({});
}

void CrossWorkspace::repaintArms() {
  for (ArmWindow* arm : arms()) arm->repaintGrids();
}

// Goes by the arm pressed last, not by the frame's active arm. A current sub-rubric takes
// precedence over its rubric. The pointer is borrowed from the symptom, which still owns the list,
// and is null when no arm was pressed or no symptom is current.
const RemedyList* CrossWorkspace::currentRemedyList() const {
  const ArmWindow* arm = armByBit(activeArmBit);
  if (!arm) return nullptr;
  if (arm->currentSubRubric) return arm->currentSubRubric->remedies.get();
  return arm->currentRubric ? arm->currentRubric->remedies.get() : nullptr;
}

void CrossWorkspace::refreshRemedyText() {
  RemedyTextWindow* window = links_.remedyText;
  if (!window || !window->isVisible()) return;
  const RemedyList* list = currentRemedyList();
  // Without a current list the window keeps the text it already shows.
  if (!list) return;
  window->showRemedyText(std::string(list->sourceText()), list->ownerTitle());
}

// ---------------------------------------------------------------------------
// Window

void CrossWorkspace::closeEvent(QCloseEvent* event) {
  // The workspace stays for the whole run; closing it goes to the main window.
  event->ignore();
  showChapters();
}

bool CrossWorkspace::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the event here, so Qt never shows the tooltip. Other events pass, so the
  // same hint still reaches the status line as a status tip.
  if (event->type() == QEvent::ToolTip && !showHint_) return true;
  return QWidget::eventFilter(watched, event);
}
