/*
 * Builds QAction objects as children of a home object and finds them again by objectName, so the
 * object tree is the only registry.
 */
#include "ui/Actions.h"

#include <QAction>
#include <QKeySequence>

#include "ui/Icons.h"

namespace actions {

QAction* make(QObject* home, const char* name, const QString& caption, const QString& shortcut, const QString& hint,
              const char* picture) {
  auto* action = new QAction(caption, home);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
  if (!hint.isEmpty()) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  if (picture) action->setIcon(icons::named(QString::fromLatin1(picture)));
  return action;
}

QAction* named(const QObject* home, const QString& name) {
  // The search goes through all levels, so a name used twice leaves the result to the tree's
  // order.
  return home ? home->findChild<QAction*>(name, Qt::FindChildrenRecursively) : nullptr;
}

}  // namespace actions
