#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <QImage>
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
