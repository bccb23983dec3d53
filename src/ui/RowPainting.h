// One cell of a rubric or sub-rubric grid, as the browser and the cross arms
// paint and press it. Painting: column 0 the mark tick on the button face, column 1 the text on
// white, or on the highlight while the row is current. Headings are red;
// a symptom marked with the window's bit is green.
#pragma once

#include <string>
#include <string_view>

#include "model/rubricrows.h"
#include "platform/canvas.h"
#include "platform/drawgrid.h"
#include "platform/keys.h"

struct RowLook {
  int32_t markBit = 0;  // the window's bit in the marks
  bool focused = false;  // the grid has the keyboard: the highlight is blue
  Color plainText = clWindowText;  // text of a row neither marked nor current
  const ImageList* markImages = nullptr;  // image 1: the tick; none without
  // Each symptom's number of remedies in grey in front of its text (Вид →
  // «Число препаратов»).
  bool remedyCount = false;
};

// The width of the remedy-count slot in front of a row's text.
int remedyCountWidth(Canvas& canvas);

// The text a row of a rubric list draws: headings and sub-rubrics set in.
std::string rubricRowText(const RowEntry& entry);

// An empty entry paints the blank cell without a highlight.
void paintRowCell(Canvas& canvas, const Rect& rect, int col, CellState state, const RowEntry& entry,
                  std::string_view text, const RowLook& look);

// A left press `inset` pixels inside the top-left corner of a column of the
// grid's current row, as the keyboard gives it; a row scrolled away is
// brought back first, so the press does not land on another row.
void pressCurrentRow(DrawGrid& grid, int col, ShiftState shift, int inset);
