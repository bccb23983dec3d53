#include "ui/SearchText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/drawgrid.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/Icons.h"

std::string normalizeForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      i += 3;  // the tag and the two characters after its "<"
      continue;
    }
    out.push_back(static_cast<char>(cp1251::toLower(static_cast<unsigned char>(text[i]))));
    ++i;
  }
  return out;
}

bool searchTextMatchesLowered(std::string_view rowText, std::string_view lowered) {
  if (lowered.empty()) return false;
  // Walks the row text as normalizeForSearch would, without building it.
  std::size_t q = 0;
  for (std::size_t i = 0; i < rowText.size() && q < lowered.size();) {
    if (rowText[i] == '<') {
      i += 3;
      continue;
    }
    if (cp1251::toLower(static_cast<unsigned char>(rowText[i])) != static_cast<unsigned char>(lowered[q]))
      return false;
    ++i;
    ++q;
  }
  return q == lowered.size();
}

bool searchTextMatches(std::string_view rowText, std::string_view searchText) {
  return searchTextMatchesLowered(rowText, cp1251::toLower(searchText));
}

// ---------------------------------------------------------------------------
// A search box over a grid

void showSearchRow(DrawGrid& grid, int32_t rows, int32_t row) {
  rows = std::max(1, rows);
  if (grid.rowCount() != rows) grid.setRowCount(rows);
  // Rows that fit wholly in the view, counted by the grid's pitch rather than
  // by what is on screen now (the view may show fewer rows than it holds).
  const int pitch = grid.defaultRowHeight() + (grid.hasOption(goHorzLine) ? grid.gridLineWidth() : 0);
  const int fit = pitch > 0 ? grid.clientHeight() / pitch : 0;
  if (fit > 0 && rows >= fit) grid.setTopRow(row + fit <= rows ? row : rows - fit);
  grid.setCurrent(1, row);
  grid.invalidate();
}

void searchNextMatch(const QLineEdit& box, DrawGrid& grid, int32_t& searchRow, const SearchRowFinder& findRow,
                     const SearchRowCounter& rows) {
  const std::string q = fromQString(box.text());
  if (q.empty()) return;
  searchRow = findRow(searchRow + 1, q);
  if (searchRow == -1) searchRow = findRow(0, q);
  if (searchRow != -1) showSearchRow(grid, rows(), searchRow);
}

void searchTextChanged(const QLineEdit& box, DrawGrid& grid, int32_t& searchRow, const SearchRowFinder& findRow,
                       const SearchRowCounter& rows) {
  const std::string q = fromQString(box.text());
  if (q.empty()) return;
  if (searchRow != -1 && findRow(searchRow, q) == searchRow) return;
  searchNextMatch(box, grid, searchRow, findRow, rows);
}

void passCharToSearchBox(QLineEdit& box, char key) {
  const unsigned char ch = static_cast<unsigned char>(key);
  if (ch == 8) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &press);
    return;
  }
  if (ch < 32) return;  // Enter, Esc and the other control characters leave the text
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, toQString(std::string(1, key)));
  QCoreApplication::sendEvent(&box, &press);
}

QIcon findNextGlyph() { return icons::named(QStringLiteral("find-next")); }
