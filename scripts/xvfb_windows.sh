#!/bin/sh
# Every window the program opens lies inside a 1024 × 768 screen, on a real
# X server with a window manager: the main window at its first start (about
# 80 % of the screen, centred) and the cross workspace behind it (as large,
# its caption above it), then the cross workspace, the search, the analysis,
# the help, the remedy window and the About box as their keys open them.
# After an exit the next start puts the main window back where it was moved
# to, and a settings file whose window places lie off the screen, or fill it
# to the last pixel without room for the frame, brings them inside it. A
# window's frame is the window manager's border and caption as it reports
# them (_NET_FRAME_EXTENTS), not a guess.
#
# Usage: scripts/xvfb_windows.sh [BUILD_DIR]   (default: build). Exit 0 when
# all holds, 1 on a fault, 2 when the tools are missing.
set -u
BUILD=${1:-build}
cd "$(dirname "$0")/.."
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "xvfb_windows: $tool is missing" >&2; exit 2; }
done
[ -x "$BUILD/tarvo" ] && [ -x "$BUILD/tarvo-cli" ] || { echo "xvfb_windows: no program in $BUILD" >&2; exit 2; }

WIDTH=1024
HEIGHT=768
RUN=$(mktemp -d /tmp/tarvo-windows.XXXXXX)
XVFB=""
WM=""
APP=""
cleanup() {
  for pid in $APP $WM $XVFB; do kill "$pid" 2>/dev/null; done
  for pid in $APP $WM $XVFB; do wait "$pid" 2>/dev/null; done
  rm -rf "$RUN"
}
trap cleanup EXIT
fail() {
  echo "xvfb_windows: FAIL: $*" >&2
  [ -f "$RUN/program.log" ] && sed 's/^/  program: /' "$RUN/program.log" >&2
  exit 1
}

# The bundled repertory, so that the windows meet texts of full length.
. scripts/xvfb_session.sh
program_folders "$RUN"
"$BUILD/tarvo-cli" compile data/kent/tree.txt data/kent/1.txt "$RUN/dat.dat" >/dev/null ||
  fail "the repertory does not compile"
cp "$BUILD/tarvo" "$RUN/"
for f in logo.uxp Tarvo.html libtarvo-sound.so libtarvo-pdf.so; do [ -f "$BUILD/$f" ] && cp "$BUILD/$f" "$RUN/"; done

xvfb_start "$RUN" ${WIDTH}x${HEIGHT} || fail "Xvfb did not start"
xvfb_window_manager "$RUN"

start() {
  (cd "$RUN" && exec ./tarvo >"$RUN/program.log" 2>&1) &
  APP=$!
  main=$(shown_window "$APP" 'усеченный метод') || fail "the main window did not show"
  sleep 2  # the workspace follows behind the main window
}

stop() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+x
  for _ in $(seq 1 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$APP" 2>/dev/null && fail "the program did not end on Alt+X"
  APP=""
}

# "left top width height" of a window's frame (the window manager's border
# and caption included). A window without the window manager's frame
# extents is a fault: its frame would not be known.
frame() {
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(echo "$info" | sed -n 's/.*Width: *//p')
  h=$(echo "$info" | sed -n 's/.*Height: *//p')
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$ext" ] || { echo "no frame extents" >&2; return 1; }
  IFS=, read -r l r t b <<EOF
$ext
EOF
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Every shown window of the program lies inside the screen.
check_all() {
  what=$1
  for win in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null); do
    f=$(frame "$win" 2>/dev/null) || continue
    set -- $f
    # Windows of a few pixels (the toolkit's own helpers) are no windows to a user.
    [ "$3" -lt 40 ] || [ "$4" -lt 40 ] && continue
    name=$(xdotool getwindowname "$win" 2>/dev/null)
    if [ "$1" -lt 0 ] || [ "$2" -lt 0 ] || [ $(($1 + $3)) -gt $WIDTH ] || [ $(($2 + $4)) -gt $HEIGHT ]; then
      fail "after $what the window '$name' lies at $1,$2 size $3x$4, not inside ${WIDTH}x${HEIGHT}"
    fi
  done
}

# The first start: the main window takes about 80 % of the screen, centred.
start
set -- $(frame "$main")
[ "$3" -ge $((WIDTH * 77 / 100)) ] && [ "$3" -le $((WIDTH * 83 / 100)) ] &&
  [ "$4" -ge $((HEIGHT * 77 / 100)) ] && [ "$4" -le $((HEIGHT * 83 / 100)) ] ||
  fail "the main window's first size is $3x$4 on a ${WIDTH}x${HEIGHT} screen"
centre=$(($1 + $3 / 2 - WIDTH / 2))
[ "${centre#-}" -le 20 ] || fail "the main window is not centred (left $1, width $3)"
main_top=$2
# The cross workspace behind it: as large a share of the screen, its caption
# and tool bar above the main window.
cross=$(xdotool search --onlyvisible --name 'Кресту' 2>/dev/null | head -n 1)
[ -n "$cross" ] || fail "the cross workspace did not show at the start"
set -- $(frame "$cross") || fail "the cross workspace has no frame"
[ "$3" -ge $((WIDTH * 77 / 100)) ] && [ "$4" -ge $((HEIGHT * 77 / 100)) ] ||
  fail "the cross workspace's first size is $3x$4 on a ${WIDTH}x${HEIGHT} screen"
[ $(($2 + 50)) -le "$main_top" ] || fail "the cross workspace's caption and tool bar (top $2) are under the main window (top $main_top)"
check_all "the start"

# Each window as its key opens it, from the main window.
for keys in "ctrl+alt+k:the cross workspace" "ctrl+f:the search window" "ctrl+alt+a:the analysis window" \
  "F1:the help" "alt+p:the remedy window" "ctrl+shift+F1:the About box"; do
  key=${keys%%:*}
  what=${keys#*:}
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers "$key"
  sleep 1.5
  check_all "$what ($key)"
  if [ "$key" = "ctrl+shift+F1" ]; then
    xdotool key --clearmodifiers Return
    sleep 0.5
  fi
done

# The main window moved and made smaller comes back there at the next start.
xdotool windowsize --sync "$main" 700 500 >/dev/null 2>&1
xdotool windowmove --sync "$main" 60 80 >/dev/null 2>&1
sleep 0.5
before=$(frame "$main")
stop
start
after=$(frame "$main")
[ "$before" = "$after" ] || fail "the main window was at '$before' and came back at '$after'"

# Places saved on a screen that is gone come back onto this one.
stop
conf="$RUN/tarvo.conf"
[ -f "$conf" ] || fail "no settings file beside the program"
sed -i 's/^main=.*/main=3000 2000 800 600/; s/^search=.*/search=-4000 50 500 400/' "$conf"
start
check_all "a start with places off the screen"
set -- $(frame "$main")
[ "$3" -ge 700 ] || fail "the main window off the screen came back at $3x$4, not its own size"
stop

# Places as large as the screen itself, with no room for the frame: the
# frames come inside it, to the last row.
sed -i "s/^main=.*/main=0 0 $WIDTH $HEIGHT/; s/^search=.*/search=0 0 $WIDTH $HEIGHT/; s/^cross=.*/cross=0 0 $WIDTH $HEIGHT/" "$conf"
start
check_all "a start with places as large as the screen"
for keys in "ctrl+f:the search window" "ctrl+alt+k:the cross workspace"; do
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers "${keys%%:*}"
  sleep 1.5
  check_all "${keys#*:} at a place as large as the screen"
done
stop
echo "xvfb_windows: every window lies inside ${WIDTH}x${HEIGHT}; places come back, and onto the screen"
