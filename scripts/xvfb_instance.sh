#!/bin/sh
# One program per user, tried with real processes on a real X server with a
# window manager: a second start hands its case file to the running program
# and ends with 0, and the running program opens it; a second program that
# runs beside the first (it cannot reach the first one's socket) never
# offers, moves or overwrites the first one's live recovery copy; after the
# first one dies without removing its copy, the next start offers it.
# Needs Xvfb and xdotool (scripts/deps.sh); openbox when installed.
# Usage: scripts/xvfb_instance.sh [BUILD_DIR]
set -e
BUILD=$(cd "${1:-build}" && pwd)
for f in tarvo tarvo-cli logo.uxp; do
  [ -e "$BUILD/$f" ] || { echo "xvfb_instance: missing $BUILD/$f" >&2; exit 2; }
done
SRC=$(cd "$(dirname "$0")/.." && pwd)
DIR=$(mktemp -d)
PIDS=""
cleanup() {
  for p in $PIDS; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$DIR"
}
trap cleanup EXIT
fail() {
  echo "xvfb_instance: $*" >&2
  for f in "$DIR"/*.log; do [ -s "$f" ] && { echo "--- $f" >&2; tail -n 5 "$f" >&2; }; done
  exit 1
}

cp "$BUILD/tarvo" "$BUILD/logo.uxp" "$DIR/"
"$BUILD/tarvo-cli" compile "$SRC/data/kent/tree.txt" "$SRC/data/kent/1.txt" "$DIR/dat.dat" >/dev/null
mkdir -p "$DIR/cases"
"$BUILD/tarvo-cli" mkcase "$DIR/dat.dat" "$DIR/cases/Первый.trv" 0:0 >/dev/null

. "$SRC/scripts/xvfb_session.sh"
xvfb_start "$DIR" 1280x900 || fail "no X server"
PIDS="$PIDS $XVFB"
xvfb_window_manager "$DIR"
PIDS="$PIDS $WM"
program_folders "$DIR"
STATE="$DIR/state/tarvo"
cd "$DIR"

# find_window PID NAME: the ids of the shown windows of PID whose caption
# matches NAME (an extended regular expression).
find_window() {
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null | grep -Eq "$2" && echo "$w"
  done
  return 0
}
# wait_window PID NAME: the first such window, waited for.
wait_window() {
  for _ in $(seq 1 150); do
    w=$(find_window "$1" "$2" | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# no_window PID NAME: true when PID shows no such window for a second.
no_window() {
  sleep 1
  [ -z "$(find_window "$1" "$2")" ]
}

# 1. The first program, then a second start with a case: it ends with 0 and
#    the first one opens the case.
./tarvo >first.log 2>&1 &
first=$!
PIDS="$PIDS $first"
main=$(wait_window $first "метод — Тарво") || fail "the first program shows no main window"
rc=0
timeout 20 ./tarvo cases/Первый.trv >second.log 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
wait_window $first "Первый.trv — Тарво" >/dev/null || fail "the first program did not open the handed-over case"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] || fail "the main window did not come to the front"

# 2. A mark: the first program keeps a recovery copy of its unsaved case.
# (A click in the middle of the window chooses a rubric; Space marks it.)
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key ctrl+n
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 2)) 120 click 1
sleep 0.3
xdotool key space
for _ in $(seq 1 50); do [ -s "$STATE/recovery.trv" ] && break; sleep 0.1; done
[ -s "$STATE/recovery.trv" ] || fail "no recovery copy after a mark"
[ "$(stat -c %a "$STATE")" = 700 ] || fail "the state folder is not 0700"
[ "$(stat -c %a "$STATE/recovery.trv")" = 600 ] || fail "the recovery copy is not 0600"
[ "$(stat -c %a "$STATE/recovery.name")" = 600 ] || fail "the name file is not 0600"
cp "$STATE/recovery.trv" live.trv

# 3. A program beside it (another socket: it cannot hand over) asks nothing
#    about the live copy and leaves it as it is.
TARVO_INSTANCE="$DIR/other" ./tarvo >beside.log 2>&1 &
beside=$!
PIDS="$PIDS $beside"
wait_window $beside "метод — Тарво" >/dev/null || fail "the program beside shows no main window"
no_window $beside "^Тарво$" || fail "the program beside asked about the first one's live copy"
cmp -s live.trv "$STATE/recovery.trv" || fail "the live copy was changed by the program beside"
[ ! -e "$STATE/recovery.trv.old" ] || fail "the live copy was moved aside"
kill $beside; wait $beside 2>/dev/null || true

# 4. The first program dies; the next start offers its copy, and Yes brings
#    the case back.
kill -9 $first; wait $first 2>/dev/null || true
./tarvo >third.log 2>&1 &
third=$!
PIDS="$PIDS $third"
question=$(wait_window $third "^Тарво$") || fail "the left-over copy was not offered"
xdotool windowactivate --sync "$question" >/dev/null 2>&1 || true
xdotool key Return
wait_window $third "Случай без имени.trv — Тарво" >/dev/null || fail "the case did not come back"
echo "One program per user checked."
