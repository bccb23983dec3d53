#include "app/preload.h"

#include <sys/resource.h>

#include "model/repertory.h"

RepertoryPreload::~RepertoryPreload() {
  if (worker_.joinable()) worker_.join();
}

void RepertoryPreload::start(const std::string& path) {
  path_ = path;
  worker_ = std::thread([this] { run(); });
}

void RepertoryPreload::run() {
  // Below the GUI thread (on Linux the nice value belongs to the thread), so
  // that the read fills the GUI thread's waits for the window system rather
  // than putting the first windows off; nothing when the system refuses.
  constexpr int kNice = 5;
  (void)setpriority(PRIO_PROCESS, 0, kNice);
  try {
    auto repertory = std::make_unique<Repertory>();
    repertory->progressBar = &progress_;
    try {
      repertory->loadDatabase(path_);
    } catch (...) {
      result_.failure = std::current_exception();
    }
    repertory->progressBar = nullptr;
    // A failed load may leave part of a model behind; the GUI thread starts
    // again from an empty root, as a load of its own would.
    if (!result_.failure) result_.repertory = std::move(repertory);
  } catch (...) {
    result_.failure = std::current_exception();  // no memory for the root
  }
  std::function<void()> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    done = std::move(onDone_);
  }
  if (done) done();
}

void RepertoryPreload::whenDone(std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_) {
      onDone_ = std::move(done);
      return;
    }
  }
  done();
}

RepertoryPreload::Result RepertoryPreload::take() {
  if (worker_.joinable()) worker_.join();
  taken_ = true;
  return std::move(result_);
}
