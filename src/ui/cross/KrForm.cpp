/*
 * Builds the workspace window, a strip of tool buttons over an MDI area, and carries out the
 * commands that act on the arm windows in it. Button clicks are wired to the ...Click methods,
 * which fetch the arms from the MDI area each time, change them and have them repaint. Work
 * outside the arms goes through the globals StartForm, KrResult and RichOut, which are tested for
 * null before use. The arms share showAll and activeArmBit through the workspace. createArms() has
 * to run before a chapter or font size is set, since those calls are passed straight to the
 * existing arms and not remembered.
 */
#include "ui/cross/KrForm.h"

#include <QCloseEvent>
#include <QFont>
#include <QMdiArea>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "analysis/eqs.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "ui/Commands.h"
#include "ui/RchEdForm.h"
#include "ui/Start.h"
#include "ui/cross/KRes.h"
#include "ui/cross/SbForm.h"
#include "ui/forms.h"

namespace {

// The numbers belong together: a button 22 high placed at 5 leaves 5 below it in the strip of 32.
// Buttons are 23 wide, so those whose left edges are 23 apart, such as 61, 84, 107 and 130, touch
// and read as one group.
constexpr int kPanelHeight = 32;
constexpr int kButtonTop = 5;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;

// ---- Tool-button pictures, drawn on 16 × 16 pixmaps ----

QPixmap glyph(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined contents, so it must be cleared before drawing; the transparent
  // fill also lets the button's background show around the picture.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // With antialiasing a line one pixel wide is sharp only when its centre falls on a half: at 3.5
  // it covers pixel 3 alone, at 4 it would smear over pixels 3 and 4. Keep the .5 when moving the
  // thin lines of the pictures.
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return pixmap;
}

// An open book: the chapter list of the main window.
QPixmap chaptersGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(255, 255, 224));
    p.drawRect(QRectF(1.5, 3.5, 6, 10));
    p.drawRect(QRectF(8.5, 3.5, 6, 10));
    p.setPen(QPen(QColor(128, 128, 128), 1));
    for (double y = 6.5; y < 12; y += 2) {
      p.drawLine(QPointF(3, y), QPointF(6.5, y));
      p.drawLine(QPointF(10, y), QPointF(13.5, y));
    }
  });
}

// Four windows side by side.
QPixmap arrangeGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    for (int i = 0; i < 4; ++i) {
      // i % 2 picks the column and i / 2 the row, 7 pixels apart: i = 2 gives column 0, row 1, so
      // its corner is at (1.5, 8.5).
      const QRectF r(1.5 + (i % 2) * 7, 1.5 + (i / 2) * 7, 6, 6);
      p.setBrush(Qt::white);
      p.drawRect(r);
      p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, 5.5, 1.5), QColor(0, 0, 128));
    }
  });
}

// The red tick of a marked symptom.
QPixmap markGlyph() {
  return glyph([](QPainter& p) {
    QPen pen(QColor(255, 0, 0), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(3.5, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(12.5, 3.5);
    p.drawPath(path);
  });
}

// A crossed-out tick: every mark removed.
QPixmap clearGlyph() {
  return glyph([](QPainter& p) {
    QPen pen(QColor(192, 0, 0), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  });
}

// A funnel: only the marked symptoms.
QPixmap filterGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(255, 255, 0));
    QPolygonF funnel;
    funnel << QPointF(1.5, 2.5) << QPointF(14.5, 2.5) << QPointF(9.5, 8.5) << QPointF(9.5, 14.5)
           << QPointF(6.5, 12.5) << QPointF(6.5, 8.5);
    p.drawPolygon(funnel);
  });
}

// A page of text: the remedies of the symptom.
QPixmap remediesGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 10, 13));
    for (double y = 4.5; y < 13; y += 2) {
      // The lines at 4.5 and 6.5 come out green, those at 8.5, 10.5 and 12.5 blue.
      p.setPen(QPen(y < 7 ? QColor(0, 128, 0) : QColor(0, 0, 128), 1));
      p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
    }
  });
}

// The St Andrew's cross with a sum sign below: the result.
QPixmap resultGlyph() {
  return glyph([](QPainter& p) {
    QPen pen(QColor(0, 0, 160), 2.5);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(2, 2), QPointF(14, 14));
    p.drawLine(QPointF(14, 2), QPointF(2, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    // The white disc of radius 3 goes down first, so that a ring one pixel wide parts the red dot
    // from the blue strokes.
    p.drawEllipse(QPointF(8, 8), 3, 3);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QPointF(8, 8), 2, 2);
  });
}

