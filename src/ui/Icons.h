// The pictures of the menu items and tool buttons: SVG files compiled into
// the program (resources/icons, listed in icons.qrc), found by name.
#pragma once

#include <QIcon>
#include <QStringList>

namespace icons {

// The picture of that name ("open", "cross-mark", ...); a null icon for a
// name that is not there.
QIcon named(const QString& name);
// Every name there is, sorted.
QStringList names();

}  // namespace icons
