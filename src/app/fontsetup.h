// The system's font configuration read on a thread of its own while the
// toolkit starts, so that the first text the splash window measures does
// not wait for it.
//
// Only the configuration library's own start is done here, and that library
// guards its start against a second one: the toolkit, finding it done, goes
// on from there. Nothing of the toolkit is touched on the thread.
#pragma once

#include "app/behind.h"

// Starts reading the configuration on `thread`; nothing when the toolkit
// was built without the configuration library.
void startFontSetup(AheadThread& thread);
