#!/bin/sh
# Time from process start to the main window on screen (mapped and first
# painted), loading dat.dat, against a minimal Qt Widgets program with one
# grid in a window of the same size, the two in turn in the same run.
# Needs Xvfb (not installed by ./run or ./test). Usage:
#   bench/process_startup.sh [BUILD_DIR] [RUNS]
#   taskset -c 0,1 bench/process_startup.sh     # on two cores
set -e
BUILD=$(cd "${1:-build}" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${2:-9}
for f in tarvo tarvo-cli logo.uxp minimal_window window_timer; do
  [ -e "$BUILD/$f" ] || { echo "missing $BUILD/$f (build with the GUI and the benchmarks)" >&2; exit 2; }
done
DIR=$(mktemp -d)
cp "$BUILD/tarvo" "$BUILD/logo.uxp" "$DIR/"
"$BUILD/tarvo-cli" compile data/kent/tree.txt data/kent/1.txt "$DIR/dat.dat" >/dev/null
XVFB=""
trap 'kill $XVFB 2>/dev/null; rm -rf "$DIR"' EXIT
. "$SRC/scripts/xvfb_session.sh"
xvfb_start "$DIR" 1280x900 || { echo "process_startup: no X server" >&2; exit 1; }
export XDG_RUNTIME_DIR="$DIR"
# No recovery copy of the user's own is offered (or touched) by these runs.
export XDG_STATE_HOME="$DIR/state"
cd "$DIR"

# One run of each, not counted, then RUNS pairs.
# The programs' own messages go to run.log; a run that shows no window ends
# the benchmark with the timer's reason.
timed() {
  "$BUILD/window_timer" "$@" 2>>run.log || { tail -n 3 run.log >&2; exit 1; }
}
time_program() { timed "Простой усеченный метод" ./tarvo; }
time_minimal() { timed "Минимальное окно" "$BUILD/minimal_window"; }
time_program >/dev/null
time_minimal >/dev/null
i=0
while [ $i -lt "$RUNS" ]; do
  time_program >>program.ms
  time_minimal >>minimal.ms
  i=$((i + 1))
done

# Each line: mapped and drawn, in ms after the start. min/median/max of each.
summary() {
  for col in 1 2; do
    cut -d' ' -f$col "$1" | sort -n | awk -v what="$2" -v col=$col '
      { v[NR] = $1 }
      END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%-15s %-7s min %6.1f  median %6.1f  max %6.1f ms\n", what, col == 1 ? "mapped" : "drawn", v[1], m, v[NR]
        print m > ("median" col)
      }'
  done
}
echo "process start to window on screen, $RUNS runs each, in turn"
echo "cpus: $(taskset -pc $$ 2>/dev/null | sed 's/.*: //')"
summary program.ms "program"
cp median1 program.mapped; cp median2 program.drawn
summary minimal.ms "minimal window"
awk -v a="$(cat program.mapped)" -v b="$(cat median1)" -v c="$(cat program.drawn)" -v d="$(cat median2)" \
  'BEGIN { printf "ratio of medians: mapped %.2f×, drawn %.2f×\n", a / b, c / d }'
