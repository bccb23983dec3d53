// The repertory read from dat.dat on a thread of its own once Qt has started,
// while the first windows are built. The thread runs below the GUI thread: it
// fills the GUI thread's waits for the window system rather than delaying
// the windows.
//
// Only the loading thread touches the repertory until take() has joined it;
// from then on it belongs to the GUI thread alone. The loading thread reports
// its progress through two counters, which the splash window's bar reads on a
// timer, and never touches a widget.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "model/progress.h"

class Repertory;

class RepertoryPreload {
 public:
  RepertoryPreload() = default;
  // Waits for the load when it still runs (the repertory is then dropped).
  ~RepertoryPreload();
  RepertoryPreload(const RepertoryPreload&) = delete;
  RepertoryPreload& operator=(const RepertoryPreload&) = delete;

  // Starts loading the database at `path` (cp1251 native path).
  void start(const std::string& path);
  bool started() const { return worker_.joinable() || taken_; }
  const std::string& path() const { return path_; }

  // Calls `done` once the load has ended: at once on this thread when it has,
  // else on the loading thread (it must only post to the GUI thread).
  void whenDone(std::function<void()> done);

  // The load's progress so far; maximum 0 before the load knows its size.
  int maximum() const { return progress_.maximum.load(std::memory_order_relaxed); }
  int position() const { return progress_.position.load(std::memory_order_relaxed); }

  // Joins the loading thread and hands over its result: the repertory, or
  // the error that ended the load (the repertory is then null).
  struct Result {
    std::unique_ptr<Repertory> repertory;
    std::exception_ptr failure;
  };
  Result take();

 private:
  struct Counters : ProgressBar {
    std::atomic<int> maximum{0};
    std::atomic<int> position{0};
    void setMaximum(int value) override { maximum.store(value, std::memory_order_relaxed); }
    void setPosition(int value) override { position.store(value, std::memory_order_relaxed); }
  };

  void run();

  std::string path_;
  Counters progress_;
  std::thread worker_;
  bool taken_ = false;
  Result result_;  // written by the loading thread before it ends

  std::mutex mutex_;  // guards done_ and onDone_
  bool done_ = false;
  std::function<void()> onDone_;
};
