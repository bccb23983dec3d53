/*
 * Turns shortcuts and menu picks into changes of one case line, and shows that line's state as
 * checks, marks and tooltip text. No line is remembered here: each command asks currentLine_ for
 * the index when it runs and hands the change to CaseEvents. The caseChanged() that follows leads
 * back to followLine, which sets the checks from the engine's line. The context menu uses the same
 * action objects as the keys, so enabling or disabling one affects both. The mark and tooltip
 * functions are static and read only the line passed to them.
 */
#include "ui/CaseLineCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <algorithm>

#include "analysis/caseengine.h"
#include "ui/CaseEvents.h"

namespace {

const QColor kWeightColor(0, 0, 128);
const QColor kEliminativeColor(160, 0, 0);

QString weightMark(int weight) { return QStringLiteral("×") + QString::number(weight); }
const QString kEliminativeMark = QStringLiteral("⊘");

}  // namespace

CaseLineCommands::CaseLineCommands(CaseEvents& events, QWidget* grid, std::function<int()> currentLine,
                                   QObject* parent)
    : QObject(parent), events_(events), currentLine_(std::move(currentLine)) {
  auto make = [&](const char* name, const QString& text, const QKeySequence& key) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    // Only while the case lines have the focus: + and − type elsewhere.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A widget-context shortcut works only through a widget that holds the action; the action's
    // parent, this object, is not one.
    if (grid) grid->addAction(action);
    return action;
  };
  // Radio checks without a group's own toggling: followLine sets them.
  auto* group = new QActionGroup(this);
  // Optional exclusion permits no checked weight at all, which is the state without a current
  // line.
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  static const char* const names[4] = {"weight1Action", "weight2Action", "weight3Action", "weight4Action"};
  for (int w = 1; w <= 4; ++w) {
    // Qt's digit keys are consecutive: w = 3 gives Key_3, so Ctrl+3, and names[2].
    QAction* action = make(names[w - 1], QStringLiteral("Вес %1").arg(w), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + w)));
    action->setCheckable(true);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, w] { setWeight(w); });
    weightActions_[w - 1] = action;
  }
  heavierAction_ = make("heavierAction", QStringLiteral("Увеличить вес"), QKeySequence(Qt::Key_Plus));
  connect(heavierAction_, &QAction::triggered, this, [this] { stepWeight(1); });
  lighterAction_ = make("lighterAction", QStringLiteral("Уменьшить вес"), QKeySequence(Qt::Key_Minus));
  connect(lighterAction_, &QAction::triggered, this, [this] { stepWeight(-1); });
  eliminativeAction_ = make("eliminativeAction", QStringLiteral("Исключающий симптом"), QKeySequence(Qt::CTRL | Qt::Key_E));
  eliminativeAction_->setCheckable(true);
  eliminativeAction_->setStatusTip(
      QStringLiteral("Оставить в случае только препараты, которые есть в этом симптоме"));
  // The line's own state decides, not the check: the selection may have
  // moved since the checks were last brought up to date.
  connect(eliminativeAction_, &QAction::triggered, this, [this] {
    const CaseLine* line = events_.engine().line(currentLine_());
    if (line) events_.setEliminative(currentLine_(), !line->eliminative);
    // Triggering has already flipped the check by itself; without a line nothing else would put it
    // back.
    followLine();
  });
  // A mere move of the selection is not announced by this signal, so the menu also calls
  // followLine as it opens.
  connect(&events_, &CaseEvents::caseChanged, this, &CaseLineCommands::followLine);
  // Calls currentLine_ at once, so the callback must already be usable during construction.
  followLine();
}

