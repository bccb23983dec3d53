/*
 * Offers one step back and one step forward in the case history as two window actions, and sets
 * their enabled state again on each caseChanged signal.
 */
#include "ui/UndoCommands.h"

#include <QAction>
#include <QKeySequence>

#include "ui/Actions.h"
#include "ui/CaseEvents.h"

UndoCommands::UndoCommands(CaseEvents& events, QObject* home) : QObject(home), events_(events) {
  setObjectName(QStringLiteral("UndoCommands"));
  undo_ = actions::make(home, "undoAction", QStringLiteral("Отменить"), QStringLiteral("Ctrl+Z"),
                        QStringLiteral("Отменить последнее изменение случая"));
  connect(undo_, &QAction::triggered, this, [this] { events_.undo(); });
  redo_ = actions::make(home, "redoAction", QStringLiteral("Повторить"), QStringLiteral("Ctrl+Shift+Z"),
                        QStringLiteral("Повторить отмененное изменение случая"));
  // This list replaces the single shortcut given to make, so Ctrl+Shift+Z has to be repeated here
  // beside Ctrl+Y.
  redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  connect(redo_, &QAction::triggered, this, [this] { events_.redo(); });

  connect(&events_, &CaseEvents::caseChanged, this, &UndoCommands::follow);
  // No signal has arrived yet, so the starting state is read once by hand.
  follow();
}

void UndoCommands::follow() {
  undo_->setEnabled(events_.canUndo());
  redo_->setEnabled(events_.canRedo());
}
