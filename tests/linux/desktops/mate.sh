#!/usr/bin/env bash
# MATE 1.26: caja draws the desktop (no window manager needed) on Xvfb and a private bus.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"
desk_need caja

desk_setup
e2e_start_xvfb "${DESK_W}x${DESK_H}x24"
e2e_start_dbus
export XDG_CURRENT_DESKTOP=MATE XDG_SESSION_DESKTOP=mate DESKTOP_SESSION=mate
caja -n --force-desktop >"$E2E_ROOT/caja.log" 2>&1 &
e2e_track $!
caja_desktop() { xdotool search --classname desktop_window; }
e2e_wait_for "caja's desktop window" 20 caja_desktop

desk_shot() { desk_x_shot "$1"; }
desk_set_own() {
    gsettings set org.mate.background picture-options zoom
    gsettings set org.mate.background picture-filename "$1"
}
desk_set_centred() {
    gsettings set org.mate.background picture-options centered
    gsettings set org.mate.background picture-filename "$1"
}
desk_state() { gsettings list-recursively org.mate.background; }
desk_run_all
echo PASS
