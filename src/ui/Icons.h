// The pictures of the menu items and tool buttons: PNG renders of the SVG
// files in resources/icons, made by the build and compiled into the program,
// found by name.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <vector>

namespace icons {

// The picture of that name ("open", "cross-mark", ...); a null icon for a
// name that is not there.
QIcon named(const QString& name);
// Every name there is, sorted.
QStringList names();

// One PNG render of a picture: its file, and the size (in the window's
// units) and device pixel ratio it was made for; square.
struct Render {
  QString file;
  int size = 0;
  int ratio = 1;
};
// The picture drawn from those renders, each read when first drawn or
// measured at a size that needs it, chosen as Qt's icon of all of them would
// choose it. A null icon for none.
QIcon fromRenders(std::vector<Render> renders);

// Registers the compiled-in renders (the tool-button pictures and the
// window icon's); once, whatever the number of calls.
void registerResources();

// The PNG file at `path` (a resource or a file) read with QtGui's own PNG
// reader, no image plugin loaded, as a pixmap of that device pixel ratio; a
// null pixmap when it cannot be read.
QPixmap readPng(const QString& path, qreal ratio = 1.0);

}  // namespace icons
