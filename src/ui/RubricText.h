// Drawing of rubric and sub-rubric texts with their inline markup: a tag of
// three characters beginning "<B" makes the word after it bold, "<I" italic.
// Used by the browser, the case table and the cross arms.
#pragma once

#include <string>
#include <string_view>

#include <QString>

class Canvas;
class DrawGrid;
class Rubric;
struct Rect;

struct TextToken {
  std::string text;
  int style = 0;  // 0 regular, 1 italic, 2 bold
  bool operator==(const TextToken&) const = default;
};

// Cuts the next token from the front of rest: a run of n blanks gives n + 1
// blanks; otherwise a word up to, not including, the next ",", ";", blank or
// bold/italic tag glued to it.
// A word beginning with "<" loses its first three characters and takes the
// style of its second one ("B" bold, "I" italic, anything else regular).
TextToken nextTextToken(std::string_view& rest);

// Writes the text token by token from 3 pixels right of the cell's left edge
// at its top, in the canvas's font colour (grey for a cross reference unless
// the cell has the inactive-caption background), no further than the cell's
// right edge. The font colour is restored afterwards; the font style stays as
// the last token of the whole text left it.
void drawRubricText(Canvas& canvas, const Rect& cell, bool reference, std::string_view text);

// A concomitant or modality rubric whose text holds one of the heading words
// ("ВРЕМЯ", "УЛУЧШ", "УХУДШ", "МОДАЛЬНОСТ", "СОПУТС"): the rubric grids draw
// it red and set in by three blanks.
bool isHeadingRubric(const Rubric* rubric);

// The text as a tooltip shows it: its tags left out, cut after a few
// thousand characters.
std::string plainRubricText(std::string_view text);

// The tooltip of a grid cell whose text drawRubricText draws: the whole text
// when the part of the cell on screen cannot show all of it (cut at the
// view's edge, or scrolled under the fixed column), else empty. The grid's
// font is the one measured.
QString rubricCellHint(DrawGrid& grid, int col, int row, std::string_view text);
