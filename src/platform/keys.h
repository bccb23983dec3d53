// Key codes, shift states and mouse buttons as the windows see them. The key
// codes are the virtual-key numbers of the classic keyboard layout: letters and
// digits are their upper-case ASCII codes.
#pragma once

#include <QtCore/qnamespace.h>

class QKeyEvent;

enum : int {
  kKeyNone = 0,
  kKeyBack = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyShift = 16,
  kKeyControl = 17,
  kKeyMenu = 18,  // Alt
  kKeyPause = 19,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPrior = 33,  // Page Up
  kKeyNext = 34,   // Page Down
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyInsert = 45,
  kKeyDelete = 46,
  kKey0 = 48,  // '0' … '9' are 48 … 57
  kKeyA = 65,  // 'A' … 'Z' are 65 … 90
  kKeyF1 = 112,  // F1 … F12 are 112 … 123
  kKeyF12 = 123,
};

// Shift state of a key or mouse event: a set of these flags.
using ShiftState = unsigned;
enum : ShiftState {
  kShift = 1,
  kAlt = 2,
  kCtrl = 4,
  kLeftButton = 8,
  kRightButton = 16,
  kMiddleButton = 32,
  kDouble = 64,
};

enum class MouseButton { Left, Right, Middle };

// The key code of a Qt key, 0 for a key without one.
int keyFromQt(int qtKey);

// The Qt key of a key code, 0 for an unknown code (for synthesised key events).
int qtKeyFromKey(int key);

// Shift flags of keyboard modifiers and pressed mouse buttons.
ShiftState shiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

// The mouse button of a Qt button; the left button for anything unusual.
MouseButton buttonFromQt(Qt::MouseButton button);

// The cp1251 character a key event types, 0 when it types none. Enter gives
// 13 (10 with Ctrl), Esc 27, Backspace 8, Tab 9; a character outside the code
// page gives '?'.
char charFromKeyEvent(const QKeyEvent& event);
