// The search boxes of the browser and the cross arms: the steps a search box
// with its "next" button runs over the grid below it (the match rule itself
// is search::matches, text/searchmatch.h).
#pragma once

#include <QIcon>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class DrawGrid;
class QEvent;
class QLineEdit;

// ---- a search box over a grid ----

// The first row from `start` on whose text matches the search text, or -1
// (also for a start outside the rows).
using SearchRowFinder = std::function<int32_t(int32_t start, std::string_view searchText)>;
// The number of rows the grid's list has now. The grid itself takes it only
// at its next paint; a move to a found row needs it at once.
using SearchRowCounter = std::function<int32_t()>;

// Shows a found row: when the grid holds at least a screenful of rows, the
// row becomes the top row, or, when fewer than a screenful would follow it,
// the last screenful shows. Then its text cell (column 1) becomes the current
// cell, which asks the grid's select-cell handler as any move does. The grid
// first takes `rows` (at least 1) as its row count.
void showSearchRow(DrawGrid& grid, int32_t rows, int32_t row);

// The next-match step (the "next" button, Ctrl+Enter): searches for the box's
// text below searchRow, and when nothing matches there once more from the top.
// searchRow becomes the row found, or -1 when there is none; a found row is
// shown with showSearchRow, otherwise the grid stays as it is. An empty box
// does nothing.
void searchNextMatch(const QLineEdit& box, DrawGrid& grid, int32_t& searchRow, const SearchRowFinder& findRow,
                     const SearchRowCounter& rows);

// The text-change step: while the row found so far still matches the longer
// text nothing moves; otherwise the next-match step runs. An empty box does
// nothing.
void searchTextChanged(const QLineEdit& box, DrawGrid& grid, int32_t& searchRow, const SearchRowFinder& findRow,
                       const SearchRowCounter& rows);

// True for the key press of the next-match step in a search box: Ctrl+Enter
// (either Enter key).
bool isFindNextKey(const QEvent& event);

// A character typed while a grid has the focus goes to the grid's search box
// as if typed there (Backspace included); Enter, Esc and the other control
// characters leave the box's text alone. `key` is a cp1251 character.
void passCharToSearchBox(QLineEdit& box, char key);

// The picture of the "next match" buttons: a magnifying glass with an arrow
// pointing on.
QIcon findNextGlyph();
