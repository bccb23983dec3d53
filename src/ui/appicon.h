// The program's own icon for every window of the run, and the style that
// draws the toolkit's few standard pictures the windows ask for as they are
// built without loading an image plugin.
#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <array>

// The program's icon (the same picture as the desktop menu's icon), from its
// PNG renders at the sizes window managers ask for.
QIcon tarvoIcon();

// The application's style with the pictures of the tool bars' and the menu
// bar's extension buttons (and the maximize picture of the arm windows' menus)
// read from Qt's own PNG files by name. To tell those files' format Qt would
// first load every image plugin there is (and with them the SVG and JPEG
// libraries) while the first window is being built. Every other picture, and
// everything else, is the base style's.
class TarvoStyle : public QProxyStyle {
 public:
  // Takes `base` over (as QProxyStyle does).
  explicit TarvoStyle(QStyle* base);
  QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;

 private:
  // Whether the base style draws these pictures as Qt's own styles do.
  bool ownPictures_;
  mutable std::array<QIcon, 4> pictures_;
};

// Makes the program's icon the application's window icon (the top-level
// windows and the cross workspace's child windows show it instead of the
// toolkit's logo) and puts TarvoStyle over the style the application has
// (the one `-style` or QT_STYLE_OVERRIDE chose, or the default).
void installTarvoLook();
