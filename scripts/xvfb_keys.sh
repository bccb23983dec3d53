#!/bin/sh
# The keyboard as a user meets it, on a real X server with a window manager
# (the offscreen platform of the GUI tests activates no window): the program
# runs on a small repertory, Ctrl+Alt+K opens the cross workspace, a word and
# Space after a pause mark a symptom, which must land in the main-symptom arm
# (bit 2 of the case line, not 4 of the concomitant arm); a phrase with a
# blank typed into the rubric grid must mark nothing.
#
# Usage: scripts/xvfb_keys.sh [BUILD_DIR]   (default: build). Exit 0 when all
# holds, 1 on a fault, 2 when the tools are missing.
set -u
BUILD=${1:-build}
cd "$(dirname "$0")/.."
for tool in Xvfb openbox xdotool od; do
  command -v "$tool" >/dev/null 2>&1 || { echo "xvfb_keys: $tool is missing" >&2; exit 2; }
done
[ -x "$BUILD/tarvo" ] && [ -x "$BUILD/tarvo-cli" ] || { echo "xvfb_keys: no program in $BUILD" >&2; exit 2; }

RUN=$(mktemp -d /tmp/tarvo-keys.XXXXXX)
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
  echo "xvfb_keys: FAIL: $*" >&2
  [ -f "$RUN/program.log" ] && sed 's/^/  program: /' "$RUN/program.log" >&2
  exit 1
}

# A small repertory: one chapter whose rubrics begin alike.
. scripts/xvfb_session.sh
program_folders "$RUN"
printf 'MIND\n' >"$RUN/tree.txt"
printf 'MIND\nABRUPT: Nat-m, Tarent\nBAD news, ailments from: Gels, Calc\nBAD temper: Nux-v\nBATHING agg.: Sulph\n' \
  >"$RUN/1.txt"
"$BUILD/tarvo-cli" compile "$RUN/tree.txt" "$RUN/1.txt" "$RUN/dat.dat" >/dev/null || fail "the repertory does not compile"
cp "$BUILD/tarvo" "$RUN/"
for f in logo.uxp Tarvo.html libtarvo-sound.so libtarvo-pdf.so; do [ -f "$BUILD/$f" ] && cp "$BUILD/$f" "$RUN/"; done
# The case the program opens: a file of no lines, so that Ctrl+S writes it
# without a dialog.
printf '\000\000\000\000' >"$RUN/case.trv"

xvfb_start "$RUN" 1280x1024 || fail "Xvfb did not start"
xvfb_window_manager "$RUN"

(cd "$RUN" && exec ./tarvo "$RUN/case.trv" >"$RUN/program.log" 2>&1) &
APP=$!
main=$(shown_window "$APP" 'case\.trv') || fail "the main window did not show the case"
sleep 2  # the workspace follows behind the main window

# The mark bits of the case file's lines, one a line (records of 17 bytes
# after the count; the mark is the record's last four bytes).
marks() {
  count=$(od -An -tu4 -N4 "$RUN/case.trv" | tr -d ' ')
  i=0
  while [ "$i" -lt "$count" ]; do
    od -An -tu4 -j $((4 + 17 * i + 13)) -N4 "$RUN/case.trv" | tr -d ' '
    i=$((i + 1))
  done
}
# Ctrl+S, and the file written again (or a few seconds when it stays alike).
save() {
  before=$(cksum <"$RUN/case.trv")
  xdotool key --clearmodifiers ctrl+s
  for _ in $(seq 1 30); do
    [ "$(cksum <"$RUN/case.trv")" != "$before" ] && break
    sleep 0.1
  done
  sleep 0.3
}

xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+alt+k
sleep 1.5
xdotool type --delay 60 abrupt
sleep 2  # a pause: the Space that follows is a key, not part of a phrase
xdotool key space
sleep 0.5
save
got=$(marks)
[ "$got" = "2" ] || fail "a word and Space in the cross marked lines with bits '$(echo $got)', not one line of bit 2 (the main-symptom arm)"

# A phrase with a blank goes to the search and marks nothing.
xdotool key Escape
sleep 0.5
xdotool type --delay 40 "bad news"
sleep 1
save
got=$(marks)
[ "$got" = "2" ] || fail "typing 'bad news' into the arm's rubric grid marked: bits '$(echo $got)'"

# The end: the case is saved, so the program ends without a question.
xdotool key --clearmodifiers alt+x
for _ in $(seq 1 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP" 2>/dev/null && fail "the program did not end on Alt+X with a saved case"
APP=""
echo "xvfb_keys: the cross takes the keyboard on the main-symptom arm; a typed phrase marks nothing"
