// The Russian glossary as the windows show it: the one glossary of the
// program (the file beside dat.dat, read at its first use), whether the
// tooltips carry the rendering (Вид → «Перевод в подсказках»), and the
// rendering as a tooltip line and in a grid cell.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class Canvas;
class DrawGrid;
class Glossary;
struct Color;
struct Rect;

namespace glossing {

// The file the glossary comes from; it is read when first needed. An empty
// path, a missing or unreadable file, or one without a good line: no glossary.
void useFile(const std::string& path);
// A glossary of the caller's instead, which must outlive its use (or null).
void useGlossary(const Glossary* glossary);
// The glossary, or null when there is none.
const Glossary* glossary();
// Whether there may be one, without reading it: a glossary of the caller's,
// one read already, or a file not read yet.
bool available();

// Вид → «Перевод в подсказках»; on at the start.
void setInHints(bool on);
bool inHints();

// The rendering of a repertory text as rich text, uncertain words lighter;
// empty without a glossary or when the rendering is the text itself.
QString richRendering(std::string_view text);

// The tooltip of a rubric or sub-rubric cell: what rubricCellHint gives,
// and with the translation in the hints on, the whole text with its
// rendering as a second line.
QString glossedCellHint(DrawGrid& grid, int col, int row, std::string_view text);

// Draws the rendering in a cell from 3 pixels right of its left edge, in
// the canvas's font colour, uncertain words in `lighter`.
void drawRendering(Canvas& canvas, const Rect& cell, std::string_view text, const Color& lighter);

}  // namespace glossing
