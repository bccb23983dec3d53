#include "ui/appicon.h"

#include <QApplication>

// The resource lives in a static library: nothing else refers to it, so it
// is registered by hand before its first use.
static void registerIconResource() { Q_INIT_RESOURCE(tarvo); }

QIcon tarvoIcon() {
  registerIconResource();
  return QIcon(QStringLiteral(":/icons/tarvo.svg"));
}

void installTarvoIcon() { QApplication::setWindowIcon(tarvoIcon()); }
