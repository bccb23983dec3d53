#include "ui/RubricText.h"

#include "platform/canvas.h"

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
  std::size_t end = rest.find_first_of(",; ", 1);
  if (end == std::string_view::npos) end = rest.size();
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
    if (token.text.empty()) continue;
    canvas.textOut(x, y, token.text);
    x += canvas.textWidth(token.text);
  }
  canvas.font.color = saved;
}
