#!/usr/bin/env bash
# The image library is opened for a conversion and closed after it: waiting after a picture, the program
# maps neither it nor libjpeg, and --next converts again with the library opened afresh. From a copy of
# the program's folder without the library, or with a file in its place that is no library, the program
# says why on stderr once, keeps running and answers on the bus.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_setup
e2e_start_xvfb 800x600x24
e2e_start_dbus
mkdir -p "$HOME/pics"
gm convert -size 64x48 xc:red "$HOME/pics/a.jpg"
gm convert -size 64x48 xc:blue "$HOME/pics/b.jpg"
e2e_write_profile "\"StartPath\"=\"$HOME/pics\"" '"Minute"=dword:0000003c' '"AutoRun"=dword:00000000'
wallpapers=$XDG_DATA_HOME/Murello/Wallpaper
folder=$(dirname "$(realpath "$MURELLO")")
# The sanitizer builds link the library with the program (closing it unloads nothing there) and load
# the program with the launcher, wherever the launcher lies.
linked=0
readelf -d "$folder/libmurello-program.so" | grep -q 'NEEDED.*libgravlet' && linked=1

shown() { ls "$wallpapers" 2>/dev/null | grep '\.bmp$' || true; }
unmapped() { ! grep -qE '/(libgravlet\.so|libjpeg\.so\.62)' "/proc/$MURELLO_PID/maps"; }
stop() {
    kill -TERM "$MURELLO_PID"
    e2e_wait_for "the end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
}

e2e_start_murello
e2e_wait_for "the first picture" 20 sh -c "ls '$wallpapers' 2>/dev/null | grep -q '\.bmp$'"
first=$(shown)
if [ "$linked" = 0 ]; then
    e2e_wait_for "the image library and libjpeg unmapped after the picture" 10 unmapped
fi
timeout 10 "$MURELLO" --next || e2e_fail "--next: status $?"
e2e_wait_for "the second picture, the library opened again" 20 sh -c "[ -n \"\$(ls '$wallpapers' | grep '\.bmp$' | grep -vx '$first')\" ]"
if [ "$linked" = 0 ]; then
    e2e_wait_for "the image library unmapped after the second picture" 10 unmapped
fi
stop

if [ "$linked" = 1 ]; then
    echo "PASS (the missing and broken library not tried: the library is linked in this build)"
    exit 0
fi
copy=$E2E_ROOT/copy
mkdir -p "$copy"
cp "$folder/murello" "$folder/libmurello-program.so" "$folder/libmurello-gio.so" "$copy/"
for case in missing broken; do
    [ "$case" = broken ] && echo "not a library" >"$copy/libgravlet.so"
    : >"$E2E_ROOT/murello.log"
    MURELLO=$copy/murello e2e_start_murello
    e2e_wait_for "the $case library said on stderr" 20 \
        grep -qF "murello: the image library cannot be loaded: $copy/libgravlet.so" "$E2E_ROOT/murello.log"
    timeout 10 "$copy/murello" --next >/dev/null 2>&1 || true
    timeout 10 "$copy/murello" --status >/dev/null || e2e_fail "$case library: --status: status $?"
    kill -0 "$MURELLO_PID" || e2e_fail "$case library: the program ended"
    said=$(grep -c "the image library cannot be loaded" "$E2E_ROOT/murello.log")
    [ "$said" -eq 1 ] || e2e_fail "$case library: said $said times"
    stop
done
echo "PASS"
