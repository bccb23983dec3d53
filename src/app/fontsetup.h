// The system's font configuration read on a thread of its own while the
// toolkit starts, so that the first text the splash window measures does
// not wait for it.
//
// Only the configuration library's own start is done here, and that library
// guards its start against a second one: the toolkit, finding it done, goes
// on from there. Nothing of the toolkit is touched on the thread.
#pragma once

#include <thread>

class FontSetup {
 public:
  FontSetup() = default;
  ~FontSetup() { wait(); }
  FontSetup(const FontSetup&) = delete;
  FontSetup& operator=(const FontSetup&) = delete;

  // Starts reading the configuration; nothing when the toolkit was built
  // without the configuration library or no thread is to be had.
  void start();
  // Until the configuration is read (at once when it was, or never started).
  void wait();

 private:
  std::thread worker_;
};
