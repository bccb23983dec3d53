// Правка → «Отменить» (Ctrl+Z) and «Повторить» (Ctrl+Shift+Z, Ctrl+Y): one
// step back or forward in the case's history. The actions, undoAction and
// redoAction, are made in the main window and placed by its menu layout;
// they are enabled while there is a step to take, and go with the window's
// other keyed commands to every window that works on the case.
#pragma once

#include <QObject>

class CaseEvents;
class QAction;

class UndoCommands : public QObject {
  Q_OBJECT

 public:
  UndoCommands(CaseEvents& events, QObject* home);

  QAction* undoAction() const { return undo_; }
  QAction* redoAction() const { return redo_; }

 private:
  void follow();

  CaseEvents& events_;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
};
