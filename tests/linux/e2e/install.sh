#!/usr/bin/env bash
# `cmake --install` gives a program that runs from its prefix (its image library found beside it), a
# menu entry that passes the desktop-entry checks, and the icons of the menu.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

build=$(dirname "$MURELLO")
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
[ -f "$build/CMakeCache.txt" ] || e2e_fail "no build tree above $MURELLO"

e2e_setup
prefix="$E2E_ROOT/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_ROOT/install.log" 2>&1 || { cat "$E2E_ROOT/install.log" >&2; e2e_fail "install"; }
for f in bin/murello share/applications/murello.desktop share/icons/hicolor/16x16/apps/murello.png \
    share/icons/hicolor/32x32/apps/murello.png; do
    [ -e "$prefix/$f" ] || e2e_fail "not installed: $f"
done
out=$(desktop-file-validate "$prefix/share/applications/murello.desktop" 2>&1) || e2e_fail "menu entry: $out"
[ -z "$out" ] || e2e_fail "menu entry: $out"
[ "$(gm identify -format '%wx%h' "$prefix/share/icons/hicolor/32x32/apps/murello.png")" = 32x32 ] || e2e_fail "32 px icon size"
[ "$(gm identify -format '%wx%h' "$prefix/share/icons/hicolor/16x16/apps/murello.png")" = 16x16 ] || e2e_fail "16 px icon size"

# The installed program converts a picture (the image library loads from the prefix) and ends on SIGTERM.
mkdir -p "$HOME/Pictures"
gm convert -size 40x30 xc:'#345678' "$HOME/Pictures/one.jpg"
e2e_write_profile "\"StartPath\"=\"$HOME/Pictures\"" '"AutoRun"=dword:00000000'
MURELLO="$prefix/bin/murello"
LD_LIBRARY_PATH='' e2e_start_murello
e2e_wait_for "the installed program's first bitmap" 15 test -e "$XDG_DATA_HOME/Murello/Wallpaper/ONE.bmp"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
rc=0
wait "$MURELLO_PID" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"
echo "PASS"