// One list with indented entries.
QPixmap oneListGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    p.drawLine(QPointF(2, 3), QPointF(13, 3));
    p.drawLine(QPointF(5, 6.5), QPointF(14, 6.5));
    p.drawLine(QPointF(5, 10), QPointF(14, 10));
    p.drawLine(QPointF(2, 13.5), QPointF(13, 13.5));
  });
}

// Two lists side by side.
QPixmap twoListGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 6, 13));
    p.drawRect(QRectF(8.5, 1.5, 6, 13));
    for (double y = 4.5; y < 13; y += 3) {
      p.drawLine(QPointF(3, y), QPointF(6, y));
      p.drawLine(QPointF(10, y), QPointF(13, y));
    }
  });
}

QPixmap helpGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont font = toQFont(Font("Arial", 9));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
  });
}

// An open door with an arrow leaving it.
QPixmap exitGlyph() {
  return glyph([](QPainter& p) {
    p.setPen(QPen(QColor(96, 64, 0), 1));
    p.setBrush(QColor(192, 128, 64));
    p.drawRect(QRectF(1.5, 1.5, 7, 13));
    QPen arrow(QColor(192, 0, 0), 2);
    arrow.setCapStyle(Qt::RoundCap);
    p.setPen(arrow);
    p.drawLine(QPointF(6, 8), QPointF(14, 8));
    p.drawLine(QPointF(11, 5), QPointF(14, 8));
    p.drawLine(QPointF(11, 11), QPointF(14, 8));
  });
}

// The frame of the arm windows; it tells the workspace when its size changed.
class CrossArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  std::function<void()> onResized;

 protected:
  // The base class handles the resize first, so the callback already finds the area at its new
  // size. The callback is empty until buildWindow() sets it, hence the test.
  void resizeEvent(QResizeEvent* event) override {
    QMdiArea::resizeEvent(event);
    if (onResized) onResized();
  }
};

}  // namespace

TKrestForm::TKrestForm(QWidget* parent) : QWidget(parent) {
  buildWindow();
  // Only the first workspace claims the global pointer, and the destructor clears it only if it is
  // its own, so destroying a second one would leave the first reachable.
  if (!KrestForm) KrestForm = this;
}

TKrestForm::~TKrestForm() {
  if (KrestForm == this) KrestForm = nullptr;
}

