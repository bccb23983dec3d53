// The threads that read ahead at start-up (the repertory, the font
// configuration) work while the GUI thread waits for the window system; when
// both could run, the GUI thread and the window system go first, so that
// the read ahead does not put the first windows off. Under a busy system
// such a thread still gets its share, only a smaller one.
#pragma once

#include <sys/resource.h>

// Lowers the calling thread's priority (on Linux the nice value belongs to
// the thread); nothing when the system refuses.
inline void runBehindGuiThread() {
  constexpr int kNice = 5;
  (void)setpriority(PRIO_PROCESS, 0, kNice);
}
