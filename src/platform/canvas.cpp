/*
 * Drawing calls on a Canvas combine its font, brush and pen with the QPainter given to begin; each
 * call sets the painter state it relies on, so what an earlier call left there does not matter.
 * Text goes from cp1251 bytes to a QString and is measured and drawn with the font that qfont
 * caches. textOut and lineTo move the pen position even without a painter, so layout code can run
 * unpainted.
 */
#include "platform/canvas.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

#include "platform/qtext.h"

namespace {

struct FamilyMap {
  const char* asked;  // lower case
  const char* drawn;
};

// The keys must be lower case, because mapFontFamily lowers the asked name before an exact
// comparison; a name not listed passes through trimmed, with its case kept.
constexpr FamilyMap kFamilies[] = {
    {"arial", "Liberation Sans"},
    {"arial cyr", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times new roman cyr", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier new cyr", "Liberation Mono"},
};

}  // namespace

QString mapFontFamily(std::string_view name) {
  const QString asked = toQString(name).trimmed();
  const QString lower = asked.toLower();
  for (const FamilyMap& f : kFamilies)
    if (lower == QLatin1String(f.asked)) return QString::fromLatin1(f.drawn);
  return asked;
}

// Adding 36, half the divisor, rounds to the nearest pixel: 8 points give 804 / 72 = 11.
int pointsToPixels(int points) { return (points * 96 + 36) / 72; }

QFont toQFont(const Font& font) {
  QFont f(mapFontFamily(font.name));
  // Qt refuses a pixel size of zero or less, hence the minimum of 1.
  f.setPixelSize(std::max(1, pointsToPixels(font.size)));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

int ImageList::add(const QPixmap& image) {
  QPixmap p = image;
  // A null picture is stored unscaled, so it still takes an index and later pictures keep their
  // places.
  if (!p.isNull() && (p.width() != width_ || p.height() != height_))
    p = p.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images_.push_back(p);
  return count() - 1;
}

QPixmap ImageList::at(int index) const {
  if (index < 0 || index >= count()) return {};
  return images_[static_cast<size_t>(index)];
}

const QFont& Canvas::qfont() {
  Font shape = font;
  // Taking over the cached colour makes the comparison ignore colour, so a change of colour alone
  // does not rebuild the font.
  shape.color = cachedFor_.color;  // the colour is not part of the Qt font
  if (!cacheValid_ || !(cachedFor_ == shape)) {
    cachedFor_ = font;
    cachedFont_ = toQFont(font);
    cacheValid_ = true;
  }
  return cachedFont_;
}

void Canvas::textOut(int x, int y, std::string_view cp1251) {
  if (painter_ && painter_->hasClipping()) {
    // Every character advances the pen by a pixel at least, so what lies
    // beyond the clip's right edge cannot show; a text of megabytes is not
    // laid out for the few hundred characters a cell has room for.
    const int right = painter_->clipBoundingRect().toAlignedRect().right();
    // The right edge is inclusive and one character is spare: x = 10 and right = 109 leave 100
    // pixels and a room of 101. Cutting by bytes splits no character, as cp1251 uses one byte for
    // each.
    const std::size_t room = x > right ? 0 : static_cast<std::size_t>(right - x) + 2;
    if (cp1251.size() > room) cp1251 = cp1251.substr(0, room);
  }
  const QString text = toQString(cp1251);
  const QFontMetrics metrics(qfont());
  const int width = metrics.horizontalAdvance(text);
  if (painter_ && !text.isEmpty()) {
    if (brush.style == BrushStyle::Solid && !(brush.color == clNone))
      painter_->fillRect(QRect(x, y, width, metrics.height()), toQColor(brush.color));
    painter_->setFont(qfont());
    painter_->setPen(toQColor(font.color));
    // drawText expects the baseline, so the ascent is added to the top y.
    painter_->drawText(QPoint(x, y + metrics.ascent()), text);
  }
  penPos_ = {x + width, y};
}

void Canvas::textRect(const Rect& clip, int x, int y, std::string_view cp1251) {
  if (!painter_) {
    textOut(x, y, cp1251);
    return;
  }
  painter_->save();
  // Set before textOut, which shortens the text to this narrower clip.
  painter_->setClipRect(clip.toQRect(), Qt::IntersectClip);
  textOut(x, y, cp1251);
  painter_->restore();
}

int Canvas::textWidth(std::string_view cp1251) {
  return QFontMetrics(qfont()).horizontalAdvance(toQString(cp1251));
}

int Canvas::textHeight(std::string_view) { return QFontMetrics(qfont()).height(); }

void Canvas::fillRect(const Rect& rect) {
  if (!painter_ || rect.isEmpty() || brush.style != BrushStyle::Solid || brush.color == clNone) return;
  painter_->fillRect(rect.toQRect(), toQColor(brush.color));
}

void Canvas::rectangle(const Rect& rect) {
  if (!painter_ || rect.isEmpty()) return;
  fillRect(rect);
  if (pen.width <= 0 || pen.color == clNone) return;
  QPen p(toQColor(pen.color));
  p.setWidth(pen.width);
  p.setJoinStyle(Qt::MiterJoin);
  painter_->setPen(p);
  painter_->setBrush(Qt::NoBrush);
  // The outline lies inside the rectangle.
  const int inset = pen.width / 2;
  // Qt centres the stroke on the path, so the size shrinks by the pen width: width 10 with pen 2
  // gives a path from 1 to 9 and a stroke from 0 to 10.
  painter_->drawRect(rect.left + inset, rect.top + inset, rect.width() - pen.width, rect.height() - pen.width);
}

void Canvas::drawFocusRect(const Rect& rect) {
  if (!painter_ || rect.isEmpty()) return;
  painter_->save();
  QPen p;
  p.setWidth(1);
  p.setDashPattern({1, 1});
  p.setCosmetic(true);
  const bool canInvert = painter_->paintEngine() && painter_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  if (canInvert) {
    // XOR with white inverts the pixels, so drawing the same rectangle again erases it. The
    // restore below keeps this mode from later drawings.
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setColor(Qt::white);
  } else {
    p.setColor(Qt::black);
  }
  painter_->setPen(p);
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(rect.left, rect.top, rect.width() - 1, rect.height() - 1);
  painter_->restore();
}

void Canvas::lineTo(int x, int y) {
  if (painter_ && pen.width > 0 && !(pen.color == clNone)) {
    QPen p(toQColor(pen.color));
    p.setWidth(pen.width);
    painter_->setPen(p);
    painter_->drawLine(penPos_.x, penPos_.y, x, y);
  }
  penPos_ = {x, y};
}

void Canvas::draw(int x, int y, const ImageList& images, int index) {
  if (!painter_ || index < 0 || index >= images.count()) return;
  painter_->drawPixmap(x, y, images.at(index));
}
