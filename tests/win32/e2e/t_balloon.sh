#!/usr/bin/env bash
# A folder of PNG files with "All picture types" off: the tray icon's balloon names the folder and the
# count and offers the option; its click turns the option on (once: a second one turns nothing off) and
# a picture is shown.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop
folder="$W_ROOT/png pictures"
mkdir -p "$folder"
for c in red blue; do gm convert -size 64x48 "xc:$c" "$folder/$c.png"; done
w_settings "StartPath=REG_SZ:$(w_winpath "$folder")" Minute=REG_DWORD:10
w_taskbar "$W_ROOT/before.rgb"
w_run_program
w_find_tray_icon "$W_ROOT/before.rgb"

balloon_up() { w_driver windows | grep -F 'vis=1 tooltips_class32' | grep -qF "No pictures in $(w_winpath "$folder")"; }
w_wait_for "the balloon" 60 balloon_up
w_driver windows | grep -F 'tooltips_class32' >"$W_ROOT/balloon.txt"
grep -qF 'it holds 2 PNG, JPEG or WebP files' "$W_ROOT/balloon.txt" || w_fail "balloon: $(cat "$W_ROOT/balloon.txt")"
w_expect_reg "$W_OPTIONS" AllPictureTypes ""

# Wine's tray draws the balloon but sends nothing when it is clicked; Windows sends the icon's callback
# NIN_BALLOONUSERCLICK, which is posted here in its place.
w_tray 0x0405
w_driver reg-wait "$W_OPTIONS" AllPictureTypes 'REG_DWORD 1' 60 ||
    w_fail "NIN_BALLOONUSERCLICK did not turn \"All picture types\" on"
shows_png() { w_reg "$W_DESKTOP" Wallpaper | grep -qiE '\\(RED|BLUE)\.bmp$'; }
w_wait_for "a PNG shown once the option is on" 60 shows_png
# A second click turns nothing off.
w_tray 0x0405
w_tray "$W_WM_RBUTTONUP"
w_wait_for "the tray menu" 30 w_menu_open
w_expect_reg "$W_OPTIONS" AllPictureTypes "REG_DWORD 1"
