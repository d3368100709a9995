#!/usr/bin/env bash
# KDE Plasma 5.27: plasmashell with kwin_x11 on Xvfb and a private bus. kglobalaccel5 and
# kactivitymanagerd detach and outlive the bus: the harness ends them by PID.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"
desk_need plasmashell kwin_x11

desk_setup
e2e_start_xvfb "${DESK_W}x${DESK_H}x24"
e2e_start_dbus
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma KDE_FULL_SESSION=true \
    KDE_SESSION_VERSION=5
kwin_x11 >"$E2E_ROOT/kwin.log" 2>&1 &
e2e_track $!
plasmashell >"$E2E_ROOT/plasmashell.log" 2>&1 &
e2e_track $!
plasma_script() {
    gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
        --method org.kde.PlasmaShell.evaluateScript "$1"
}
plasma_desktops() { plasma_script 'print(desktops().length)' | grep -qv "'0'"; }
e2e_wait_for "plasmashell's desktops" 60 plasma_desktops

desk_shot() { desk_x_shot "$1"; }
# Its tiles are laid out from one in the middle of the screen.
DESK_TILE_CENTRED=1
# As the desktop's settings do: the image plugin with the picture scaled and cropped (fill mode 2).
desk_set_own() {
    local uri
    uri="file://$(printf '%s' "$1" | sed 's/ /%20/g')"
    local script="desktops().forEach(function (d) { d.wallpaperPlugin = 'org.kde.image';"
    script+=" d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
    script+=" d.writeConfig('FillMode', 2); d.writeConfig('Image', '$uri'); });"
    plasma_script "$script" >/dev/null
}
desk_state() {
    local script="var s = ''; desktops().forEach(function (d) {"
    script+=" d.currentConfigGroup = ['Wallpaper', d.wallpaperPlugin, 'General'];"
    script+=" s += d.wallpaperPlugin + ' ' + d.readConfig('Image') + ' fill ' + d.readConfig('FillMode') + '; '; });"
    plasma_script "$script print(s);"
}
desk_run_all
echo PASS
