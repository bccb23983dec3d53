#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

// Every picture is there and paints something at the tool buttons' size;
// an unknown name gives a null icon.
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
  // The search's magnifier is its own picture, not the find-next one.
  EXPECT_NE(icons::named(QStringLiteral("search")).pixmap(16, 16).toImage(),
            icons::named(QStringLiteral("find-next")).pixmap(16, 16).toImage());
  EXPECT_TRUE(icons::named(QStringLiteral("no-such-picture")).isNull());
  EXPECT_TRUE(icons::named(QString()).isNull());
}

// A picture is read only when first drawn, and then draws exactly what the
// toolkit's own icon of the same file draws: in every mode and state, at a
// higher device pixel ratio, painted into a rectangle, and after a copy.
TEST(Icons, DrawnAsTheToolkitDrawsTheFile) {
  auto painted = [](const QIcon& icon, const QSize& size, QIcon::Mode mode) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(2, 1), size - QSize(4, 2)), Qt::AlignCenter, mode);
    painter.end();
    return image;
  };
  for (const char* name : {"open", "cross-mark", "case-sort-gradient", "find-next"}) {
    SCOPED_TRACE(name);
    const QIcon deferred = icons::named(QString::fromLatin1(name));
    const QIcon direct(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name)));
    ASSERT_FALSE(direct.isNull());
    EXPECT_EQ(deferred.actualSize(QSize(40, 20)), direct.actualSize(QSize(40, 20)));
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
      for (QIcon::State state : {QIcon::Off, QIcon::On})
        for (qreal ratio : {1.0, 2.0})
          for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(32, 20)}) {
            SCOPED_TRACE(testing::Message() << mode << " " << state << " " << ratio << " " << size.width());
            const QPixmap got = deferred.pixmap(size, ratio, mode, state);
            const QPixmap want = direct.pixmap(size, ratio, mode, state);
            EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio());
            EXPECT_EQ(got.toImage(), want.toImage());
          }
    EXPECT_EQ(painted(deferred, QSize(22, 22), QIcon::Normal), painted(direct, QSize(22, 22), QIcon::Normal));
    EXPECT_EQ(painted(deferred, QSize(22, 22), QIcon::Disabled), painted(direct, QSize(22, 22), QIcon::Disabled));
    QIcon copy = deferred;
    EXPECT_EQ(copy.pixmap(16, 16).toImage(), direct.pixmap(16, 16).toImage());
  }
}
