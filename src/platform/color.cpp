#include "platform/color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemEntry {
  bool fromPalette;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  uint32_t fixedRgb;  // 0x00RRGGBB when not from the palette
};

constexpr SystemEntry palette(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
  return {true, group, role, 0};
}
constexpr SystemEntry fixed(uint32_t rgb) { return {false, QPalette::Active, QPalette::NoRole, rgb}; }

// Indexed by the system colour number.
constexpr SystemEntry kSystem[] = {
    fixed(0xC0C0C0),                             // 0 scroll bar
    fixed(0x008080),                             // 1 desktop
    fixed(0x000080),                             // 2 active caption
    fixed(0x808080),                             // 3 inactive caption
    palette(QPalette::Window),                   // 4 menu
    palette(QPalette::Base),                     // 5 window
    fixed(0x000000),                             // 6 window frame
    palette(QPalette::WindowText),               // 7 menu text
    palette(QPalette::Text),                     // 8 window text
    fixed(0xFFFFFF),                             // 9 caption text
    fixed(0xC0C0C0),                             // 10 active border
    fixed(0xC0C0C0),                             // 11 inactive border
    fixed(0x808080),                             // 12 application workspace
    palette(QPalette::Highlight),                // 13 highlight
    palette(QPalette::HighlightedText),          // 14 highlight text
    palette(QPalette::Button),                   // 15 button face
    palette(QPalette::Dark),                     // 16 button shadow
    palette(QPalette::Text, QPalette::Disabled), // 17 grey text
    palette(QPalette::ButtonText),               // 18 button text
    fixed(0xC0C0C0),                             // 19 inactive caption text
    palette(QPalette::Light),                    // 20 button highlight
    palette(QPalette::Shadow),                   // 21 3-D dark shadow
    palette(QPalette::Midlight),                 // 22 3-D light
    palette(QPalette::ToolTipText),              // 23 tooltip text
    palette(QPalette::ToolTipBase),              // 24 tooltip background
    fixed(0xB5B5B5),                             // 25 (unused)
    palette(QPalette::Link),                     // 26 hot light
    fixed(0x1084D0),                             // 27 active caption gradient
    fixed(0xB5B5B5),                             // 28 inactive caption gradient
    palette(QPalette::Highlight),                // 29 menu highlight
    palette(QPalette::Window),                   // 30 menu bar
};

}  // namespace

QColor toQColor(Color color) {
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return QGuiApplication::palette().color(QPalette::Base);
  if (color.isSystem()) {
    const int index = color.systemIndex();
    if (index >= static_cast<int>(std::size(kSystem))) return QColor(Qt::black);
    const SystemEntry& e = kSystem[index];
    if (e.fromPalette) return QGuiApplication::palette().color(e.group, e.role);
    return QColor::fromRgb(e.fixedRgb);
  }
  return QColor(color.red(), color.green(), color.blue());
}

Color fromQColor(const QColor& color) { return rgbColor(color.red(), color.green(), color.blue()); }
