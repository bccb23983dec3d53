// The floor of the start-up benchmark: a plain Qt Widgets program with one
// grid in a main window of the program's first main-window size (80 % of the
// available screen, centred), shown at once.
// bench/process_startup.sh times it against the program in the same run.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Минимальное окно"));
  window.resize(757, 547);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    window.resize(available.size() * 0.8);
    window.move(available.center() - window.rect().center());
  }

  // As many rows as the window shows, with text in each cell.
  QStandardItemModel model(40, 2);
  for (int row = 0; row < model.rowCount(); ++row)
    for (int col = 0; col < model.columnCount(); ++col)
      model.setItem(row, col, new QStandardItem(QStringLiteral("Рубрика %1.%2").arg(row + 1).arg(col + 1)));
  auto* grid = new QTableView(&window);
  grid->setModel(&model);
  window.setCentralWidget(grid);

  window.show();
  return app.exec();
}
