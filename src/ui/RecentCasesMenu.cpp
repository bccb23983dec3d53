/*
 * Fills a menu from the settings' list of recent cases, rebuilding it whole before each showing
 * instead of updating single items. A click on a file's item, or choose(), leads to chosen(),
 * which looks for the file again and either passes the path to open_ or takes it off the list,
 * saves the settings, rebuilds and warns. The kMissing property set while filling changes only how
 * an item is drawn; it does not decide what choosing it does.
 */
#include "ui/RecentCasesMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStyleOptionMenuItem>

#include "platform/dialogs.h"
#include "ui/AppSettings.h"

namespace {
// The property of an item whose file was gone when the menu was filled.
const char* const kMissing = "tarvoMissing";
}  // namespace

RecentCasesMenu::RecentCasesMenu(std::function<void(const QString&)> open, QWidget* parent)
    : QMenu(title(), parent), open_(std::move(open)) {
  setObjectName(QStringLiteral("recentCasesMenu"));
  setToolTipsVisible(true);
  connect(this, &QMenu::aboutToShow, this, &RecentCasesMenu::rebuild);
  rebuild();
}

QString RecentCasesMenu::title() { return QStringLiteral("Последние случаи"); }

QString RecentCasesMenu::missingText(const QString& path) {
  return QStringLiteral("Файл случая не найден:\n%1\nОн убран из списка последних случаев.")
      .arg(QDir::toNativeSeparators(path));
}

void RecentCasesMenu::rebuild() {
  clear();
  const QStringList files = appsettings::current().recentCases;
  for (int i = 0; i < files.size(); ++i) {
    const QString& path = files[i];
    const QFileInfo info(path);
    // "&1 case.trv   /home/…/cases": the number is the item's key.
    QString shown = info.fileName() + QStringLiteral("    ") + QDir::toNativeSeparators(info.absolutePath());
    // A single "&" would mark a shortcut key, so "A&B.trv" becomes "A&&B.trv" to show as typed.
    // This comes before the number's own "&" is put in front.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path goes in with the last arg(), so a "%1" inside a file name is not taken for a
    // placeholder.
    const QString text = QStringLiteral("&%1  %2").arg(i + 1).arg(shown);
    QAction* item = addAction(text);
    item->setToolTip(QDir::toNativeSeparators(path));
    item->setProperty(kMissing, !info.isFile());
    // The handler keeps its own copy of the path, since the local list is gone by the time the
    // item is chosen.
    connect(item, &QAction::triggered, this, [this, path] { chosen(path); });
  }
  if (files.isEmpty()) {
    addAction(QStringLiteral("Нет последних случаев"))->setEnabled(false);
    return;
  }
  addSeparator();
  connect(addAction(QStringLiteral("Очистить список")), &QAction::triggered, this, [this] {
    appsettings::current().recentCases.clear();
    appsettings::save();
    rebuild();
  });
}

// The position counts the actions of the freshly rebuilt menu. One out of range, the separator or
// the disabled entry of an empty list does nothing.
void RecentCasesMenu::choose(int position) {
  rebuild();
  const QList<QAction*> items = actions();
  if (position >= 0 && position < items.size() && items[position]->isEnabled() && !items[position]->isSeparator())
    items[position]->trigger();
}

void RecentCasesMenu::chosen(const QString& path) {
  // Checked anew, because the file may have vanished or come back since the menu was filled.
  if (!QFileInfo(path).isFile()) {
    appsettings::current().forgetCase(path);
    appsettings::save();
    rebuild();
    dialogs::messageBox(parentWidget(), QStringLiteral("Тарво"), missingText(path), dialogs::MsgIcon::Warning);
    return;
  }
  if (open_) open_(path);
}

void RecentCasesMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  // Drawn as a disabled item, yet it can be chosen: that takes it off.
  if (action && action->property(kMissing).toBool()) option->state &= ~QStyle::State_Enabled;
}
