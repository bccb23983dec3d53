// What the case table does to its selected line besides switching and
// deleting it: the line's weight (Ctrl+1 … Ctrl+4, + and − step it) and
// whether it is eliminative (Ctrl+E), as actions of the line grid that its
// context menu also shows; and how a line's weight and states are shown
// (marks before its title, a tooltip in words).
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CaseEvents;
class CaseLine;
class QAction;
class QMenu;
class QPainter;
class QPoint;
class QRect;
class QWidget;

class CaseLineCommands : public QObject {
  Q_OBJECT

 public:
  // The actions act on the line `currentLine` names (-1: none) and work
  // while `grid` (or a child of it) has the focus. They are children of this
  // object, found by name: weight1Action … weight4Action, heavierAction,
  // lighterAction, eliminativeAction.
  CaseLineCommands(CaseEvents& events, QWidget* grid, std::function<int()> currentLine, QObject* parent = nullptr);

  // The context menu of a line: the weights, the steps, eliminative, and
  // after a separator the `more` actions (switch off, delete). Built once;
  // its checks follow the current line when it is about to show.
  QMenu* menu(const QList<QAction*>& more = {});
  // Brings the checks and the enabled states up to the current line.
  void followLine();

  // Marks before a line's title: "×3" for a weight above 1, "⊘" for an
  // eliminative line; empty for a plain one.
  static QString marksText(const CaseLine& line);
  // The line's weight and states in words, one sentence a line (plain
  // text); empty for a plain, counted line.
  static QString marksToolTip(const CaseLine& line);
  // Draws the marks at the left of `cell`, vertically centred (the weight in
  // dark blue, the eliminative sign in dark red unless `selected`, which
  // draws white); returns the width they take, 0 for none.
  static int drawMarks(QPainter& painter, const QRect& cell, const CaseLine& line, bool selected);

 private:
  void setWeight(int weight);
  void stepWeight(int by);

  // Ctrl+1 … Ctrl+4: weight 1 … 4; the one of the line is checked.
  QAction* weightActions_[4] = {};
  QAction* heavierAction_ = nullptr;  // "+"
  QAction* lighterAction_ = nullptr;  // "−"
  QAction* eliminativeAction_ = nullptr;  // Ctrl+E, checked on an eliminative line
  CaseEvents& events_;
  std::function<int()> currentLine_;
  QMenu* menu_ = nullptr;
};
