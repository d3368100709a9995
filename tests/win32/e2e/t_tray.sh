#!/usr/bin/env bash
# The real tray: the program's icon appears on the virtual desktop's taskbar; a real double click on
# it opens Properties; a right click opens menu 149 at the icon, from which "About" opens the About
# box; a click elsewhere closes the menu; the tip names the picture on show, cut at 63 characters;
# "Exit" from the menu asks the question and the icon goes away.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop
mkdir -p "$W_ROOT/empty"
# Nothing to show: the wallpaper never changes, so the taskbar is not painted over meanwhile.
w_settings "StartPath=REG_SZ:$(w_winpath "$W_ROOT/empty")" Minute=REG_DWORD:10
w_taskbar "$W_ROOT/before.rgb"
w_run_program
w_find_tray_icon "$W_ROOT/before.rgb"
echo "tray icon at $TRAY_X,$TRAY_Y"

w_double_click "Properties dialog" "$TRAY_X" "$TRAY_Y" w_driver dialog Properties 0
w_driver click Properties 2
w_driver dialog-gone Properties 30 || w_fail "Cancel did not close the dialog"

# From the pointer elsewhere, with no tip on screen (a tip shown since would lie over the menu).
right_click_menu() {
    xdotool mousemove 500 300
    w_driver cursor-at 500 300 30 || w_fail "the pointer did not reach 500,300"
    w_wait_for "no tip on screen" 60 w_no_tip
    w_click "$TRAY_X" "$TRAY_Y" 3
    w_wait_for "the tray menu" 30 w_menu_open
}
right_click_menu
w_click_menu_item -2 # About, the last item but one
w_driver dialog About 60 || w_fail "\"About\" from the tray menu opened no About dialog"
w_driver click About 2
w_driver dialog-gone About 30 || w_fail "the About dialog did not close"

right_click_menu
w_click 500 300 1
w_wait_for "the menu to close on a click elsewhere" 30 w_menu_closed

# The tip: "Murello - no pictures in" the empty folder, then "Wallpaper - " and the name, cut at 63
# characters on a character boundary (the name is longer than the 51 that fit, and not ASCII).
# The tip window shows once the pointer has come onto the icon and rested there a while.
tip_shown() { w_driver windows | grep -qF "vis=1 tooltips_class32 \"$1\""; }
tip_is() {
    xdotool mousemove 500 300
    w_driver cursor-at 500 300 5 || return 1
    xdotool mousemove "$TRAY_X" "$TRAY_Y"
    w_driver cursor-at "$TRAY_X" "$TRAY_Y" 5 || return 1
    xdotool mousemove $((TRAY_X + 1)) "$TRAY_Y"
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        tip_shown "$1" && return 0
        sleep 0.3
    done
    return 1
}
cut63() { LC_ALL=C.UTF-8 bash -c 't=$1; printf %s "${t:0:63}"' _ "$1"; }
tip=$(cut63 "Murello - no pictures in $(w_winpath "$W_ROOT/empty")")
w_wait_for "the tip \"$tip\"" 60 tip_is "$tip"
name="Überlänge_ÄÖÜ_äöü_ß_0123456789_abcdefghijklmnopqrstuvwxyz_Ende.gif"
w_quad "$W_ROOT/long/$name"
w_tray "$W_WM_LBUTTONDBLCLK"
w_driver dialog Properties 60 || w_fail "no Properties dialog"
w_driver set-text Properties 2012 "$(w_winpath "$W_ROOT/long")"
w_driver click Properties 1
w_driver dialog-gone Properties 30 || w_fail "OK did not close the dialog"
w_driver watch-wallpaper 60 "ÜBERLäNGE_ÄÖÜ_äöü_ß_0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZ_ENDE.bmp" >/dev/null ||
    w_fail "the long-named picture was not shown"
tip=$(cut63 "Wallpaper - $name")
w_wait_for "the tip \"$tip\"" 60 tip_is "$tip"

right_click_menu
w_click_menu_item -1 # Exit, the last item
w_answer_exit 7
w_wait_for "the program to end" 60 w_exited "$PROGRAM_PID"
icon_gone() { w_taskbar "$W_ROOT/now.rgb" && cmp -s "$W_ROOT/before.rgb" "$W_ROOT/now.rgb"; }
w_wait_for "the tray icon to go away" 60 icon_gone
echo PASS
