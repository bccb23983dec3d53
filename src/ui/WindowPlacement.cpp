#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace placement {

namespace {

// A caption and border as most window managers draw them, for a window whose
// own frame is not known yet.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

// The frame last measured on a window of this run (null before the first).
QMargins& measuredFrame() {
  static QMargins margins;
  return margins;
}

QMargins measure(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

// `length` at `start` moved into [low, low + room), cut to room.
void fitSpan(int& start, int& length, int low, int room) {
  length = std::min(length, room);
  start = std::clamp(start, low, low + room - length);
}

}  // namespace

QSize screenShare(const QRect& screen, QSize minimum) {
  const int width = std::min(screen.width(), std::max(minimum.width(), static_cast<int>(screen.width() * kMainShare)));
  const int height =
      std::min(screen.height(), std::max(minimum.height(), static_cast<int>(screen.height() * kMainShare)));
  return QSize(width, height);
}

QRect firstMainFrame(const QRect& screen, QSize minimum) {
  const QSize size = screenShare(screen, minimum);
  return QRect(screen.left() + (screen.width() - size.width()) / 2,
               screen.top() + (screen.height() - size.height()) / 2, size.width(), size.height());
}

QRect fitInside(const QRect& frame, const QRect& screen) {
  int left = frame.left(), width = frame.width();
  int top = frame.top(), height = frame.height();
  fitSpan(left, width, screen.left(), screen.width());
  fitSpan(top, height, screen.top(), screen.height());
  return QRect(left, top, width, height);
}

bool reachable(const QRect& frame, const QList<QRect>& screens) {
  const QRect caption(frame.left(), frame.top(), frame.width(), std::min(frame.height(), kReachableHeight));
  for (const QRect& screen : screens) {
    const QRect shown = caption.intersected(screen);
    if (shown.width() >= std::min(kReachableWidth, frame.width()) &&
        shown.height() >= std::min(kReachableHeight / 2, caption.height()))
      return true;
  }
  return false;
}

QRect restoredFrame(const QRect& frame, const QList<QRect>& screens, const QRect& primary) {
  if (!frame.isValid()) return frame;
  for (const QRect& screen : screens)
    if (reachable(frame, {screen})) return fitInside(frame, screen);
  const QRect sized = fitInside(QRect(primary.topLeft(), frame.size()), primary);
  return QRect(primary.left() + (primary.width() - sized.width()) / 2,
               primary.top() + (primary.height() - sized.height()) / 2, sized.width(), sized.height());
}

QRect behind(const QRect& front, QSize least, const QRect& screen, int shownHeight) {
  // The step left of `front`, so that the left edge shows too.
  constexpr int kStep = 24;
  const QPoint place(std::max(front.left() - kStep, screen.left()), std::max(front.top() - shownHeight, screen.top()));
  return fitInside(QRect(place, screenShare(screen, least)), screen);
}

QRect besideOrOver(const QRect& owner, QSize size, const QRect& screen, const QRect& keep) {
  const int width = std::min(size.width(), screen.width());
  const int height = std::min(size.height(), screen.height());
  const int top = std::clamp(owner.top(), screen.top(), screen.top() + screen.height() - height);
  const int roomRight = screen.left() + screen.width() - (owner.left() + owner.width());
  const int roomLeft = owner.left() - screen.left();
  if (roomRight >= width) return QRect(owner.left() + owner.width(), top, width, height);
  if (roomLeft >= width) return QRect(owner.left() - width, top, width, height);

  // Over the owner. At the screen's right or left edge, when that leaves the
  // symptom free.
  const QRect atRight(screen.left() + screen.width() - width, top, width, height);
  const QRect atLeft(screen.left(), top, width, height);
  if (keep.isEmpty() || !atRight.intersects(keep)) return atRight;
  if (!atLeft.intersects(keep)) return atLeft;
  // Under or above the symptom, on the side with more room, as high as that
  // room allows (at least a quarter of the screen).
  const int below = screen.top() + screen.height() - (keep.top() + keep.height());
  const int above = keep.top() - screen.top();
  const int least = std::min(height, screen.height() / 4);
  if (std::max(below, above) >= least) {
    if (below >= above) {
      const int h = std::min(height, below);
      return QRect(atRight.left(), keep.top() + keep.height(), width, h);
    }
    const int h = std::min(height, above);
    return QRect(atRight.left(), keep.top() - h, width, h);
  }
  return atRight;
}

void uncover(QWidget* window, const QWidget* owner, const QRect& keep) {
  if (!window || !owner || keep.isEmpty() || !window->isVisible()) return;
  const QRect frame = window->frameGeometry();
  if (!frame.intersects(keep)) return;
  const QMargins margins = frameMargins(window);
  setFrame(window, besideOrOver(owner->frameGeometry(), frame.size(), availableArea(owner), keep), margins);
}

QMargins frameMargins(const QWidget* shown) {
  if (shown && shown->isVisible()) {
    const QMargins measured = measure(shown);
    if (!measured.isNull()) return measuredFrame() = measured;
  }
  return measuredFrame().isNull() ? kUsualFrame : measuredFrame();
}

bool keepFrameInside(QWidget* window) {
  if (!window || !window->isVisible()) return false;
  const QMargins margins = measure(window);
  if (margins.isNull()) return false;
  measuredFrame() = margins;
  if (window->isMaximized() || window->isFullScreen() || window->isMinimized()) return true;
  const QRect frame = window->frameGeometry();
  const QRect screen = availableArea(window);
  // A frame above or left of the screen is a window the window manager is
  // still placing (its position arrives in steps): the next event tells.
  if (frame.left() < screen.left() || frame.top() < screen.top()) return false;
  if (!screen.contains(frame)) setFrame(window, fitInside(frame, screen), margins);
  return true;
}

void setFrame(QWidget* window, const QRect& frame, const QMargins& margins) {
  const QRect inner = frame.marginsRemoved(margins);
  window->setGeometry(inner.isValid() ? inner : frame);
}

QRect availableArea(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace placement
