// The program's connection to the window system at start-up. Under load the
// X server now and then refuses a connection for a moment, and Qt ends a
// program whose connection fails with an abort. So:
//  - a display that cannot be reached at all is found before Qt starts
//    (a connection of the program's own, tried again for a while) and the
//    start ends with a message;
//  - a connection of Qt's that fails even so starts the program anew, with
//    the same arguments, at most twice.
#pragma once

// True when Qt will connect to an X server (DISPLAY set, no Wayland, the
// platform not chosen otherwise) and that server has not taken a connection
// within timeoutMs; false when it has, or when Qt will not use X.
bool displayUnreachable(int timeoutMs);

// Around the construction of the application object: a fatal message of
// Qt's in between starts the program anew (argv as main() got it).
void startAgainIfQtCannotStart(char** argv);
void qtStarted();
