// The program's connection to the window system at start-up: Qt ends a
// program whose connection to the X server fails with an abort, so the
// start tries one connection of its own first and, when the display cannot
// be reached, ends with a message instead.
#pragma once

// True when Qt will connect to an X server (no Wayland, the platform not
// chosen otherwise) and there is none to connect to: DISPLAY is not set, or
// its server does not take a connection. False when it does, or when Qt
// will not use X.
bool displayUnreachable();
