// Where windows go when nothing is remembered for them, and how a remembered
// place is brought back inside the screens of this run. Rectangles are frame
// rectangles (with the window manager's border and caption) in desktop
// coordinates; `screen` is a screen's available area (without panels).
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace placement {

// The main window's share of the available screen at the first start.
inline constexpr double kMainShare = 0.8;
// The least of a window that has to lie on a screen for the user to reach
// it: a strip of its caption this wide and this high.
inline constexpr int kReachableWidth = 120;
inline constexpr int kReachableHeight = 24;

// kMainShare of the screen in each direction, at least `minimum`, at most
// the screen.
QSize screenShare(const QRect& screen, QSize minimum);

// The main window at the first start: screenShare of the screen, centred.
QRect firstMainFrame(const QRect& screen, QSize minimum = QSize(400, 300));

// `frame` moved (and, when larger, cut) so that it lies inside `screen`.
QRect fitInside(const QRect& frame, const QRect& screen);

// Whether the caption of `frame` can be reached on one of the screens.
bool reachable(const QRect& frame, const QList<QRect>& screens);

// A remembered frame for this run: kept when it can be reached on a screen
// (and cut to that screen when larger); otherwise centred on `primary`.
QRect restoredFrame(const QRect& frame, const QList<QRect>& screens, const QRect& primary);

// A window that starts behind `front` (a frame): left of it by a step and
// above it by `shownHeight`, so that that much of its top (its caption and
// tool bar) shows above `front`, as far as the screen allows; of
// screenShare of the screen, at least `least`; inside `screen`.
QRect behind(const QRect& front, QSize least, const QRect& screen, int shownHeight);

// A window of `size` opened from the window `owner`: beside it on the right,
// else on the left, when the screen has the room; otherwise over it, at a
// screen edge or above or below `keepVisible` (the symptom just chosen, an
// empty rectangle when there is none), so that `keepVisible` stays in view
// wherever the screen allows. Always inside `screen`, cut to it when larger.
QRect besideOrOver(const QRect& owner, QSize size, const QRect& screen, const QRect& keepVisible = QRect());

// A shown window that covers `keep` (desktop coordinates) moved off it, as
// besideOrOver places it from `owner`; nothing when it does not cover it.
void uncover(QWidget* window, const QWidget* owner, const QRect& keep);

// The frame a window manager puts around a window: the one measured on
// `shown` when it has a frame already, else the last one measured on any
// window of this run, else a usual caption and border.
QMargins frameMargins(const QWidget* shown);

// Whether the window manager has framed the shown `window` (its frame is
// known), and then moves and cuts it so that the frame lies inside the
// available area of its screen. A maximised or full-screen window is left.
bool keepFrameInside(QWidget* window);

// Moves and sizes a window (not yet shown, or shown) so that its frame is
// `frame`, given the margins of its frame.
void setFrame(QWidget* window, const QRect& frame, const QMargins& margins);

// The available area of the screen that shows `widget` (the primary
// screen's when it has none).
QRect availableArea(const QWidget* widget);

}  // namespace placement
