// fontconfig's own start (FcInit: reading the system's font configuration
// and its caches) done on a thread of its own while Qt connects to the
// window system, so that the first text the splash window measures does not
// wait for it. Measured: without it the start to the main window on screen
// takes about a tenth longer and the start-up target is no longer met.
//
// Only fontconfig is touched on the thread, and fontconfig guards its start
// against a second one: Qt, finding it done, goes on from there.
#pragma once

#include <thread>

class FontSetup {
 public:
  FontSetup() = default;
  ~FontSetup() { wait(); }
  FontSetup(const FontSetup&) = delete;
  FontSetup& operator=(const FontSetup&) = delete;

  // Starts the read; nothing when Qt was built without fontconfig or no
  // thread is to be had (Qt then reads the configuration itself).
  void start();
  // Waits for the read; called before the first window is made.
  void wait() {
    if (worker_.joinable()) worker_.join();
  }

 private:
  std::thread worker_;
};
