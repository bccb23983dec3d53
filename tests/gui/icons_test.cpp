#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <memory>

#include "ui/appicon.h"

namespace {

// A render as the test reads it: by Qt's own image reader, format guessed.
QPixmap renderFile(const QString& path, qreal ratio = 1.0) {
  QPixmap pixmap(path);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// Qt's own icon holding every render of a picture at once.
QIcon allRenders(const QString& name) {
  QIcon icon;
  for (const char* size : {"16", "24"}) {
    icon.addPixmap(renderFile(QStringLiteral(":/icons/%1-%2.png").arg(name, QLatin1String(size))));
    icon.addPixmap(renderFile(QStringLiteral(":/icons/%1-%2@2x.png").arg(name, QLatin1String(size)), 2.0));
  }
  return icon;
}

QImage painted(const QIcon& icon, const QSize& size, qreal ratio, QIcon::Mode mode) {
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon.paint(&painter, QRect(QPoint(2, 1), size - QSize(4, 2)), Qt::AlignCenter, mode);
  painter.end();
  return image;
}

}  // namespace

// Every picture is there with all its renders and paints something at the
// tool buttons' size; an unknown name gives a null icon.
TEST(Icons, EveryPictureLoadsAndPaints) {
  const QStringList names = icons::names();
  for (const char* name : {"new", "open", "save", "report", "print", "exit", "copy", "select-all", "clear", "cross",
                           "gibson", "list", "help", "web", "about", "fonts", "cross-chapters", "cross-arrange",
                           "cross-mark", "cross-clear", "cross-filter", "cross-remedies", "cross-result",
                           "cross-one-list", "cross-two-lists", "cross-help", "cross-exit", "case-counted", "case-delete",
                           "case-totals", "case-sort-matches", "case-sort-grade-sum", "case-sort-gradient",
                           "find-next", "search", "analysis"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.contains(QString::fromLatin1(name)));
    const QIcon icon = icons::named(QString::fromLatin1(name));
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(16, 16).toImage();
    ASSERT_FALSE(image.isNull());
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y)
      for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(painted);
  }
  for (const QString& name : names)
    for (const char* render : {"-16.png", "-24.png", "-16@2x.png", "-24@2x.png"})
      EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/") + name + QLatin1String(render))) << name.toStdString() << render;
  // The search's magnifier is its own picture, not the find-next one.
  EXPECT_NE(icons::named(QStringLiteral("search")).pixmap(16, 16).toImage(),
            icons::named(QStringLiteral("find-next")).pixmap(16, 16).toImage());
  EXPECT_TRUE(icons::named(QStringLiteral("no-such-picture")).isNull());
  EXPECT_TRUE(icons::named(QString()).isNull());
  EXPECT_TRUE(icons::fromRenders({}).isNull());
}

// A picture reads its renders one at a time as they are needed, and draws
// exactly what Qt's icon holding all of them draws: in every mode and state,
// at device pixel ratios 1 and 2, at the rendered sizes and between them,
// painted into a rectangle, and after a copy. At the rendered sizes the
// picture is the render itself, and the disabled one is another picture.
TEST(Icons, DrawnAsQtDrawsAllItsRenders) {
  for (const char* name : {"open", "cross-mark", "case-sort-gradient", "find-next"}) {
    SCOPED_TRACE(name);
    const QString n = QString::fromLatin1(name);
    const QIcon rendered = icons::named(n);
    const QIcon all = allRenders(n);
    ASSERT_EQ(all.availableSizes().size(), 4);
    auto sorted = [](QList<QSize> sizes) {
      std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
      return sizes;
    };
    EXPECT_EQ(sorted(rendered.availableSizes()), sorted(all.availableSizes()));
    for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(40, 20), QSize(12, 12), QSize(64, 64)})
      EXPECT_EQ(rendered.actualSize(size), all.actualSize(size)) << size.width() << "x" << size.height();
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
      for (QIcon::State state : {QIcon::Off, QIcon::On})
        for (qreal ratio : {1.0, 1.5, 2.0, 3.0})
          for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(20, 20), QSize(32, 20), QSize(40, 40)}) {
            SCOPED_TRACE(testing::Message() << mode << " " << state << " " << ratio << " " << size.width());
            const QPixmap got = rendered.pixmap(size, ratio, mode, state);
            const QPixmap want = all.pixmap(size, ratio, mode, state);
            EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio());
            EXPECT_EQ(got.toImage(), want.toImage());
          }
    for (qreal ratio : {1.0, 2.0})
      for (const char* size : {"16", "24"}) {
        SCOPED_TRACE(testing::Message() << ratio << " " << size);
        const QString file = QStringLiteral(":/icons/%1-%2%3.png").arg(n, QLatin1String(size),
                                                                      ratio > 1 ? QStringLiteral("@2x") : QString());
        const QSize logical(QString::fromLatin1(size).toInt(), QString::fromLatin1(size).toInt());
        const QPixmap normal = rendered.pixmap(logical, ratio);
        EXPECT_EQ(normal.size(), logical * ratio);
        EXPECT_EQ(normal.devicePixelRatio(), ratio);
        EXPECT_EQ(normal.toImage().convertToFormat(QImage::Format_ARGB32),
                  QImage(file).convertToFormat(QImage::Format_ARGB32));
        EXPECT_NE(rendered.pixmap(logical, ratio, QIcon::Disabled).toImage(), normal.toImage());
      }
    for (qreal ratio : {1.0, 2.0}) {
      EXPECT_EQ(painted(rendered, QSize(22, 22), ratio, QIcon::Normal), painted(all, QSize(22, 22), ratio, QIcon::Normal));
      EXPECT_EQ(painted(rendered, QSize(20, 20), ratio, QIcon::Disabled),
                painted(all, QSize(20, 20), ratio, QIcon::Disabled));
    }
    QIcon copy = rendered;
    EXPECT_EQ(copy.pixmap(16, 16).toImage(), all.pixmap(16, 16).toImage());
  }
}

