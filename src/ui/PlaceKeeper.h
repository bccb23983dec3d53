// Keeps the place of one top-level window in the settings: at its first
// showing it goes where it stood in the last run (brought onto a screen of
// this run), or, with nothing remembered, where `firstPlace` puts it; each
// move or resize afterwards is noted in the settings (written with them).
//
// Also the splitters: their state comes back from the settings at once and
// is noted at each move of a handle.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSplitter;
class QWidget;

class PlaceKeeper : public QObject {
 public:
  // The keeper belongs to the window. `firstPlace` may be empty (the
  // window's own first place is kept).
  PlaceKeeper(QWidget* window, QString name, std::function<void(QWidget*)> firstPlace = {});

  // The keeper of a window, or null.
  static PlaceKeeper* of(const QWidget* window);
  const QString& name() const { return name_; }
  // Notes where the window stands now (when it is shown and not minimised).
  void note();
  // Puts the window where the settings say (or at its first place) now,
  // as its first showing would.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QString name_;
  std::function<void(QWidget*)> firstPlace_;
  bool placed_ = false;
  // Placed, and waiting for the window manager's frame to bring it inside
  // the screen.
  bool framing_ = false;
};

// The splitter's sizes as the settings remember them under `name`, and
// noted there at each move of its handles.
void keepSplitter(QSplitter* splitter, const QString& name);
