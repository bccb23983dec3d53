/*
 * Moves a grid to the row matching its search box and feeds the box with characters typed
 * elsewhere. The caller owns the remembered row: the text-change step keeps it while it still
 * matches, or else hands over to the next-match step, which updates it and shows the find.
 */
#include "ui/SearchText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/Icons.h"

// ---------------------------------------------------------------------------
// A search box over a grid

void showSearchRow(DrawGrid& grid, int32_t rows, int32_t row) {
  rows = std::max(1, rows);
  if (grid.rowCount() != rows) grid.setRowCount(rows);
  // Rows that fit wholly in the view, counted by the grid's pitch rather than
  // by what is on screen now (the view may show fewer rows than it holds).
  const int pitch = grid.defaultRowHeight() + (grid.hasOption(goHorzLine) ? grid.gridLineWidth() : 0);
  const int fit = pitch > 0 ? grid.clientHeight() / pitch : 0;
  // With 100 rows and 10 fitting, row 50 becomes the top row, while row 95 gives top row 90. A
  // list shorter than the view is not scrolled.
  if (fit > 0 && rows >= fit) grid.setTopRow(row + fit <= rows ? row : rows - fit);
  grid.setCurrent(1, row);
  grid.invalidate();
}

void searchNextMatch(const QLineEdit& box, DrawGrid& grid, int32_t& searchRow, const SearchRowFinder& findRow,
                     const SearchRowCounter& countRows) {
  const std::string q = fromQString(box.text());
  if (q.empty()) return;
  // Starting one below the last find moves the search on; from -1 it starts at row 0.
  searchRow = findRow(searchRow + 1, q);
  // The second pass can return to the same row when it is the sole match.
  if (searchRow == -1) searchRow = findRow(0, q);
  if (searchRow != -1) showSearchRow(grid, countRows(), searchRow);
}

void searchTextChanged(const QLineEdit& box, DrawGrid& grid, int32_t& searchRow, const SearchRowFinder& findRow,
                       const SearchRowCounter& countRows) {
  const std::string q = fromQString(box.text());
  if (q.empty()) return;
  // A search starting at the remembered row returns that row exactly when it still matches.
  if (searchRow != -1 && findRow(searchRow, q) == searchRow) return;
  searchNextMatch(box, grid, searchRow, findRow, countRows);
}

void passCharToSearchBox(QLineEdit& box, char key) {
  // Without the unsigned cast, cp1251 letters above 127 could be negative and be dropped as
  // control characters.
  const unsigned char ch = static_cast<unsigned char>(key);
  if (ch == 8) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &press);
    return;
  }
  if (ch < 32) return;  // Enter, Esc and the other control characters leave the text
  // The key code is unknown, so the box inserts the event's text.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, toQString(std::string(1, key)));
  QCoreApplication::sendEvent(&box, &press);
}

QIcon findNextGlyph() { return icons::named(QStringLiteral("find-next")); }

bool isFindNextKey(const QEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(event);
  // Other modifiers held along with Ctrl do not prevent the match.
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && (key.modifiers() & Qt::ControlModifier);
}
