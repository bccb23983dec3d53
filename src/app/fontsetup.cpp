#include "app/fontsetup.h"

#include <dlfcn.h>

void startFontSetup(AheadThread& thread) {
  // The library comes with the toolkit's own dependencies, so it is looked
  // up among the loaded ones rather than linked a second time.
  using Init = int (*)();
  auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (!init) return;
  thread.start([init] {
    runBehindGuiThread();
    init();
  });
}
