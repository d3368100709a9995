#!/usr/bin/env bash
# A picture per monitor where the shell has no IDesktopWallpaper (Wine): the monitors' pictures composed
# into one bitmap of the virtual screen, named by the desktop key with the span style, and painted. Wine
# shows one monitor, so the probe takes its two halves as two monitors: left red, right blue.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
probe="$(dirname "$W_PROGRAM")/CompositeProbe.exe"
if [ ! -f "$probe" ]; then
    echo "SKIP: CompositeProbe.exe is not built in this tree"
    exit 77
fi
w_start_desktop
"$(w_loader "$probe")" "$probe" "$(w_winpath "$W_ROOT/data")" >"$W_ROOT/probe.out" 2>&1 </dev/null ||
    w_fail "the probe failed: $(tr -d '\r' <"$W_ROOT/probe.out")"
shown=$(tr -d '\r' <"$W_ROOT/probe.out")
case "$shown" in
    *\\spanned-a.bmp) ;;
    *) w_fail "the desktop shows \"$shown\", not the composite" ;;
esac
[ -f "$W_ROOT/data/spanned-a.bmp" ] || w_fail "no composite beside the wallpaper folder"
w_expect_reg "$W_DESKTOP" Wallpaper "REG_SZ $shown"
w_expect_reg "$W_DESKTOP" WallpaperStyle 'REG_SZ 22'
w_expect_reg "$W_DESKTOP" TileWallpaper 'REG_SZ 0'

shot="$W_ROOT/shot.png"
halves() {
    w_shot "$shot" &&
        w_near "$(w_pixel "$shot" 100 300)" "230 20 20" 2 &&
        w_near "$(w_pixel "$shot" 510 300)" "230 20 20" 2 &&
        w_near "$(w_pixel "$shot" 514 300)" "20 20 230" 2 &&
        w_near "$(w_pixel "$shot" 1000 300)" "20 20 230" 2
}
w_wait_for "the two monitors' pictures side by side on the desktop" 60 halves
echo "PASS: the composite is painted over the virtual screen"
