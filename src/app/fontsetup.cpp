#include "app/fontsetup.h"

#include <system_error>

#include <dlfcn.h>
#include <sys/resource.h>

void FontSetup::start() {
  // fontconfig comes with Qt's own dependencies, so it is looked up among the
  // loaded libraries rather than linked a second time.
  using Init = int (*)();
  auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (!init) return;
  try {
    worker_ = std::thread([init] {
      // Below the GUI thread (on Linux the nice value belongs to the thread),
      // which goes first when both could run.
      constexpr int kNice = 5;
      (void)setpriority(PRIO_PROCESS, 0, kNice);
      init();
    });
  } catch (const std::system_error&) {
  }
}
