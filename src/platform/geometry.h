// Rectangles and points in widget pixels. A rectangle's right and bottom edges
// are exclusive: the width is right - left.
#pragma once

#include <QPoint>
#include <QRect>

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  QRect toQRect() const { return QRect(left, top, width(), height()); }
  static Rect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
