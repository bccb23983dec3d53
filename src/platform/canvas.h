// Drawing surface of owner-drawn controls: brush, pen and font state over a
// QPainter, texts in cp1251, coordinates in pixels with the origin at the top
// left (a text's y is the top of its line, not its baseline).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QFont>
#include <QPixmap>

#include "platform/color.h"
#include "platform/geometry.h"

class QPainter;

// A font as the program's windows name it: a family name, a size in points, a
// style and a colour. The families Arial, MS Sans Serif and Times New Roman
// (also with the suffix " Cyr") and Courier New are drawn with the installed
// metric-compatible Liberation families.
struct Font {
  std::string name = "MS Sans Serif";
  int size = 8;  // points, at 96 pixels per inch
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Color color = clWindowText;

  Font() = default;
  Font(std::string family, int points, Color textColor = clWindowText)
      : name(std::move(family)), size(points), color(textColor) {}

  void setStyle(bool isBold, bool isItalic) {
    bold = isBold;
    italic = isItalic;
  }
  friend bool operator==(const Font&, const Font&) = default;
};

// The Qt font of a font (the colour is not part of it).
QFont toQFont(const Font& font);

// The family that is drawn for a family name the windows ask for.
QString mapFontFamily(std::string_view name);

// Pixels of a point size at 96 pixels per inch, rounded.
int pointsToPixels(int points);

// Small pictures of one size; image n is drawn by Canvas::draw.
class ImageList {
 public:
  explicit ImageList(int width = 16, int height = 16) : width_(width), height_(height) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int count() const { return static_cast<int>(images_.size()); }
  // Appends a picture (scaled to the list's size when it differs) and returns its index.
  int add(const QPixmap& image);
  // The picture at an index; a null pixmap outside the list.
  QPixmap at(int index) const;
  void clear() { images_.clear(); }

 private:
  int width_;
  int height_;
  std::vector<QPixmap> images_;
};

enum class BrushStyle { Solid, Clear };

class Canvas {
 public:
  struct Brush {
    Color color = clWhite;
    BrushStyle style = BrushStyle::Solid;
  };
  struct Pen {
    Color color = clBlack;
    int width = 1;
  };

  Canvas() = default;
  explicit Canvas(QPainter* painter) : painter_(painter) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // The state the next drawing uses; it persists between drawings.
  Font font;
  Brush brush;
  Pen pen;

  // The painter drawings go to; without one, drawing does nothing and only
  // the measurements work.
  void begin(QPainter* painter) { painter_ = painter; }
  void end() { painter_ = nullptr; }
  QPainter* painter() const { return painter_; }

  // Writes a text with its top-left corner at (x, y); with a solid brush the
  // text's box is filled with the brush colour first. The pen position moves
  // to the end of the text, or of the part that reaches the painter's clip.
  void textOut(int x, int y, std::string_view cp1251);
  // As textOut, clipped to a rectangle.
  void textRect(const Rect& clip, int x, int y, std::string_view cp1251);
  int textWidth(std::string_view cp1251);
  int textHeight(std::string_view cp1251);

  // Fills a rectangle with the brush colour (nothing with a clear brush).
  void fillRect(const Rect& rect);
  // Outlines a rectangle with the pen and fills its inside with the brush.
  void rectangle(const Rect& rect);
  void rectangle(int left, int top, int right, int bottom) { rectangle(Rect{left, top, right, bottom}); }
  // The dotted rectangle of a focused cell, drawn inverting.
  void drawFocusRect(const Rect& rect);
  void moveTo(int x, int y) { penPos_ = {x, y}; }
  // A line from the pen position to (x, y) with the pen; the pen position moves there.
  void lineTo(int x, int y);
  Point penPos() const { return penPos_; }
  // Image `index` of a list with its top-left corner at (x, y); nothing for an index outside the list.
  void draw(int x, int y, const ImageList& images, int index);

  // The Qt font of the current font (cached until the font changes).
  const QFont& qfont();

 private:
  QPainter* painter_ = nullptr;
  Point penPos_;
  Font cachedFor_;
  QFont cachedFont_;
  bool cacheValid_ = false;
};
