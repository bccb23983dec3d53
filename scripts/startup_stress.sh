#!/bin/sh
# Starts and ends the program many times in a row under Xvfb while other
# work keeps the processors busy, in the release build and in builds with
# AddressSanitizer and ThreadSanitizer, and counts how each run ended: every
# run must come up with its main window and end with 0 through the exit
# command; an abort (SIGABRT), another signal, a sanitizer's report or a run
# that shows no window fails the script.
#
# Usage: scripts/startup_stress.sh [--runs N] [--load N] [--only BUILD_DIR]
#   --runs N   starts per build (default 300)
#   --load N   busy processes beside the runs (default: the number of cores)
#   --only D   only the program of build directory D (not built here)
# Without --only the script builds build/ (as ./test does), build-asan/ and
# build-tsan/ for the program alone.
set -e
cd "$(dirname "$0")/.."
SRC=$(pwd)
RUNS=300
LOAD=$(nproc)
ONLY=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --load) LOAD=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--load N] [--only BUILD_DIR]" >&2; exit 2 ;;
  esac
done
JOBS=$(nproc)

if [ -n "$ONLY" ]; then
  BUILDS=$ONLY
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$JOBS" --target tarvo tarvo-cli >/dev/null
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DTARVO_SANITIZE=ON -DTARVO_GUI=ON -DTARVO_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$JOBS" --target tarvo >/dev/null
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_TSAN=ON -DTARVO_GUI=ON \
    -DTARVO_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$JOBS" --target tarvo >/dev/null
  BUILDS="build build-asan build-tsan"
fi

DIR=$(mktemp -d)
PIDS=""
cleanup() {
  for p in $PIDS; do kill "$p" 2>/dev/null || true; done
  rm -rf "$DIR"
}
trap cleanup EXIT INT TERM
"$SRC/build/tarvo-cli" compile data/kent/tree.txt data/kent/1.txt "$DIR/dat.dat" >/dev/null 2>&1 ||
  "$(ls -d $BUILDS | head -n 1)/tarvo-cli" compile data/kent/tree.txt data/kent/1.txt "$DIR/dat.dat" >/dev/null

# No window manager: the starts follow each other with no client left
# between them, which is what the server's -noreset is for (without it about
# one start in 30 found its connection closed).
. "$SRC/scripts/xvfb_session.sh"
xvfb_start "$DIR" 1280x900 || { echo "startup_stress: no X server" >&2; exit 1; }
PIDS="$PIDS $XVFB"
program_folders "$DIR"
# A sanitizer's report ends the run with its own exit code.
export ASAN_OPTIONS=detect_leaks=0:exitcode=97 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS="exitcode=98 suppressions=$SRC/scripts/tsan.supp"

# The other work: busy processes at the same priority as the runs.
n=0
while [ $n -lt "$LOAD" ]; do
  sh -c 'while :; do :; done' &
  PIDS="$PIDS $!"
  n=$((n + 1))
done

failed=0
for build in $BUILDS; do
  prog="$DIR/$(basename "$build")"
  mkdir -p "$prog"
  cp "$build/tarvo" "$build/logo.uxp" "$prog/"
  cp "$DIR/dat.dat" "$prog/"
  # A display that cannot be reached: a message and 1, no abort.
  for display in unix:65535 ""; do
    rc=0
    (cd "$prog" && DISPLAY=$display exec ./tarvo) >"$prog/nodisplay.log" 2>&1 || rc=$?
    if [ $rc -ne 1 ] || ! grep -q "^tarvo: .*DISPLAY\|^tarvo: cannot connect to the X server" "$prog/nodisplay.log"; then
      echo "startup_stress: $build with DISPLAY=\"$display\" ended with $rc" >&2
      cat "$prog/nodisplay.log" >&2
      failed=1
    fi
  done
  ok=0 aborts=0 signals=0 reports=0 nowindow=0 other=0
  run=0
  while [ $run -lt "$RUNS" ]; do
    run=$((run + 1))
    log="$prog/run-$run.log"
    (cd "$prog" && exec ./tarvo) >"$log" 2>&1 &
    pid=$!
    win=""
    for _ in $(seq 1 1800); do
      win=$(xdotool search --onlyvisible --name "усеченный метод" 2>/dev/null | head -n 1)
      [ -n "$win" ] && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    if [ -n "$win" ]; then
      # The exit command (the window given the keyboard first, since no
      # window manager does), again while the window stays.
      for _ in $(seq 1 100); do
        if xdotool search --onlyvisible --name "усеченный метод" >/dev/null 2>&1; then
          xdotool windowfocus --sync "$win" >/dev/null 2>&1 || true
          xdotool key alt+x >/dev/null 2>&1 || true
        fi
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
      done
      kill -0 $pid 2>/dev/null && kill -KILL $pid
    else
      # Where a start that shows no window waits, for the report.
      if kill -0 $pid 2>/dev/null && command -v gdb >/dev/null; then
        gdb -p $pid -batch -ex "thread apply all bt 12" >>"$log" 2>&1 || true
      fi
      kill -KILL $pid 2>/dev/null || true
    fi
    rc=0
    wait $pid || rc=$?
    if [ -z "$win" ] && [ $rc -eq 137 ]; then
      nowindow=$((nowindow + 1))
    elif [ $rc -eq 0 ]; then
      ok=$((ok + 1)); rm -f "$log"; continue
    elif [ $rc -eq 134 ]; then
      aborts=$((aborts + 1))
    elif [ $rc -eq 97 ] || [ $rc -eq 98 ]; then
      reports=$((reports + 1))
    elif [ $rc -gt 128 ]; then
      signals=$((signals + 1))
    else
      other=$((other + 1))
    fi
    echo "startup_stress: $build run $run ended with $rc" >&2
    tail -n 60 "$log" >&2
  done
  echo "$build: $RUNS starts under a load of $LOAD: $ok ended well, $aborts aborts, $signals other signals," \
    "$reports sanitizer reports, $nowindow without a window, $other other exits"
  [ $ok -eq "$RUNS" ] || failed=1
done
exit $failed
