#include "ui/UndoCommands.h"

#include <QAction>
#include <QKeySequence>

#include "ui/CaseEvents.h"

UndoCommands::UndoCommands(CaseEvents& events, QObject* parent) : QObject(parent), events_(events) {
  undoAction = new QAction(QStringLiteral("Отменить"), this);
  undoAction->setObjectName(QStringLiteral("undoAction"));
  undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  undoAction->setStatusTip(QStringLiteral("Отменить последнее изменение случая"));
  connect(undoAction, &QAction::triggered, this, [this] { events_.undo(); });

  redoAction = new QAction(QStringLiteral("Повторить"), this);
  redoAction->setObjectName(QStringLiteral("redoAction"));
  redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redoAction->setStatusTip(QStringLiteral("Повторить отмененное изменение случая"));
  connect(redoAction, &QAction::triggered, this, [this] { events_.redo(); });

  connect(&events_, &CaseEvents::caseChanged, this, &UndoCommands::follow);
  follow();
}

void UndoCommands::follow() {
  undoAction->setEnabled(events_.canUndo());
  redoAction->setEnabled(events_.canRedo());
}
