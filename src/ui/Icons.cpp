#include "ui/Icons.h"

#include <QDir>
#include <QFile>

// The resources of a static library are registered by hand.
static void registerIcons() {
  static const bool done = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)done;
}

namespace icons {

QIcon named(const QString& name) {
  registerIcons();
  const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
  if (name.isEmpty() || !QFile::exists(path)) return QIcon();
  return QIcon(path);
}

QStringList names() {
  registerIcons();
  QStringList out;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
    out << file.chopped(4);
  return out;
}

}  // namespace icons
