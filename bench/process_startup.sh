#!/bin/sh
# Time from process start to the main window on screen, loading dat.dat.
# Needs Xvfb and xdotool (not installed by ./run or ./test). Usage:
#   bench/process_startup.sh [BUILD_DIR]
set -e
BUILD=${1:-build}
DIR=$(mktemp -d)
cp "$BUILD/tarvo" "$BUILD/logo.uxp" "$DIR/"
"$BUILD/tarvo-cli" compile data/kent/tree.txt data/kent/1.txt "$DIR/dat.dat" >/dev/null
Xvfb :93 -screen 0 1280x900x24 >/dev/null 2>&1 &
XVFB=$!
sleep 1
cd "$DIR"
TITLE="Простой усеченный метод"
for i in 1 2 3 4 5; do
  s=$(date +%s%N)
  DISPLAY=:93 ./tarvo >/dev/null 2>&1 &
  P=$!
  until DISPLAY=:93 xdotool search --onlyvisible --name "$TITLE" >/dev/null 2>&1; do :; done
  e=$(date +%s%N)
  echo "start-up to main window: $(( (e - s) / 1000000 )) ms"
  kill $P; wait $P 2>/dev/null || true
done
kill $XVFB
rm -rf "$DIR"
