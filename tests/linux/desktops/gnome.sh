#!/usr/bin/env bash
# GNOME Shell 43: headless Wayland on a virtual monitor, with Xwayland for X programs (murello among
# them, as in a user's session), a private session bus and a stand-in system bus. The dark style is on:
# GNOME then shows picture-uri-dark only.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"
desk_need gnome-shell Xwayland gjs
here=$(dirname "$0")

desk_setup
e2e_start_dbus
desk_start_system_bus
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome XDG_SESSION_TYPE=wayland
# It starts in the overview, which hides the desktop: a small extension leaves it.
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
cp -r "$here/gnome/plain-desktop@murello.test" "$XDG_DATA_HOME/gnome-shell/extensions/"
gsettings set org.gnome.shell enabled-extensions "['plain-desktop@murello.test']"
gsettings set org.gnome.desktop.interface color-scheme prefer-dark
# Two monitors side by side: each shows the picture placed within itself.
DESK_MONITORS="0 0 $DESK_W $DESK_H
$DESK_W 0 $DESK_W $DESK_H"
gnome-shell --headless --wayland --virtual-monitor "${DESK_W}x${DESK_H}" --virtual-monitor "${DESK_W}x${DESK_H}" >"$E2E_ROOT/gnome-shell.log" 2>&1 &
e2e_track $!
export WAYLAND_DISPLAY=wayland-0

# The display and authority file of the Xwayland that gnome-shell started for us, as it gives them to
# the programs it starts.
xwayland_args() {
    local pid
    for pid in $(pgrep -x Xwayland); do
        if tr '\0' '\n' 2>/dev/null </proc/"$pid"/environ | grep -qxF "HOME=$HOME"; then
            tr '\0' '\n' </proc/"$pid"/cmdline >"$E2E_ROOT/xwayland-args" && return 0
        fi
    done
    return 1
}
e2e_wait_for "gnome-shell's Xwayland" 30 xwayland_args
DISPLAY=$(grep -m1 -E '^:[0-9]+$' "$E2E_ROOT/xwayland-args")
XAUTHORITY=$(grep -A1 -x -- -auth "$E2E_ROOT/xwayland-args" | tail -n1)
export DISPLAY XAUTHORITY
# The program's windows on Xwayland, where xdotool answers its question at Exit; with Qt's Wayland
# platform installed it would otherwise open them as Wayland windows, out of xdotool's reach.
export QT_QPA_PLATFORM=xcb
e2e_wait_for "the X server" 10 xdpyinfo

desk_shot() { gjs "$here/gnome/screenshot.js" "$1"; }
e2e_wait_for "gnome-shell's screenshots" 30 desk_shot "$E2E_ROOT/first.png"
# desk_set_picture OPTIONS PATH: the picture as the settings panel sets it, light and dark alike.
desk_set_picture() {
    local uri
    uri="file://$(printf '%s' "$2" | sed 's/ /%20/g')"
    gsettings set org.gnome.desktop.background picture-options "$1"
    gsettings set org.gnome.desktop.background picture-uri "$uri"
    gsettings set org.gnome.desktop.background picture-uri-dark "$uri"
}
desk_set_own() { desk_set_picture zoom "$1"; }
desk_set_centred() { desk_set_picture centered "$1"; }
# Under its software renderer here, gnome-shell draws a tile of any size stretched to one repeat per
# monitor width (as it does when gsettings itself sets "wallpaper"): the check is that the placement is
# the tiled one and both halves of the tile are on screen, side by side.
gnome_tiled() {
    [ "$(gsettings get org.gnome.desktop.background picture-options)" = "'wallpaper'" ] || return 1
    desk_shot "$DESK_SHOTS/last.png" || return 1
    local row
    row=$(gm convert -depth 8 -crop "$((2 * DESK_W))x1+0+$((DESK_H / 2))" "$DESK_SHOTS/last.png" txt:- |
        awk -F'[,: ()#]+' '{ printf "%s", ($5 > 180 && $3 < 60 && $4 < 60) ? "B" : ($4 > 150 && $3 < 60 && $5 < 60) ? "G" : "." }')
    local left=${row:0:DESK_W} right=${row:DESK_W}
    [[ $left == *G*B* || $left == *B*G* ]] && [[ $right == *G*B* || $right == *B*G* ]]
}
desk_expect_tiled() {
    e2e_wait_for "the tile on screen" "$DESK_PAINT_WAIT" gnome_tiled
    echo "  tiled (both halves of the tile, side by side): on screen"
}
desk_state() { gsettings list-recursively org.gnome.desktop.background; }
desk_run_all
echo PASS
