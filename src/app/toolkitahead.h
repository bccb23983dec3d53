// What the toolkit would otherwise do on the GUI thread, the first time a
// window needs it, done on a thread of its own as soon as the toolkit has
// started:
//  - the connection to the session bus, which the first widget with a text
//    waits for (the accessibility bridge opens it; without a session bus the
//    attempt alone takes milliseconds);
//  - the image-format plugins, which the toolkit loads all of as the main
//    window's menu bar has its style read its pictures.
// Both are the toolkit's own, made once per process and safe to make from any
// thread; the GUI thread then finds them made (or waits for the one under
// way, as it would have for its own).
#pragma once

#include "app/behind.h"

// Once the application object exists.
void startToolkitAhead(AheadThread& thread);
