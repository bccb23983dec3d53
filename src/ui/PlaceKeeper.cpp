/*
 * Puts a top-level window back where the settings remember it and records where it goes next, all
 * through an event filter on the window. The first Show event runs place(), which sets placed_;
 * until then note() ignores the Move and Resize events that reach it. Places are kept in the
 * in-memory settings under the window's name, and nothing here writes the settings file.
 * keepSplitter does the same for a splitter's state with a signal connection instead of a keeper.
 */
#include "ui/PlaceKeeper.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include "ui/AppSettings.h"
#include "ui/WindowPlacement.h"

namespace {
const char* const kKeeperName = "placeKeeper";
// How long after its showing a window waits for the window manager's frame;
// a window manager that has not framed it by then draws none.
constexpr int kFrameWaitMs = 3000;
}  // namespace

PlaceKeeper::PlaceKeeper(QWidget* window, QString name, std::function<void(QWidget*)> firstPlace)
    : QObject(window), window_(window), name_(std::move(name)), firstPlace_(std::move(firstPlace)) {
  setObjectName(QLatin1String(kKeeperName));
  window_->installEventFilter(this);
  // A window already on screen had its Show event before the filter was installed; counted as
  // placed, it is not moved at a later showing and its moves are noted from now on.
  if (window_->isVisible()) placed_ = true;
}

PlaceKeeper* PlaceKeeper::of(const QWidget* window) {
  return window ? window->findChild<PlaceKeeper*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly) : nullptr;
}

void PlaceKeeper::note() {
  // Before the first placing, the geometry is only what construction gave the window, and noting
  // it would overwrite the remembered place before place() could read it.
  if (!placed_ || !window_->isVisible() || window_->isMinimized()) return;
  appsettings::current().windows.insert(name_, appsettings::placeOf(window_));
}

void PlaceKeeper::place() {
  placed_ = true;
  framing_ = true;
  // With the keeper as context object, the timer's call is dropped when the keeper is destroyed
  // with its window.
  QTimer::singleShot(kFrameWaitMs, this, [this] { framing_ = false; });
  const auto saved = appsettings::current().windows.constFind(name_);
  if (saved != appsettings::current().windows.constEnd() && appsettings::restorePlace(window_, *saved)) return;
  if (firstPlace_) firstPlace_(window_);
}

bool PlaceKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    // Any event after the showing may be the first with the frame known.
    if (framing_ && event->type() != QEvent::Show && event->type() != QEvent::Paint &&
        placement::keepFrameInside(window_))
      framing_ = false;
    switch (event->type()) {
      case QEvent::Show:
        if (!placed_) place();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        note();
        break;
      default:
        break;
    }
  }
  // The base returns false, so the window still handles each event itself.
  return QObject::eventFilter(watched, event);
}

void keepSplitter(QSplitter* splitter, const QString& name) {
  if (!splitter) return;
  const auto saved = appsettings::current().states.constFind(name);
  if (saved != appsettings::current().states.constEnd()) splitter->restoreState(*saved);
  // The splitter is also the context object, so the connection ends with it and the captured
  // pointer cannot outlive it.
  QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, name] {
    appsettings::current().states.insert(name, splitter->saveState());
  });
}
