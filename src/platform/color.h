// Colours in the 0x00BBGGRR encoding of the stored files and of the
// program's windows. A value with the top bit set names a system colour by its index in
// the low byte (the current palette decides its look).
#pragma once

#include <cstdint>

#include <QColor>

struct Color {
  uint32_t value = 0;

  constexpr Color() = default;
  constexpr explicit Color(uint32_t v) : value(v) {}

  constexpr bool isSystem() const { return (value & 0x80000000u) != 0; }
  constexpr int systemIndex() const { return static_cast<int>(value & 0xFFu); }
  constexpr int red() const { return static_cast<int>(value & 0xFFu); }
  constexpr int green() const { return static_cast<int>((value >> 8) & 0xFFu); }
  constexpr int blue() const { return static_cast<int>((value >> 16) & 0xFFu); }

  friend constexpr bool operator==(Color a, Color b) { return a.value == b.value; }
};

constexpr Color rgbColor(int r, int g, int b) {
  return Color(static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
               (static_cast<uint32_t>(b & 0xFF) << 16));
}

constexpr Color systemColor(int index) { return Color(0x80000000u | static_cast<uint32_t>(index & 0xFF)); }

// Plain colours.
inline constexpr Color clBlack{0x000000u};
inline constexpr Color clMaroon{0x000080u};
inline constexpr Color clGreen{0x008000u};
inline constexpr Color clOlive{0x008080u};
inline constexpr Color clNavy{0x800000u};
inline constexpr Color clPurple{0x800080u};
inline constexpr Color clTeal{0x808000u};
inline constexpr Color clGray{0x808080u};
inline constexpr Color clSilver{0xC0C0C0u};
inline constexpr Color clRed{0x0000FFu};
inline constexpr Color clLime{0x00FF00u};
inline constexpr Color clYellow{0x00FFFFu};
inline constexpr Color clBlue{0xFF0000u};
inline constexpr Color clFuchsia{0xFF00FFu};
inline constexpr Color clAqua{0xFFFF00u};
inline constexpr Color clWhite{0xFFFFFFu};
inline constexpr Color clLtGray{0xC0C0C0u};
inline constexpr Color clDkGray{0x808080u};
inline constexpr Color clMoneyGreen{0xC0DCC0u};
inline constexpr Color clSkyBlue{0xF0CAA6u};
inline constexpr Color clCream{0xF0FBFFu};
inline constexpr Color clMedGray{0xA4A0A0u};
inline constexpr Color clNone{0x1FFFFFFFu};     // nothing is painted
inline constexpr Color clDefault{0x20000000u};  // the control's own colour

// System colours.
inline constexpr Color clScrollBar = systemColor(0);
inline constexpr Color clBackground = systemColor(1);
inline constexpr Color clActiveCaption = systemColor(2);
inline constexpr Color clInactiveCaption = systemColor(3);
inline constexpr Color clMenu = systemColor(4);
inline constexpr Color clWindow = systemColor(5);
inline constexpr Color clWindowFrame = systemColor(6);
inline constexpr Color clMenuText = systemColor(7);
inline constexpr Color clWindowText = systemColor(8);
inline constexpr Color clCaptionText = systemColor(9);
inline constexpr Color clActiveBorder = systemColor(10);
inline constexpr Color clInactiveBorder = systemColor(11);
inline constexpr Color clAppWorkSpace = systemColor(12);
inline constexpr Color clHighlight = systemColor(13);
inline constexpr Color clHighlightText = systemColor(14);
inline constexpr Color clBtnFace = systemColor(15);
inline constexpr Color clBtnShadow = systemColor(16);
inline constexpr Color clGrayText = systemColor(17);
inline constexpr Color clBtnText = systemColor(18);
inline constexpr Color clInactiveCaptionText = systemColor(19);
inline constexpr Color clBtnHighlight = systemColor(20);
inline constexpr Color cl3DDkShadow = systemColor(21);
inline constexpr Color cl3DLight = systemColor(22);
inline constexpr Color clInfoText = systemColor(23);
inline constexpr Color clInfoBk = systemColor(24);
inline constexpr Color clHotLight = systemColor(26);
inline constexpr Color clGradientActiveCaption = systemColor(27);
inline constexpr Color clGradientInactiveCaption = systemColor(28);
inline constexpr Color clMenuHighlight = systemColor(29);
inline constexpr Color clMenuBar = systemColor(30);

// The colour to paint with. System colours come from the application palette
// where it has a matching role, otherwise from the classic desktop scheme
// (the inactive caption is grey 128, 128, 128). clNone is transparent.
QColor toQColor(Color color);

// The 0x00BBGGRR value of a Qt colour (alpha dropped).
Color fromQColor(const QColor& color);
