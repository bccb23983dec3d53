# Sourced by the scripts that run the program on a real X server. Each
# function leaves its process ids in a variable the caller's cleanup ends.

# xvfb_start DIR GEOMETRY: an X server on a display number nobody uses (the
# server tells it in DIR/display), exported as DISPLAY; its id in XVFB.
# -noreset: an X server resets itself when its last client goes and closes a
# connection still being set up then; between two starts of the program no
# client may be left (a desktop keeps its window manager and panels
# connected). Returns 1 when the server does not come up within 10 s.
xvfb_start() {
  Xvfb -noreset -nolisten tcp -displayfd 3 -screen 0 "$2x24" 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  XVFB=$!
  _tries=0
  while [ ! -s "$1/display" ]; do
    _tries=$((_tries + 1))
    [ $_tries -lt 200 ] || return 1
    sleep 0.05
  done
  DISPLAY=:$(head -n 1 "$1/display")
  export DISPLAY
}

# xvfb_window_manager DIR: openbox on that display when it is installed (its
# id in WM, empty without one), given a second to take the screen.
xvfb_window_manager() {
  WM=""
  command -v openbox >/dev/null 2>&1 || return 0
  openbox >"$1/openbox.log" 2>&1 &
  WM=$!
  sleep 1
}

# program_folders DIR: the program's own home, state, settings and runtime
# folders in DIR, and no session bus: without one libdbus would start one for
# the X display (autolaunch), and under load Qt's accessibility then waited
# for it at times for minutes; a desktop session has its bus.
program_folders() {
  mkdir -p "$1/home" "$1/state" "$1/config" "$1/runtime"
  chmod 700 "$1/runtime"
  HOME="$1/home" XDG_STATE_HOME="$1/state" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime"
  QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$1/no-session-bus"
  export HOME XDG_STATE_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
  unset TARVO_INSTANCE
}

# shown_window PID PATTERN: waits up to 30 s for a shown window whose caption
# matches PATTERN and prints its id; returns 1 when PID ends first or when no
# such window shows.
shown_window() {
  for _ in $(seq 1 150); do
    _win=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1)
    [ -n "$_win" ] && { echo "$_win"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
