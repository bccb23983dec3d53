#include "ui/appicon.h"

#include <QApplication>
#include <QDir>
#include <QStyleOption>

#include "ui/Icons.h"

QIcon tarvoIcon() {
  icons::registerResources();
  // The renders tarvo-SIZE.png, read when the first window is made (the
  // window system is given every size).
  std::vector<icons::Render> renders;
  const QDir dir(QStringLiteral(":/appicon"));
  for (const QString& file : dir.entryList({QStringLiteral("tarvo-*.png")}, QDir::Files)) {
    const int size = file.mid(6, file.size() - 10).toInt();
    if (size > 0) renders.push_back({dir.filePath(file), size, 1});
  }
  return icons::fromRenders(std::move(renders));
}

namespace {

// Qt's own pictures of the extension buttons, in its resources; each at the
// sizes Qt's styles offer it.
const QString kQtImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");

QIcon qtPictures(std::initializer_list<const char*> files) {
  QIcon icon;
  for (const char* file : files) icon.addPixmap(icons::readPng(kQtImages + QLatin1String(file)));
  return icon;
}

}  // namespace

TarvoStyle::TarvoStyle(QStyle* base)
    : QProxyStyle(base),
      // Qt's own styles (Fusion, Windows) draw these pictures from those
      // files; a style of a plugin may have pictures of its own.
      ownPictures_(base && (base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
                            base->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0)) {}

QIcon TarvoStyle::standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const {
  if (ownPictures_) {
    const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    // Read once each, at the first ask.
    auto cached = [](QIcon& icon, std::initializer_list<const char*> files) -> QIcon {
      if (icon.isNull()) icon = qtPictures(files);
      return icon;
    };
    switch (picture) {
      case SP_ToolBarHorizontalExtensionButton:
        return rtl ? cached(pictures_[0], {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png", "toolbar-ext-h-rtl-32.png"})
                   : cached(pictures_[1], {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"});
      case SP_ToolBarVerticalExtensionButton:
        return cached(pictures_[2], {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"});
      case SP_TitleBarMaxButton:
        // The cross's arm windows put it in their window menus.
        return cached(pictures_[3], {"titlebar-max-16.png", "titlebar-max-32.png", "titlebar-max-48.png"});
      default:
        break;
    }
  }
  return QProxyStyle::standardIcon(picture, option, widget);
}

void installTarvoLook() {
  QApplication::setWindowIcon(tarvoIcon());
  if (!dynamic_cast<TarvoStyle*>(QApplication::style())) QApplication::setStyle(new TarvoStyle(QApplication::style()));
}