void TKrestForm::buildWindow() {
  setObjectName(QStringLiteral("KrestForm"));
  setWindowTitle(QStringLiteral("Реперторизация по Кресту Святого Андрея"));
  setFont(toQFont(Font("MS Sans Serif", 8)));
  resize(673, 495);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kPanelHeight);
  column->addWidget(Panel1);

  auto* area = new CrossArea(this);
  area->setObjectName(QStringLiteral("ClientArea"));
  area->onResized = [this] { FormResize(); };
  // Only the active arm shows its focused grid in the focus colour; the arm
  // left behind repaints in the inactive colour at once.
  connect(area, &QMdiArea::subWindowActivated, this, [this] { repaintArms(); });
  ClientArea = area;
  column->addWidget(ClientArea, 1);

  SpeedButton2 = toolButton("SpeedButton2", 5, QStringLiteral("Перейти в окно выбора глав"), chaptersGlyph());
  SpeedButton1 = toolButton("SpeedButton1", 28, QStringLiteral("Расположение всех окон без перекрытия"), arrangeGlyph());
  SpeedButton8 = toolButton("SpeedButton8", 61, QStringLiteral("Отметить/снять отметку симптома"), markGlyph());
  SpeedButton8->setCheckable(true);
  SpeedButton3 = toolButton("SpeedButton3", 84, QStringLiteral("Отменить выбор всех симптомов"), clearGlyph());
  SpeedButton5 = toolButton("SpeedButton5", 107, QStringLiteral("Отобразить только выбранные симптомы"), filterGlyph());
  SpeedButton9 = toolButton("SpeedButton9", 130, QStringLiteral("Показать список препаратов"), remediesGlyph());
  SpeedButton4 = toolButton("SpeedButton4", 165, QStringLiteral("Результат реперторизации"), resultGlyph());
  SpeedButton10 = toolButton("SpeedButton10", 188, QStringLiteral("Показать модальность в общем"), QPixmap());
  SpeedButton10->setText(QStringLiteral("M"));
  QFont bold(mapFontFamily("MS Sans Serif"));
  bold.setPixelSize(16);
  bold.setBold(true);
  SpeedButton10->setFont(bold);
  SpeedButton10->setToolButtonStyle(Qt::ToolButtonTextOnly);
  SpeedButton10->setCheckable(true);
  OneList = toolButton("OneList", 216, QStringLiteral("Показать в виде списка"), oneListGlyph());
  // Both list buttons sit at 216 and take turns: this one starts hidden, and SpeedButton12Click()
  // swaps them.
  TwoList = toolButton("TwoList", 216, QStringLiteral("Показать в виде дерева"), twoListGlyph());
  TwoList->hide();
  SpeedButton6 = toolButton("SpeedButton6", 253, QStringLiteral("Помощь"), helpGlyph());
  SpeedButton7 = toolButton("SpeedButton7", 276, QStringLiteral("Выход из программы"), exitGlyph());
  SpeedButton11 = toolButton("SpeedButton11", 612, QString(), QPixmap());
  SpeedButton11->setCheckable(true);
  SpeedButton11->setChecked(true);
  SpeedButton11->hide();
  // SpeedButton10 and SpeedButton11 form a group in which both may be up:
  // pressing "M" down puts its partner up.
  connect(SpeedButton10, &QToolButton::toggled, this, [this](bool down) {
    // This hangs on toggled, not clicked, so a setChecked() from code counts as well. The partner
    // going up sends toggled(false), which its own handler ignores, so the two cannot call each
    // other in circles.
    if (down) SpeedButton11->setChecked(false);
  });
  connect(SpeedButton11, &QToolButton::toggled, this, [this](bool down) {
    if (down) SpeedButton10->setChecked(false);
  });

  // The hidden button copies the hints of its partner, so the tool buttons have to exist before
  // this is used.
  auto hiddenButton = [this](const char* name, const QString& caption, QToolButton* partner) {
    auto* button = new QPushButton(caption, Panel1);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(partner->toolTip());
    button->setStatusTip(partner->statusTip());
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
  };
  Button1 = hiddenButton("Button1", QStringLiteral("Выровнять"), SpeedButton1);
  Button2 = hiddenButton("Button2", QStringLiteral("Главы"), SpeedButton2);
  Button3 = hiddenButton("Button3", QStringLiteral("Очистка"), SpeedButton3);
  Button4 = hiddenButton("Button4", QStringLiteral("Результат"), SpeedButton4);
  Button5 = hiddenButton("Button5", QStringLiteral("Скрыть"), SpeedButton5);

  connect(SpeedButton2, &QToolButton::clicked, this, [this] { Button2Click(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Button1Click(); });
  // The mark toggle's down state is the current symptom's mark, set by the
  // arms; the click's own toggle is taken back, so that a click that marks
  // nothing leaves the button as it was.
  connect(SpeedButton8, &QToolButton::clicked, this, [this](bool down) {
    // The button has already flipped when clicked arrives: pressed while up, it sends down = true
    // and is put back up here. This has to come before the command, or it would overwrite the
    // state an arm sets while marking. setChecked() does not send clicked, so the handler does not
    // start itself again.
    SpeedButton8->setChecked(!down);
    SpeedButton8Click();
  });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { Button3Click(); });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] { Button5Click(); });
  connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { Button4Click(); });
  connect(SpeedButton10, &QToolButton::clicked, this, [this] { SpeedButton10Click(); });
  connect(OneList, &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
  connect(TwoList, &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
  connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
  connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });

  // Centred on the screen.
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
}

QToolButton* TKrestForm::toolButton(const char* name, int left, const QString& hint, const QPixmap& picture) {
  auto* button = new QToolButton(Panel1);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  // A click on the strip must not pull the keyboard out of the grid the user is working in.
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
  if (!picture.isNull()) {
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(16, 16));
  }
  if (!hint.isEmpty()) {
    button->setToolTip(hint);
    button->setStatusTip(hint);
  }
  // Routes the button's events through eventFilter(), which holds back its tooltip while hints are
  // off.
  button->installEventFilter(this);
  return button;
}

// ---------------------------------------------------------------------------
// Arms

