#!/usr/bin/env bash
# XFCE 4.18: xfdesktop with xfwm4 (it needs a window manager) on Xvfb and a private bus.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"
desk_need xfdesktop xfwm4 xfconf-query

desk_setup
e2e_start_xvfb "${DESK_W}x${DESK_H}x24"
e2e_start_dbus
export XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_DESKTOP=xfce DESKTOP_SESSION=xfce
# No icons: with them xfdesktop starts a file manager.
xfconf-query -c xfce4-desktop -p /desktop-icons/style -n -t int -s 0
xfwm4 --compositor=off >"$E2E_ROOT/xfwm4.log" 2>&1 &
e2e_track $!
xfdesktop >"$E2E_ROOT/xfdesktop.log" 2>&1 &
e2e_track $!
xfce_ready() { xfconf-query -c xfce4-desktop -l | grep -q '/workspace0/last-image$'; }
e2e_wait_for "xfdesktop to list its backdrops" 20 xfce_ready

desk_shot() { desk_x_shot "$1"; }
# desk_set_picture STYLE PATH, as the settings dialog does: every workspace of every monitor xfdesktop
# lists (style 5 zoomed, 1 centred).
desk_set_picture() {
    local p
    for p in $(xfconf-query -c xfce4-desktop -l | grep '/last-image$'); do
        xfconf-query -c xfce4-desktop -p "${p%/last-image}/image-style" -s "$1"
        xfconf-query -c xfce4-desktop -p "$p" -s "$2"
    done
}
desk_set_own() { desk_set_picture 5 "$1"; }
desk_set_centred() { desk_set_picture 1 "$1"; }
desk_state() { xfconf-query -c xfce4-desktop -l -v; }
# A fifth workspace added after xfdesktop started, and shown: the fitted picture must be painted there.
desk_before_fit() {
    xfconf-query -c xfwm4 -p /general/workspace_count -s 5
    xfce_fifth() { xfconf-query -c xfce4-desktop -l | grep -q '/workspace4/last-image$'; }
    e2e_wait_for "xfdesktop to list the fifth workspace" 20 xfce_fifth
    xdotool set_desktop 4
}
desk_run_all
echo PASS
