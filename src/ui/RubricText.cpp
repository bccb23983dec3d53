#include "ui/RubricText.h"

#include "platform/canvas.h"
#include "platform/drawgrid.h"
#include "platform/qtext.h"

#include <algorithm>
#include <vector>

#include <QTextDocument>

#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

// A bold or italic tag ("<B>", "<I>", either case) standing at position k.
bool tagAt(std::string_view text, std::size_t k) {
  if (k + 2 >= text.size() || text[k] != '<' || text[k + 2] != '>') return false;
  const char c = text[k + 1];
  return c == 'B' || c == 'I' || c == 'b' || c == 'i';
}

}  // namespace

TextToken nextTextToken(std::string_view& rest) {
  TextToken token;
  if (rest.empty()) return token;
  if (rest.front() == ' ') {
    std::size_t n = rest.find_first_not_of(' ');
    if (n == std::string_view::npos) n = rest.size();
    token.text.assign(n + 1, ' ');
    rest.remove_prefix(n);
    return token;
  }
  // A word ends at a separator, or where a tag is glued to it (a rubric
  // that took over its only sub-rubric carries the sub-rubric's "<I>" right
  // after its own text); the tag then starts the next word.
  std::size_t end = 1;
  while (end < rest.size() && rest[end] != ',' && rest[end] != ';' && rest[end] != ' ' && !tagAt(rest, end)) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  if (word.front() == '<') {
    if (word.size() > 1 && word[1] == 'B')
      token.style = 2;
    else if (word.size() > 1 && word[1] == 'I')
      token.style = 1;
    word.remove_prefix(word.size() < 3 ? word.size() : 3);
  }
  token.text.assign(word);
  return token;
}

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

namespace {

constexpr std::size_t kHintLength = 4000;

}  // namespace

std::string plainRubricText(std::string_view text) {
  std::string plain;
  std::string_view rest = text;
  bool first = true;
  while (!rest.empty() && plain.size() < kHintLength) {
    TextToken token = nextTextToken(rest);
    // A run of blanks is drawn one blank wider; the tooltip keeps the run.
    if (token.text.empty()) continue;
    if (token.text.front() == ' ') {
      token.text.pop_back();
      if (first) token.text.clear();  // the indent the grids put before a text
    }
    first = false;
    plain += token.text;
  }
  if (plain.size() > kHintLength || !rest.empty()) {
    plain.resize(std::min(plain.size(), kHintLength));
    plain += "...";
  }
  return plain;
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

bool isHeadingRubric(const Rubric* rubric) {
  static const std::vector<std::string> words = {
      cp1251::fromUtf8("ВРЕМЯ"), cp1251::fromUtf8("УЛУЧШ"), cp1251::fromUtf8("УХУДШ"),
      cp1251::fromUtf8("МОДАЛЬНОСТ"), cp1251::fromUtf8("СОПУТС")};
  if (!rubric || (rubric->flags & (kFlagConcomitant | kFlagModality)) == 0) return false;
  for (const std::string& word : words)
    if (rubric->text.find(word) != std::string::npos) return true;
  return false;
}
