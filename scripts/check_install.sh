#!/bin/sh
# Installs the build into a temporary prefix and checks the tree as a user
# would meet it: the files are there, the desktop entry and the case-file
# type are valid, tarvo-cli reads the shipped repertory and writes a PDF
# report through its module in the program's directory, and the launcher
# starts the program in a fresh data folder, which it leaves without a
# second repertory when the program ends; and the .deb made from the build
# passes lintian --pedantic without an error or a warning.
# Usage: scripts/check_install.sh [BUILD_DIR]
set -e
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check_install: $*" >&2; exit 1; }

for f in bin/tarvo bin/tarvo-cli lib/tarvo/tarvo lib/tarvo/libtarvo-sound.so lib/tarvo/libtarvo-pdf.so \
         lib/tarvo/modules/libtarvo-sound.so lib/tarvo/modules/libtarvo-pdf.so share/doc/tarvo/copyright \
         share/doc/tarvo/changelog.gz lib/tarvo/dat.dat lib/tarvo/logo.uxp lib/tarvo/Tarvo.html \
         lib/tarvo/installed-layout share/applications/tarvo.desktop \
         share/icons/hicolor/scalable/apps/tarvo.svg share/mime/packages/tarvo.xml \
         share/man/man1/tarvo.1.gz share/man/man1/tarvo-cli.1.gz; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/tarvo" ] && [ -x "$prefix/lib/tarvo/tarvo" ] || fail "program not executable"

desktop-file-validate "$prefix/share/applications/tarvo.desktop" || fail "desktop entry rejected"
grep -q '^MimeType=application/x-tarvo-case;' "$prefix/share/applications/tarvo.desktop" || fail "no case-file type"
mkdir -p "$tmp/mime/packages"
cp "$prefix/share/mime/packages/tarvo.xml" "$tmp/mime/packages/"
update-mime-database "$tmp/mime" >/dev/null 2>&1 || fail "case-file type rejected"
grep -q 'application/x-tarvo-case' "$tmp/mime/globs2" || fail "*.trv not registered"
for page in tarvo tarvo-cli; do
  gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "man page $page damaged"
done

"$prefix/bin/tarvo-cli" info "$prefix/lib/tarvo/dat.dat" | grep -q '^chapters: [1-9]' || fail "tarvo-cli cannot read dat.dat"
# The remedies' full names lie beside the shipped repertory.
"$prefix/bin/tarvo-cli" names "$prefix/lib/tarvo/dat.dat" | grep -q '^nux-v	Nux vomica$' || fail "no full names beside dat.dat"
# tarvo-cli links no graphics toolkit; the PDF writer is its module's.
! ldd "$prefix/bin/tarvo-cli" | grep -q libQt || fail "tarvo-cli links Qt"
mkdir -p "$tmp/report"
"$prefix/bin/tarvo-cli" mkcase "$prefix/lib/tarvo/dat.dat" "$tmp/report/case.trv" 0:0 >/dev/null
(cd "$tmp" && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tarvo-cli" report "$prefix/lib/tarvo/dat.dat" \
   report/case.trv report/case.pdf 2>"$tmp/report/err") || { cat "$tmp/report/err" >&2; fail "tarvo-cli wrote no PDF"; }
[ "$(head -c 5 "$tmp/report/case.pdf")" = "%PDF-" ] || fail "tarvo-cli's PDF is not a PDF"
"$prefix/bin/tarvo" --version | grep -q '^tarvo ' || fail "launcher --version"

# The launcher in a fresh home: it makes the data folder and the program
# comes up with its main window, opens a case named relative to where it was
# started, and exits through its exit command.
home="$tmp/home"
mkdir -p "$home" "$tmp/cases"
"$prefix/bin/tarvo-cli" mkcase "$prefix/lib/tarvo/dat.dat" "$tmp/cases/Пробный.trv" 0:0 >/dev/null
log="$tmp/tarvo.log"
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  mkdir -m 700 "$tmp/run"
  (cd "$tmp/cases" && HOME="$home" XDG_DATA_HOME= XDG_STATE_HOME= XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=xcb \
     timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
       "$1" Пробный.trv >"$2" 2>&1 &
       pid=$!
       for i in $(seq 1 100); do
         win=$(xdotool search --name "Пробный.trv" 2>/dev/null | head -n 1)
         [ -n "$win" ] && break
         sleep 0.2
       done
       [ -n "$win" ] || { kill $pid; echo "no main window with the case" >>"$2"; exit 1; }
       xdotool windowfocus --sync "$win" >/dev/null 2>&1 || true
       xdotool key alt+x
       for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
       if kill -0 $pid 2>/dev/null; then kill $pid; echo "program did not end" >>"$2"; exit 1; fi
       wait $pid' sh "$prefix/bin/tarvo" "$log") || { cat "$log" >&2; fail "the program did not come up"; }
else
  # No X server for the test: the program must stay up offscreen.
  (cd "$tmp/cases" && HOME="$home" XDG_DATA_HOME= XDG_RUNTIME_DIR="$tmp" QT_QPA_PLATFORM=offscreen \
     timeout 10 "$prefix/bin/tarvo" Пробный.trv >"$log" 2>&1) && rc=0 || rc=$?
  [ "$rc" -eq 124 ] || { cat "$log" >&2; fail "the program ended at once ($rc)"; }
fi
[ -d "$home/.local/share/tarvo" ] || fail "the launcher made no data folder"
[ ! -e "$home/.local/share/tarvo/dat.dat" ] || fail "a second dat.dat was written into the data folder"

# The package: no error and no warning of lintian's.
cmake --build "$build" --target package >/dev/null
deb=$(ls -t "$build"/tarvo_*.deb | head -n 1)
lintian --pedantic --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 || { cat "$tmp/lintian" >&2; fail "lintian finds fault with $deb"; }
echo "Install tree checked."