// The window icon is offered at every size it was rendered at (the window
// system is given them all), each exactly its render.
TEST(AppIcon, OffersItsRenderedSizes) {
  const QIcon icon = tarvoIcon();
  ASSERT_FALSE(icon.isNull());
  QList<int> sides;
  for (const QSize& size : icon.availableSizes()) {
    EXPECT_EQ(size.width(), size.height());
    sides << size.width();
  }
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, QList<int>({16, 18, 24, 32, 48, 64, 128}));
  for (int side : sides) {
    SCOPED_TRACE(side);
    const QImage want = QImage(QStringLiteral(":/appicon/tarvo-%1.png").arg(side)).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32), want);
  }
  // On a screen of ratio 2 a title bar's picture is the render of twice its size.
  const QPixmap twice = icon.pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(twice.devicePixelRatio(), 2.0);
  EXPECT_EQ(twice.toImage().convertToFormat(QImage::Format_ARGB32),
            QImage(QStringLiteral(":/appicon/tarvo-32.png")).convertToFormat(QImage::Format_ARGB32));
}

// The pictures the style answers itself are those of the base style, left
// to right and right to left; the others are the base style's.
TEST(TarvoStyle, AnswersWithTheBaseStylesPictures) {
  for (const char* key : {"fusion", "windows"}) {
    SCOPED_TRACE(key);
    TarvoStyle style(QStyleFactory::create(QString::fromLatin1(key)));
    std::unique_ptr<QStyle> base(QStyleFactory::create(QString::fromLatin1(key)));
    ASSERT_TRUE(base);
    for (QStyle::StandardPixmap picture :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarMinButton, QStyle::SP_TitleBarCloseButton,
          QStyle::SP_TitleBarNormalButton, QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton})
      for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(testing::Message() << picture << " " << direction);
        QStyleOption option;
        option.direction = direction;
        const QIcon got = style.standardIcon(picture, &option);
        const QIcon want = base->standardIcon(picture, &option);
        ASSERT_FALSE(want.isNull());
        EXPECT_EQ(got.availableSizes(), want.availableSizes());
        for (const QSize& size : want.availableSizes())
          for (qreal ratio : {1.0, 2.0})
            EXPECT_EQ(got.pixmap(size, ratio).toImage(), want.pixmap(size, ratio).toImage())
                << size.width() << "x" << size.height() << " at " << ratio;
      }
  }
}

// The style goes over the one the application has (chosen by -style or
// QT_STYLE_OVERRIDE), once.
TEST(TarvoStyle, InstalledOverTheApplicationsStyle) {
  const auto* before = dynamic_cast<const TarvoStyle*>(QApplication::style());
  const QString name = before ? before->baseStyle()->name() : QApplication::style()->name();
  installTarvoLook();
  const auto* look = dynamic_cast<const TarvoStyle*>(QApplication::style());
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->baseStyle()->name(), name);
  installTarvoLook();
  EXPECT_EQ(QApplication::style(), look);
  QApplication::setWindowIcon(QIcon());
}
