// Drawing of rubric and sub-rubric texts with their inline markup (the
// tokens of model/rubrictext.h), and the tooltip of a cell that cuts one.
// Used by the browser, the case table and the cross arms.
#pragma once

#include <string_view>

#include <QString>

#include "model/rubrictext.h"

class Canvas;
class DrawGrid;
struct Rect;

// Writes the text token by token from 3 pixels right of the cell's left edge
// at its top, in the canvas's font colour (grey for a cross reference unless
// the cell has the inactive-caption background), no further than the cell's
// right edge. The font colour is restored afterwards; the font style stays as
// the last token of the whole text left it.
void drawRubricText(Canvas& canvas, const Rect& cell, bool reference, std::string_view text);

// The tooltip of a grid cell whose text drawRubricText draws: the whole text
// when the part of the cell on screen cannot show all of it (cut at the
// view's edge, or scrolled under the fixed column), else empty. The grid's
// font is the one measured.
QString rubricCellHint(DrawGrid& grid, int col, int row, std::string_view text);
