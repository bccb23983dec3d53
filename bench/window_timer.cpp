// Time from starting a program to its window on screen: mapped, and its
// first picture drawn into it. The window is the first top-level window
// mapped whose caption begins with CAPTION (the toolkit may append the
// program's name). Sleeps on the X server's events between them, so it takes
// no processor time from the program it measures. Usage:
//   window_timer CAPTION PROGRAM [ARG ...]
// Prints "MAPPED_MS DRAWN_MS" on one line, then ends the program.
//
// The first picture is seen through the X DAMAGE extension: a damage object
// is made for each top-level window the moment it is created, and the first
// change to the contents of the window with the caption, once it is mapped,
// is the first paint. The extension's few requests are sent by hand, so only
// libxcb itself is needed.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr double kTimeoutMs = 30000;

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// DamageQueryVersion: a client must ask before it makes damage objects.
bool queryDamageVersion(xcb_connection_t* c) {
  struct {
    uint8_t major, minor;
    uint16_t length;
    uint32_t clientMajor, clientMinor;
  } request = {0, 0, 0, 1, 1};
  iovec parts[3];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  xcb_protocol_request_t info = {1, &damageExtension, 0, 0};
  const unsigned seq = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &info);
  xcb_generic_error_t* error = nullptr;
  void* reply = xcb_wait_for_reply(c, seq, &error);
  std::free(error);
  const bool ok = reply != nullptr;
  std::free(reply);
  return ok;
}

// DamageCreate at the NonEmpty level: one event when the window's contents
// first change.
void createDamage(xcb_connection_t* c, xcb_window_t window) {
  struct {
    uint8_t major, minor;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
  } request = {0, 0, 0, xcb_generate_id(c), window, 3, {0, 0, 0}};
  iovec parts[3];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  xcb_protocol_request_t info = {1, &damageExtension, 1, 1};
  xcb_send_request(c, 0, parts + 2, &info);
  xcb_flush(c);
}

std::string windowName(xcb_connection_t* c, xcb_window_t window) {
  const char* name = "_NET_WM_NAME";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  std::string out;
  for (xcb_atom_t property : {atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
    if (property == XCB_ATOM_NONE) continue;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply) {
      out.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
      std::free(reply);
    }
    if (!out.empty()) break;
  }
  std::free(atom);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_timer CAPTION PROGRAM [ARG ...]\n");
    return 2;
  }
  const std::string caption = argv[1];
  // A server that has only just started may refuse the first connection
  // on a busy machine: a few more tries before giving up.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  for (int attempt = 0; xcb_connection_has_error(c) && attempt < 20; ++attempt) {
    xcb_disconnect(c);
    usleep(100 * 1000);
    c = xcb_connect(nullptr, nullptr);
  }
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "window_timer: no X display\n");
    return 2;
  }
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &damageExtension);
  if (!damage || !damage->present || !queryDamageVersion(c)) {
    std::fprintf(stderr, "window_timer: the X server has no DAMAGE extension\n");
    return 2;
  }
  const uint8_t damageNotify = damage->first_event;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  const double start = nowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  std::set<xcb_window_t> drawn;
  xcb_window_t target = XCB_WINDOW_NONE;
  double mapped = -1, shown = -1;
  while (shown < 0) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (!event) {
      if (xcb_connection_has_error(c) || nowMs() - start > kTimeoutMs) break;
      int status;
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "window_timer: %s ended before its window was shown\n", argv[2]);
        return 1;
      }
      pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    const double t = nowMs();
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
      if (e->parent == root) createDamage(c, e->window);
    } else if (type == XCB_MAP_NOTIFY && target == XCB_WINDOW_NONE) {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (windowName(c, e->window).rfind(caption, 0) == 0) {
        target = e->window;
        mapped = t;
        if (drawn.count(target)) shown = t;
      }
    } else if (type == damageNotify) {
      uint32_t drawable;
      std::memcpy(&drawable, reinterpret_cast<const char*>(event) + 4, sizeof drawable);
      if (drawable == target) shown = t;
      drawn.insert(drawable);
    }
    std::free(event);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  xcb_disconnect(c);
  if (shown < 0) {
    std::fprintf(stderr, "window_timer: no window \"%s\" was shown\n", caption.c_str());
    return 1;
  }
  std::printf("%.1f %.1f\n", mapped - start, shown - start);
  return 0;
}
