#include "ui/Icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <vector>
#include <utility>

// The resources of a static library are registered by hand.
static void registerIcons() {
  static const bool done = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)done;
}

namespace icons {

void registerResources() { registerIcons(); }

QPixmap readPng(const QString& path, qreal ratio) {
  // The format is named and not guessed: to guess it Qt would first load
  // every image plugin there is and ask each whether it reads the file.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  QPixmap pixmap = QPixmap::fromImageReader(&reader);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace icons

namespace {

int pixels(const icons::Render& r) { return r.size * r.ratio; }

// The render an icon holding all of them would draw for a picture of
// `wanted` device pixels at `scale`, as Qt's own icon of pixmaps chooses: of
// the renders made for the ratio nearest the scale (the lower of two as
// near), the smallest that is not smaller than asked (else the largest). It
// is then drawn as that icon draws it, scaled down to fit.
std::size_t renderFor(const std::vector<icons::Render>& renders, const QSize& wanted, qreal scale) {
  int ratio = 0;
  for (const icons::Render& r : renders)
    if (ratio == 0 || qAbs(r.ratio - scale) < qAbs(ratio - scale) ||
        (qAbs(r.ratio - scale) == qAbs(ratio - scale) && r.ratio < ratio))
      ratio = r.ratio;
  const qint64 asked = qint64(wanted.width()) * wanted.height();
  std::size_t best = renders.size();
  qint64 bestArea = 0;
  for (std::size_t i = 0; i < renders.size(); ++i) {
    if (renders[i].ratio != ratio) continue;
    const qint64 area = qint64(pixels(renders[i])) * pixels(renders[i]);
    const bool fits = area >= asked, bestFits = bestArea >= asked;
    if (best == renders.size() || (fits != bestFits ? fits : (fits ? area < bestArea : area > bestArea))) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

// A picture whose renders are read one at a time, the first time one is
// drawn or measured at a size that needs it. The program sets far more
// pictures at start-up (menu items, the buttons of hidden windows) than its
// first picture shows, and a screen of ratio 1 never needs the renders made
// for ratio 2. Each render read is drawn by Qt's own icon of that one pixmap,
// which makes the disabled, active and selected pictures.
class RenderedIcon : public QIconEngine {
 public:
  explicit RenderedIcon(std::vector<icons::Render> renders)
      : renders_(std::move(renders)), read_(renders_.size()) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal scale = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    render(rect.size() * scale, scale).paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    // Known without reading: the render's pixels, scaled down to fit.
    const int side = pixels(renders_[renderFor(renders_, size, 1.0)]);
    QSize actual(side, side);
    if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // `size` is in device pixels; the icon that holds this engine sets the
    // ratio of what is returned.
    return render(size, scale).pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const icons::Render& r : renders_)
      if (!sizes.contains(QSize(pixels(r), pixels(r)))) sizes << QSize(pixels(r), pixels(r));
    return sizes;
  }
  // Made only of renders that are there (their makers check), each of them
  // a drawing: no need to read one to know it is not empty.
  bool isNull() override { return renders_.empty(); }
  QString key() const override { return QStringLiteral("RenderedIcon"); }
  QIconEngine* clone() const override { return new RenderedIcon(*this); }

 private:
  const QIcon& render(const QSize& wanted, qreal scale) {
    const std::size_t i = renderFor(renders_, wanted, scale);
    if (read_[i].isNull()) read_[i].addPixmap(icons::readPng(renders_[i].file, renders_[i].ratio));
    return read_[i];
  }

  std::vector<icons::Render> renders_;
  std::vector<QIcon> read_;
};

}  // namespace

namespace icons {

QIcon fromRenders(std::vector<Render> renders) {
  if (renders.empty()) return QIcon();
  return QIcon(new RenderedIcon(std::move(renders)));
}

}  // namespace icons

namespace icons {

QIcon named(const QString& name) {
  registerIcons();
  const QString base = QStringLiteral(":/icons/") + name;
  if (name.isEmpty() || !QFile::exists(base + QLatin1String("-16.png"))) return QIcon();
  // As CMakeLists.txt makes them.
  return fromRenders({{base + QLatin1String("-16.png"), 16, 1},
                      {base + QLatin1String("-24.png"), 24, 1},
                      {base + QLatin1String("-16@2x.png"), 16, 2},
                      {base + QLatin1String("-24@2x.png"), 24, 2}});
}

QStringList names() {
  registerIcons();
  QStringList out;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*-16.png")}, QDir::Files, QDir::Name))
    out << file.chopped(7);
  return out;
}

}  // namespace icons
