#include "ui/Icons.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <optional>
#include <utility>

// The resources of a static library are registered by hand.
static void registerIcons() {
  static const bool done = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)done;
}

namespace {

// A picture read from its file the first time it is drawn or measured.
// Reading an SVG file means parsing it, and the program sets far more
// pictures at start-up (menu items, the buttons of hidden windows) than its
// first picture shows; each is read here when it is first needed, by the
// toolkit's own SVG icon, which then draws it as before.
class DeferredIcon : public QIconEngine {
 public:
  explicit DeferredIcon(QString path) : path_(std::move(path)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // At the scale asked for: the icon that holds this engine sets the ratio.
    return icon().pixmap(size, 1.0, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    icon().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    icon().addFile(fileName, size, mode, state);
  }
  // Only pictures that are there are deferred (named() checks), and each of
  // them is a drawing: no need to read one to know it is not empty.
  bool isNull() override { return icon_ ? icon_->isNull() : false; }
  QString key() const override { return QStringLiteral("DeferredIcon"); }
  QIconEngine* clone() const override { return new DeferredIcon(*this); }

 private:
  QIcon& icon() {
    if (!icon_) icon_.emplace(path_);
    return *icon_;
  }

  QString path_;
  std::optional<QIcon> icon_;
};

}  // namespace

namespace icons {

QIcon named(const QString& name) {
  registerIcons();
  const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
  if (name.isEmpty() || !QFile::exists(path)) return QIcon();
  return QIcon(new DeferredIcon(path));
}

QStringList names() {
  registerIcons();
  QStringList out;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
    out << file.chopped(4);
  return out;
}

}  // namespace icons
