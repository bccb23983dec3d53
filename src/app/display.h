// The X server taking the program's connection. Under load a connection to
// the X server is now and then refused for a moment; Qt ends the program
// with an abort when its connection fails. The start therefore tries a
// connection of its own first, again for a while when it is refused, and a
// display that cannot be reached at all ends the start with a message.
#pragma once

// True when Qt will connect to an X server (DISPLAY set, no Wayland, the
// platform not chosen otherwise) and that server has not taken a connection
// within timeoutMs; false when it has, or when Qt will not use X.
bool displayUnreachable(int timeoutMs);