void TKrestForm::createArms() {
  struct Arm {
    QString caption;
    int32_t bit;
  };
  // The order matters twice: arms() returns the arms in it, and the last entry is the one left
  // active. Call this once only, since FormResize() arranges nothing unless the frame holds
  // exactly four windows.
  const Arm order[] = {
      {QStringLiteral("Сопутствующий симптом"), TSubForm::kConcomitant},
      {QStringLiteral("Локализация"), TSubForm::kLocation},
      {QStringLiteral("Модальность"), TSubForm::kModality},
      {QStringLiteral("Основной симптом"), TSubForm::kMainSymptom},
  };
  TSubForm* last = nullptr;
  for (const Arm& a : order) {
    last = new TSubForm(this, a.caption, a.bit);
    last->setShowHint(showHint_);
    ClientArea->addSubWindow(last);
    last->show();
  }
  ClientArea->setActiveSubWindow(last);
}

// TSubForm is itself an MDI subwindow, so it is found by casting the window and not its inner
// widget. Creation order stays the same whichever arm is activated, and the list is a fresh one,
// so a loop over it is not disturbed when an arm comes to the front meanwhile.
QList<TSubForm*> TKrestForm::arms() const {
  QList<TSubForm*> out;
  for (QMdiSubWindow* window : ClientArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* arm = qobject_cast<TSubForm*>(window)) out.append(arm);
  return out;
}

// Gives null before the arms exist and for a bit no arm carries, such as an activeArmBit of 0
// before the first press; callers have to test for it.
TSubForm* TKrestForm::armByBit(int32_t bit) const {
  for (TSubForm* arm : arms())
    if (arm->Tag == bit) return arm;
  return nullptr;
}

// currentSubWindow() goes on naming the arm while the application is not the active one, which
// activeSubWindow() need not do.
TSubForm* TKrestForm::activeArm() const { return qobject_cast<TSubForm*>(ClientArea->currentSubWindow()); }

void TKrestForm::activateNextArm() {
  ClientArea->activateNextSubWindow();
  // Keyboard work goes on in the lists of the next arm, not in its search box.
  if (TSubForm* arm = activeArm()) {
    QWidget* focused = arm->focusWidget();
    // focusWidget() is the child that last had the focus inside the arm. If that is one of the
    // grids it is kept; otherwise, also when there is none yet, DrawGrid1 takes it.
    if (focused != arm->DrawGrid1 && focused != arm->DrawGrid2) arm->DrawGrid1->setFocus();
  }
}

// ---------------------------------------------------------------------------
// Commands

void TKrestForm::Button1Click() {
  // The tiling only supplies four rectangles; which arm landed in which does not matter. The
  // smallest and largest x and y name the corners, and each arm is then put in the corner of its
  // Tag. With tiles at x 0 and 300 and y 0 and 200, the kLocation arm goes to (300, 0).
  const QList<TSubForm*> list = arms();
  // Restoring a minimised or maximised arm activates it and moves the focus
  // inside it; the arm the user worked in stays active, with its focus.
  TSubForm* active = activeArm();
  QWidget* focus = active ? active->focusWidget() : nullptr;
  for (TSubForm* arm : list) arm->showNormal();
  ClientArea->tileSubWindows();
  int minTop = 10000, maxTop = -1, minLeft = 10000, maxLeft = -1;
  for (TSubForm* arm : list) {
    minTop = std::min(minTop, arm->y());
    maxTop = std::max(maxTop, arm->y());
    minLeft = std::min(minLeft, arm->x());
    maxLeft = std::max(maxLeft, arm->x());
  }
  // Each arm takes the place of its bit with the tile's size there, so the
  // four still fill the frame edge to edge.
  auto tileAt = [&](int left, int top) {
    for (TSubForm* arm : list)
      if (arm->x() == left && arm->y() == top) return arm->geometry();
    // No arm starts exactly at this corner. The zero size marks that only the position is known,
    // and the placing loop below then moves the arm and keeps its size.
    return QRect(left, top, 0, 0);
  };
  // All four rectangles are read before the first arm moves; looked up inside the loop, they would
  // be found on arms that have already changed places.
  const QRect topLeft = tileAt(minLeft, minTop), topRight = tileAt(maxLeft, minTop);
  const QRect bottomLeft = tileAt(minLeft, maxTop), bottomRight = tileAt(maxLeft, maxTop);
  for (TSubForm* arm : list) {
    QRect place;
    switch (arm->Tag) {
      case TSubForm::kMainSymptom: place = topLeft; break;
      case TSubForm::kLocation: place = topRight; break;
      case TSubForm::kModality: place = bottomLeft; break;
      case TSubForm::kConcomitant: place = bottomRight; break;
      // An arm with another Tag has no corner and stays where the tiling put it.
      default: continue;
    }
    if (place.isEmpty())
      arm->move(place.topLeft());
    else
      arm->setGeometry(place);
  }
  // Activation comes before the focus, because activating a window can move the focus. A focus
  // widget exists only if there was an active arm, so the next line needs no test of its own for
  // active.
  if (active && activeArm() != active) ClientArea->setActiveSubWindow(active);
  if (focus && active->focusWidget() != focus) focus->setFocus();
}

