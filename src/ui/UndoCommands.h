// Правка → «Отменить» (Ctrl+Z) and «Повторить» (Ctrl+Shift+Z, Ctrl+Y): one
// step back or forward in the case's history. The actions are enabled while
// there is a step to take, and go with the main window's other keyed
// commands to every window that works on the case.
#pragma once

#include <QObject>

class CaseEvents;
class QAction;

class UndoCommands : public QObject {
  Q_OBJECT

 public:
  UndoCommands(CaseEvents& events, QObject* parent);

  QAction* undoAction = nullptr;
  QAction* redoAction = nullptr;

 private:
  void follow();

  CaseEvents& events_;
};
