/*
 * Rules out other platforms from the environment first, then makes a trial X connection and drops
 * it.
 */
#include "app/display.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

bool displayUnreachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Only the prefix counts, so "xcb:option" still goes on to the trial.
  if (platform && platform[0] && std::strncmp(platform, "xcb", 3) != 0) return false;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(platform && platform[0]) && wayland && wayland[0]) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  // xcb_connect returns an object even on failure, so both outcomes must free it.
  xcb_disconnect(connection);
  return failed;
}