void TKrestForm::placeBehind(const QWidget* front) {
  // The window frame is not known before the window is first shown; a
  // caption is taken to be this high.
  constexpr int kCaption = 30;
  constexpr int kStep = 24;
  // A front window at (200, 150) puts the workspace at (176, 84): 24 to the left, and 30 + 32 + 4
  // = 66 higher. The limits below keep the corner on the screen, so a front window near the top
  // left gets less of this offset or none. Only the position changes, not the stacking order.
  QPoint place = front->pos() - QPoint(kStep, kCaption + kPanelHeight + 4);
  if (const QScreen* screen = front->screen()) {
    const QRect available = screen->availableGeometry();
    place.setX(std::max(place.x(), available.left()));
    place.setY(std::max(place.y(), available.top()));
  }
  move(place);
}

void TKrestForm::FormResize() {
  static bool arranging = false;
  // Arranging sizes the arms, and should that resize the frame again, the flag stops the call from
  // nesting. The count keeps the frame quiet while createArms() is still adding windows. Since
  // Button1Click() starts with showNormal(), a resize of the frame also restores minimised and
  // maximised arms.
  if (arranging || ClientArea->subWindowList().size() != 4) return;
  arranging = true;
  Button1Click();
  arranging = false;
}

void TKrestForm::Button2Click() {
  if (!StartForm) return;
  // show() would leave a minimised window minimised, so that case needs showNormal(). The other
  // branch also brings back a hidden window.
  if (StartForm->isMinimized())
    StartForm->showNormal();
  else
    StartForm->show();
  StartForm->raise();
  StartForm->activateWindow();
}

void TKrestForm::Button3Click() {
  // The arms are all cleared first and the two repaints follow once, so neither shows a
  // half-cleared case.
  for (TSubForm* arm : arms()) arm->clearArm();
  if (StartForm) StartForm->repaintCaseTable();
  repaintArms();
}

void TKrestForm::Button4Click() {
  // Without the dialog, the main window or loaded data the command silently does nothing. The
  // result is computed anew on every press, so it follows the case as it stands now.
  if (!KrResult || !StartForm || !StartForm->dataRoot) return;
  const JTarvoData& root = *StartForm->dataRoot;
  if (!root.caseEngine) return;
  // An empty result, or a case without lines, shows too: the window says why.
  KrResult->fill(*root.caseEngine, root);
  dialogs::execDialog(*KrResult);
}

void TKrestForm::Button5Click() {
  showAll = !showAll;
  // The caption names what the next press will do, not the present state: with everything listed
  // it offers to hide.
  Button5->setText(showAll ? QStringLiteral("Скрыть") : QStringLiteral("Показать"));
  for (TSubForm* arm : arms()) arm->listChanged();
}

void TKrestForm::SpeedButton6Click() {
  // The main window's help window, the one its own help commands open.
  if (TCommands* commands = TCommands::of(StartForm)) {
    commands->showHelpTopic(commands::kContentsTopic);
    return;
  }
  // The workspace's own viewer is made on first need, kept for later calls and deleted with the
  // workspace as its child.
  if (!help_) help_ = new HelpViewer(this);
  help_->showTopic(fromNativePath(exeDir + "/" + commands::kHelpFile), commands::kContentsTopic);
}

void TKrestForm::SpeedButton7Click() {
  if (StartForm) StartForm->ExitClick();
}