QMenu* CaseLineCommands::menu(const QList<QAction*>& more) {
  // Later calls return the first menu and ignore their `more`.
  if (menu_) return menu_;
  auto* parentWidget = qobject_cast<QWidget*>(parent());
  menu_ = new QMenu(parentWidget);
  menu_->setObjectName(QStringLiteral("caseLineMenu"));
  for (QAction* a : weightActions_) menu_->addAction(a);
  menu_->addAction(heavierAction_);
  menu_->addAction(lighterAction_);
  menu_->addSeparator();
  menu_->addAction(eliminativeAction_);
  if (!more.isEmpty()) {
    menu_->addSeparator();
    menu_->addActions(more);
  }
  // While the menu is open it offers only what the line allows; the keys
  // always work and do nothing where there is nothing to do.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    followLine();
    const CaseLine* line = events_.engine().line(currentLine_());
    for (QAction* a : weightActions_) a->setEnabled(line != nullptr);
    heavierAction_->setEnabled(line && line->weight < CaseEngine::kMaxWeight);
    lighterAction_->setEnabled(line && line->weight > CaseEngine::kMinWeight);
    eliminativeAction_->setEnabled(line != nullptr);
  });
  // A disabled action ignores its shortcut too, and the limits of this line would otherwise stay
  // in force for the next one.
  connect(menu_, &QMenu::aboutToHide, this, [this] {
    for (QAction* a : weightActions_) a->setEnabled(true);
    heavierAction_->setEnabled(true);
    lighterAction_->setEnabled(true);
    eliminativeAction_->setEnabled(true);
  });
  return menu_;
}

// setChecked emits toggled, not triggered, so updating the checks never starts another change of
// the line. Without a line every check is cleared.
void CaseLineCommands::followLine() {
  const CaseLine* line = events_.engine().line(currentLine_());
  for (int w = 1; w <= 4; ++w) weightActions_[w - 1]->setChecked(line && line->weight == w);
  eliminativeAction_->setChecked(line && line->eliminative);
}

void CaseLineCommands::setWeight(int weight) {
  events_.setWeight(currentLine_(), weight);
  // Picking the weight that is already checked unchecks it in an optional group; this checks it
  // again.
  followLine();
}

void CaseLineCommands::stepWeight(int by) {
  const CaseLine* line = events_.engine().line(currentLine_());
  if (!line) return;
  // A step past either limit gives the limit itself: at kMaxWeight, + sets kMaxWeight again.
  setWeight(std::clamp(line->weight + by, CaseEngine::kMinWeight, CaseEngine::kMaxWeight));
}

QString CaseLineCommands::marksText(const CaseLine& line) {
  QString text;
  if (line.weight > 1) text = weightMark(line.weight);
  // The space goes in only after a weight: weight 3 and eliminative give "×3 ⊘", eliminative alone
  // gives "⊘".
  if (line.eliminative) text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + kEliminativeMark;
  return text;
}

QString CaseLineCommands::marksToolTip(const CaseLine& line) {
  QStringList parts;
  if (line.weight > 1)
    parts << QStringLiteral("Вес %1: строка считается как %1 одинаковые строки.").arg(line.weight);
  if (line.eliminative)
    parts << QStringLiteral("Исключающий симптом: в случае остаются только препараты этой строки.");
  // Being switched off is told only here; neither marksText nor drawMarks shows it.
  if (line.switchedOff) parts << QStringLiteral("Строка не учитывается в расчете.");
  return parts.join(QLatin1Char('\n'));
}

int CaseLineCommands::drawMarks(QPainter& painter, const QRect& cell, const CaseLine& line, bool selected) {
  if (line.weight <= 1 && !line.eliminative) return 0;
  // The caller goes on with this painter, so its font and pen are put back at the end.
  painter.save();
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  // Measured with the bold font that draws the marks; the regular font's widths could be too
  // small.
  const QFontMetrics metrics(font);
  int x = cell.left() + 3;
  auto put = [&](const QString& text, const QColor& color) {
    painter.setPen(selected ? QColor(Qt::white) : color);
    const int w = metrics.horizontalAdvance(text);
    painter.drawText(QRect(x, cell.top(), w + 1, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += w + metrics.horizontalAdvance(QLatin1Char(' '));
  };
  if (line.weight > 1) put(weightMark(line.weight), kWeightColor);
  if (line.eliminative) put(kEliminativeMark, kEliminativeColor);
  painter.restore();
  // Leaves out the 3 pixel margin but includes the space after the last mark: a mark 14 wide and a
  // space of 4 return 18.
  return x - cell.left() - 3;
}
