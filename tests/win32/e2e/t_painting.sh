#!/usr/bin/env bash
# What the virtual desktop shows, from screenshots: the 160x120 pattern centred (layout 0), tiled from
# the top left (layout 1, chosen in Properties and applied), fitted to the whole 1024x768 desktop
# (layout 2) and to the work area (layout 3), each with the desktop values that go with it. Then a square
# picture with coloured edges (red top, green bottom, blue left, yellow right): Fill (4) loses its top and
# bottom, Stretch (5) keeps all four edges, and Span (6) on the one monitor is Fill.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop
w_quad "$W_ROOT/one/quad.bmp"
w_settings "StartPath=REG_SZ:$(w_winpath "$W_ROOT/one")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 \
    Seconds=REG_DWORD:1 Layout=REG_DWORD:0
w_run_program
shot="$W_ROOT/shot.png"

centred() {
    w_shot "$shot" &&
        w_quad_at "$shot" $(((1024 - 160) / 2)) $(((768 - 120) / 2)) 80 60 &&
        w_near "$(w_pixel "$shot" 100 100)" "37 111 149" 2
}
w_wait_for "the pattern centred on the desktop" 60 centred
w_expect_reg "$W_DESKTOP" TileWallpaper 'REG_SZ 0'
w_expect_reg "$W_DESKTOP" WallpaperStyle 'REG_DWORD 1'

# Layout by the dialog: the radio button, then Apply.
choose_layout() {
    w_tray "$W_WM_LBUTTONDBLCLK"
    w_driver dialog Properties 60 || w_fail "no Properties dialog on the double click"
    w_driver click Properties "$1"
    w_wait_for "Apply enabled by the layout button" 30 w_is enabled Properties 3003 1
    w_driver click Properties 3003
    w_wait_for "Apply to finish" 30 w_is enabled Properties 3003 0
    w_driver click Properties 2
    w_driver dialog-gone Properties 30 || w_fail "Cancel did not close the dialog"
}

choose_layout 2007 # "Tile"
w_driver reg-wait "$W_SETTINGS" Layout 'REG_DWORD 1' 30 || w_fail "Apply did not save layout 1"
w_driver reg-wait "$W_DESKTOP" TileWallpaper 'REG_SZ 1' 30 || w_fail "layout 1 does not tile"
tiled() {
    w_shot "$shot" && w_quad_at "$shot" 0 0 80 60 && w_quad_at "$shot" 160 120 80 60 &&
        w_quad_at "$shot" $((160 * 5)) $((120 * 4)) 80 60
}
w_wait_for "the pattern tiled from the top left" 60 tiled

choose_layout 2009 # "Fit on desktop"
w_driver reg-wait "$W_DESKTOP" TileWallpaper 'REG_SZ 0' 30 || w_fail "layout 2 tiles"
fitted_file() {
    local bmp="$W_WALLPAPER_DIR/QUAD.bmp"
    [ -f "$bmp" ] && [ "$(w_bmp_size "$bmp")" = "1024 768" ]
}
w_wait_for "a 1024x768 bitmap of the 160x120 picture" 60 fitted_file
fitted() { w_shot "$shot" && w_quad_at "$shot" 0 0 512 384; }
w_wait_for "the pattern fitted to the desktop" 60 fitted
w_expect_reg "$W_DESKTOP" WallpaperStyle 'REG_DWORD 1'

# Layout 3 on 1024x768 with the work area 0,0,1024,748: the box is 1014x721 and the 160x120 picture
# becomes 961x720 (the height ratio held in single precision), centred clear of the taskbar.
choose_layout 2010 # "Centred in work area"
w_driver reg-wait "$W_SETTINGS" Layout 'REG_DWORD 3' 30 || w_fail "Apply did not save layout 3"
workarea_file() {
    local bmp="$W_WALLPAPER_DIR/QUAD.bmp"
    [ -f "$bmp" ] && [ "$(w_bmp_size "$bmp")" = "961 720" ]
}
w_wait_for "a 961x720 bitmap for the work area" 60 workarea_file
in_workarea() {
    w_shot "$shot" && w_quad_at "$shot" 31 24 480 360 && w_near "$(w_pixel "$shot" 10 10)" "37 111 149" 2 &&
        w_near "$(w_pixel "$shot" 1014 740)" "37 111 149" 2
}
w_wait_for "the pattern centred in the work area" 60 in_workarea
w_expect_reg "$W_DESKTOP" TileWallpaper 'REG_SZ 0'

gm convert -size 400x400 xc:white -fill red -draw 'rectangle 0,0 399,39' -fill '#00ff00' \
    -draw 'rectangle 0,360 399,399' -fill blue -draw 'rectangle 0,40 39,359' -fill yellow \
    -draw 'rectangle 360,40 399,359' "BMP3:$W_ROOT/square.bmp"
mv "$W_ROOT/square.bmp" "$W_ROOT/one/quad.bmp"  # in one step: the walk reads it every second
# Whether every "x y:r g b" is near its colour in one screenshot.
spots() {
    local spot at
    w_shot "$shot" || return 1
    for spot in "$@"; do
        at=${spot%%:*}
        # shellcheck disable=SC2086
        w_near "$(w_pixel "$shot" $at)" "${spot#*:}" 8 || return 1
    done
}
screen_file() { [ "$(w_bmp_size "$W_WALLPAPER_DIR/QUAD.bmp" 2>/dev/null)" = "1024 768" ]; }
for layout in "2024 4:top and bottom gone:512 20:255 255 255:512 735:255 255 255" \
    "2025 5:every edge kept:512 20:255 0 0:512 735:0 255 0" "2026 6:as Fill:512 20:255 255 255:512 735:255 255 255"; do
    IFS=: read -r button what top top_colour bottom bottom_colour <<<"$layout"
    choose_layout "${button% *}"
    w_driver reg-wait "$W_SETTINGS" Layout "REG_DWORD ${button#* }" 30 || w_fail "Apply did not save $button"
    w_wait_for "a bitmap of the screen's size" 60 screen_file
    w_wait_for "layout ${button#* }: $what" 60 spots "$top:$top_colour" "$bottom:$bottom_colour" "20 384:0 0 255" \
        "1003 384:255 255 0"
    w_expect_reg "$W_DESKTOP" TileWallpaper 'REG_SZ 0'
    w_expect_reg "$W_DESKTOP" WallpaperStyle 'REG_DWORD 1'
done
echo PASS
