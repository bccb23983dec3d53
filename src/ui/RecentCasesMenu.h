// Файл → «Последние случаи»: the case files opened or saved last, the latest
// first, with the keys 1 … 8. A file that is gone is shown greyed; chosen,
// it is taken off the list with a message. The list is the settings' own
// (AppSettings::recentCases) and is written to the settings file at each
// change.
#pragma once

#include <QMenu>
#include <QString>
#include <functional>

class RecentCasesMenu : public QMenu {
  Q_OBJECT

 public:
  // `open` opens a case file as the Open command does (asking about an
  // unsaved case first).
  RecentCasesMenu(std::function<void(const QString&)> open, QWidget* parent = nullptr);

  // Fills the menu from the list as it stands now (also run each time the
  // menu is about to show).
  void rebuild();
  // Chooses the item of that position (0 = the latest), as a click does.
  void choose(int position);

  static QString title();
  // The message for a recent case whose file is gone.
  static QString missingText(const QString& path);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  void chosen(const QString& path);

  std::function<void(const QString&)> open_;
};
