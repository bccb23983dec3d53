#include "ui/RubricText.h"

#include <QTextDocument>

#include "platform/canvas.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"

void drawRubricText(Canvas& canvas, const Rect& cell, bool reference, std::string_view text) {
  const Color saved = canvas.font.color;
  int x = cell.left + 3;
  const int y = cell.top;
  if (reference && !(canvas.brush.color == clInactiveCaption)) canvas.font.color = clGray;
  std::string_view rest = text;
  while (!rest.empty()) {
    TextToken token = nextTextToken(rest);
    canvas.font.setStyle(token.style == 2, token.style == 1);
    // Past the cell's right edge nothing shows: the rest is only walked for
    // its styles, so a text of megabytes costs no more than one cell.
    if (token.text.empty() || x >= cell.right) continue;
    // Every character advances the pen by a pixel at least, so more than the
    // pixels left cannot show either.
    const std::size_t room = static_cast<std::size_t>(cell.right - x) + 1;
    if (token.text.size() > room) token.text.resize(room);
    canvas.textOut(x, y, token.text);
    x += canvas.textWidth(token.text);
  }
  canvas.font.color = saved;
}

QString rubricCellHint(DrawGrid& grid, int col, int row, std::string_view text) {
  const Rect cell = grid.cellRect(col, row);
  const Rect shown = grid.visibleCellRect(col, row);
  if (cell.isEmpty() || shown.isEmpty() || text.find_first_not_of(' ') == std::string_view::npos) return {};
  Canvas& canvas = grid.canvas();
  const Font saved = canvas.font;
  canvas.font = grid.gridFont();
  // The pen of drawRubricText, stopped as soon as it passes what shows.
  int x = cell.left + 3;
  bool cut = x < shown.left;
  std::string_view rest = text;
  while (!cut && !rest.empty()) {
    const TextToken token = nextTextToken(rest);
    canvas.font.setStyle(token.style == 2, token.style == 1);
    if (token.text.empty()) continue;
    if (token.text.size() > static_cast<std::size_t>(shown.right - x) + 1) {
      cut = true;  // a character takes a pixel at least
      break;
    }
    x += canvas.textWidth(token.text);
    cut = x > shown.right;
  }
  canvas.font = saved;
  if (!cut) return {};
  return Qt::convertFromPlainText(toQString(plainRubricText(text)), Qt::WhiteSpaceNormal);
}
