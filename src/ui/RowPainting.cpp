/*
 * Turns a row entry into its display text and paints its cell: the background first, then the
 * optional remedy count, then the text in a colour chosen from marks, heading and selection. The
 * keyboard's press on the current row is replayed through the grid's own mouse handling.
 */
#include "ui/RowPainting.h"

#include "ui/RubricText.h"

#include "model/repertory.h"
#include "model/remedylist.h"
#include "model/rubrictext.h"

std::string rubricRowText(const RowEntry& entry) {
  if (entry.subRubric) return "     " + entry.subRubric->text;
  if (!entry.rubric) return {};
  return isHeadingRubric(entry.rubric) ? "   " + entry.rubric->text : entry.rubric->text.str();
}

void paintRowCell(Canvas& canvas, const Rect& rect, int col, CellState state, const RowEntry& entry,
                  std::string_view text, const RowLook& look) {
  canvas.brush.style = BrushStyle::Solid;
  const bool marked = !entry.empty() && (entry.marks() & look.markBit);
  if (col != 1) {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (marked && look.markImages) canvas.draw(rect.left, rect.top, *look.markImages, 1);
    return;
  }
  // The state is a by-value copy, so clearing the flag affects this cell's painting and not the
  // grid.
  if (entry.empty()) state.selected = false;
  canvas.brush.color = state.selected ? (look.focused ? clBlue : clInactiveCaption) : clWhite;
  canvas.fillRect(rect);
  if (entry.empty()) return;
  const bool heading = entry.rubric && isHeadingRubric(entry.rubric);
  // Later tests override earlier ones: a marked heading is red, a selected symptom is white even
  // when marked, and a selected heading stays red.
  Color color = marked ? clGreen : look.plainText;
  if (heading) color = clRed;
  if (state.selected) color = heading ? clRed : clWhite;
  Rect textCell = rect;
  if (look.remedyCount) {
    // Right-aligned in a slot of four digits, in regular type.
    const int slot = remedyCountWidth(canvas);
    const RemedyList* list = entry.remedies();
    const int32_t n = list ? list->entryCount() : 0;
    if (n > 0) {
      const std::string number = std::to_string(n);
      canvas.font.setStyle(false, false);
      canvas.font.color = state.selected ? clWhite : clGray;
      // If "0000" is 28 pixels wide, the slot is 38; a number 14 wide starts at 38 - 6 - 14 = 18
      // and ends 6 pixels before the slot does.
      canvas.textOut(rect.left + slot - 6 - canvas.textWidth(number), rect.top, number);
    }
    // The slot is taken even when no number is drawn, so texts line up.
    textCell.left += slot;
  }
  canvas.font.color = color;
  drawRubricText(canvas, textCell, entry.reference(), text);
  if (state.selected) canvas.drawFocusRect(rect);
}

int remedyCountWidth(Canvas& canvas) { return canvas.textWidth("0000") + 10; }

void pressCurrentRow(DrawGrid& grid, int col, ShiftState shift, int inset) {
  const int row = grid.row();
  Rect rect = grid.cellRect(col, row);
  if (rect.isEmpty()) {
    grid.setTopRow(row);
    rect = grid.cellRect(col, row);
    // A cell still empty after scrolling has no point to press.
    if (rect.isEmpty()) return;
  }
  grid.press(MouseButton::Left, shift, rect.left + inset, rect.top + inset);
}
