// The main window's actions: every menu item and keyed command is a QAction
// that lives in the main window's object tree under its objectName, and is
// found again by that name (the menu layout, the tool bars, the tests).
#pragma once

#include <QString>

class QAction;
class QObject;

namespace actions {

// A new action owned by `home` and named `name`; the hint is its tooltip and
// status text, the picture one of icons::named.
QAction* make(QObject* home, const char* name, const QString& caption, const QString& shortcut = QString(),
              const QString& hint = QString(), const char* picture = nullptr);

// The action named `name` anywhere under `home`, or null.
QAction* named(const QObject* home, const QString& name);

}  // namespace actions
