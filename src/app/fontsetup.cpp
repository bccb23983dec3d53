#include "app/fontsetup.h"

#include <dlfcn.h>

#include <system_error>

#include "app/behind.h"

void FontSetup::start() {
  // The library comes with the toolkit's own dependencies, so it is looked
  // up among the loaded ones rather than linked a second time.
  using Init = int (*)();
  auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (!init) return;
  try {
    worker_ = std::thread([init] {
      runBehindGuiThread();
      init();
    });
  } catch (const std::system_error&) {
    // No thread: the toolkit reads the configuration itself, as before.
  }
}

void FontSetup::wait() {
  if (worker_.joinable()) worker_.join();
}