void TKrestForm::SpeedButton8Click() {
  TSubForm* arm = activeArm();
  if (!arm) return;
  QWidget* focused = arm->focusWidget();
  // With the focus in the search box, or nowhere, there is no current row to mark. The test also
  // guarantees that the cast below is given one of the two grids.
  if (focused != arm->DrawGrid1 && focused != arm->DrawGrid2) return;
  arm->pressCurrentRow(static_cast<DrawGrid*>(focused), 0, 0, 2);
}

void TKrestForm::SpeedButton9Click() {
  if (RichOut) RichOut->setVisible(!RichOut->isVisible());
  // This must follow the switch of visibility: it returns at once for a hidden window, so the text
  // is fetched only when the window has just been opened.
  refreshRemedyText();
}

void TKrestForm::SpeedButton10Click() {
  if (TSubForm* arm = armByBit(TSubForm::kModality)) {
    arm->generalModality = SpeedButton10->isChecked();
    // A chapter without modality rubrics left the search box off; the
    // general modalities are searched like any list.
    arm->rubricListChanged();
  }
  repaintArms();
}

void TKrestForm::SpeedButton12Click() {
  for (TSubForm* arm : arms()) {
    // The flag is still the old one here: an arm with two grids (false) brings up TwoList, and
    // only then turns to the single list. The arms have to agree in singleList, because each pass
    // sets the same two buttons and the last arm decides.
    TwoList->setVisible(!arm->singleList);
    OneList->setVisible(arm->singleList);
    arm->singleList = !arm->singleList;
    // isHidden() reads the grid's own flag. isVisible() would also be false while the arm or the
    // workspace is hidden, and the switch would then go wrong.
    arm->DrawGrid2->setHidden(!arm->DrawGrid2->isHidden());
    arm->repaintGrids();
    arm->FormResize();
  }
}

// ---------------------------------------------------------------------------
// Calls of the main window

void TKrestForm::showEverything() {
  // Clearing the flag first makes the toggle end in true whatever it was before, and the caption
  // and the lists are brought along by the same code as for a click.
  showAll = false;
  Button5Click();
}

void TKrestForm::loadChapter(JChapt* chapter) {
  for (TSubForm* arm : arms()) arm->loadChapter(chapter);
}

void TKrestForm::resetArmScroll() {
  for (TSubForm* arm : arms()) arm->resetScroll();
}

void TKrestForm::setArmFontSize(int size) {
  for (TSubForm* arm : arms()) arm->setFontSize(size);
}

void TKrestForm::setShowHint(bool on) {
  // Kept besides being passed on, because eventFilter() reads it for the tool buttons and
  // createArms() hands it to arms made later.
  showHint_ = on;
  for (TSubForm* arm : arms()) arm->setShowHint(on);
}

void TKrestForm::closeForShutdown() {
  hide();
  for (TSubForm* arm : arms()) {
    // The chapter is let go of before the close request, so an arm that refuses to close is no
    // longer set to it.
    arm->loadChapter(nullptr);
    arm->close();
  }
  activeArmBit = 0;
}

void TKrestForm::repaintArms() {
  for (TSubForm* arm : arms()) arm->repaintGrids();
}

void TKrestForm::refreshRemedyText() {
  if (!RichOut || !RichOut->isVisible()) return;
  const TSubForm* arm = armByBit(activeArmBit);
  if (!arm) return;
  const JLekList* list = nullptr;
  // The sub-rubric wins over the rubric when both are set, as it is the narrower choice. The arm
  // is the one pressed last, which need not be the active one.
  if (arm->currentSubRubric)
    list = arm->currentSubRubric->remedies.get();
  else if (arm->currentRubric)
    list = arm->currentRubric->remedies.get();
  // With no symptom chosen, or one without a list, the window keeps the text it had.
  if (!list) return;
  RichOut->showRemedyText(std::string(list->sourceText()), list->ownerTitle());
}

// ---------------------------------------------------------------------------
// Window

void TKrestForm::closeEvent(QCloseEvent* event) {
  // The workspace stays for the whole run; closing it goes to the main window.
  event->ignore();
  // Without a main window this does nothing, and the close request simply has no effect.
  Button2Click();
}

bool TKrestForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the event, so the tip does not appear. The flag is read on each event,
  // so switching hints needs no change to the buttons; their status tips are a different event and
  // still pass.
  if (event->type() == QEvent::ToolTip && !showHint_) return true;
  return QWidget::eventFilter(watched, event);
}
