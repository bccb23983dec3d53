/*
 * Translates Qt keys, modifiers and buttons into the program's own codes, and key events into
 * cp1251 characters. The two key lookups map digits, letters and function keys by offset and share
 * one table for the rest, read in opposite directions. Character translation bypasses that table
 * and works from the event's key, modifiers and text.
 */
#include "platform/keys.h"

#include <QKeyEvent>
#include <QString>

#include "text/cp1251.h"

namespace {

struct KeyPair {
  int qt;
  int key;
};

// Order matters where two Qt keys share a code, because the reverse lookup returns the first
// match: kKeyTab gives Key_Tab, not Key_Backtab, and kKeyReturn gives Key_Return, not Key_Enter.
constexpr KeyPair kKeyTable[] = {
    {Qt::Key_Backspace, kKeyBack}, {Qt::Key_Tab, kKeyTab},         {Qt::Key_Backtab, kKeyTab},
    {Qt::Key_Return, kKeyReturn},  {Qt::Key_Enter, kKeyReturn},    {Qt::Key_Shift, kKeyShift},
    {Qt::Key_Control, kKeyControl}, {Qt::Key_Alt, kKeyMenu},       {Qt::Key_Pause, kKeyPause},
    {Qt::Key_Escape, kKeyEscape},  {Qt::Key_Space, kKeySpace},     {Qt::Key_PageUp, kKeyPrior},
    {Qt::Key_PageDown, kKeyNext},  {Qt::Key_End, kKeyEnd},         {Qt::Key_Home, kKeyHome},
    {Qt::Key_Left, kKeyLeft},      {Qt::Key_Up, kKeyUp},           {Qt::Key_Right, kKeyRight},
    {Qt::Key_Down, kKeyDown},      {Qt::Key_Insert, kKeyInsert},   {Qt::Key_Delete, kKeyDelete},
};

}  // namespace

int keyFromQt(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kKey0 + (qtKey - Qt::Key_0);
  // Both sides number the letters consecutively, so the offset carries over: Qt::Key_C is 2 past
  // Key_A and gives 65 + 2 = 67.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return kKeyA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return kKeyF1 + (qtKey - Qt::Key_F1);
  for (const KeyPair& p : kKeyTable)
    if (p.qt == qtKey) return p.key;
  return kKeyNone;
}

int qtKeyFromKey(int key) {
  if (key >= kKey0 && key <= kKey0 + 9) return Qt::Key_0 + (key - kKey0);
  if (key >= kKeyA && key <= kKeyA + 25) return Qt::Key_A + (key - kKeyA);
  if (key >= kKeyF1 && key <= kKeyF12) return Qt::Key_F1 + (key - kKeyF1);
  for (const KeyPair& p : kKeyTable)
    if (p.key == key) return p.qt;
  return 0;
}

ShiftState shiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  ShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= kShift;
  if (modifiers & Qt::AltModifier) s |= kAlt;
  if (modifiers & Qt::ControlModifier) s |= kCtrl;
  if (buttons & Qt::LeftButton) s |= kLeftButton;
  if (buttons & Qt::RightButton) s |= kRightButton;
  if (buttons & Qt::MiddleButton) s |= kMiddleButton;
  return s;
}

MouseButton buttonFromQt(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Left;
  }
}

char charFromKeyEvent(const QKeyEvent& event) {
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  // Alt with a key is a menu or system key and types nothing (Ctrl+Alt is
  // how some systems report AltGr, which does type).
  if ((event.modifiers() & Qt::AltModifier) && !ctrl) return 0;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ctrl ? '\n' : '\r';
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return '\t';
    default: break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  char32_t code = text.at(0).unicode();
  // Two UTF-16 units that form one character are joined first; such a character lies outside the
  // code page and ends as '?'.
  if (text.at(0).isHighSurrogate() && text.size() > 1) code = QChar::surrogateToUcs4(text.at(0), text.at(1));
  // DEL has to be stopped here, since fromUnicode maps codes below 0x80 to themselves and would
  // return it as a typed character.
  if (code == 0 || code == 0x7F) return 0;
  const int byte = cp1251::fromUnicode(code);
  return byte < 0 ? '?' : static_cast<char>(byte);
}
