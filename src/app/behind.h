// The threads that read ahead at start-up (the repertory, the font
// configuration) work while the GUI thread waits for the window system; when
// both could run, the GUI thread and the window system go first, so that
// the read ahead does not put the first windows off. Under a busy system
// such a thread still gets its share, only a smaller one.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include <sys/resource.h>

// Lowers the calling thread's priority (on Linux the nice value belongs to
// the thread); nothing when the system refuses.
inline void runBehindGuiThread() {
  constexpr int kNice = 5;
  (void)setpriority(PRIO_PROCESS, 0, kNice);
}

// Work done ahead on a thread of its own, waited for when the GUI thread
// needs it done, at the latest when this goes. When no thread is to be had
// the work is left undone: it is work the toolkit would do itself anyway.
class AheadThread {
 public:
  AheadThread() = default;
  ~AheadThread() { wait(); }
  AheadThread(const AheadThread&) = delete;
  AheadThread& operator=(const AheadThread&) = delete;

  template <class Work>
  void start(Work work) {
    try {
      worker_ = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
  }
  void wait() {
    if (worker_.joinable()) worker_.join();
  }

 private:
  std::thread worker_;
};
