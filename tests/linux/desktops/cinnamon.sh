#!/usr/bin/env bash
# Cinnamon 5.6: the cinnamon shell (its own window manager) on Xvfb, with cinnamon-settings-daemon's
# background plugin, which draws the root window's picture once the session manager says the session
# runs. A stand-in session manager and a stand-in system bus are all the session they need.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"
desk_need cinnamon csd-background cjs xrandr

desk_setup
e2e_start_xvfb "${DESK_W}x${DESK_H}x24"
e2e_start_dbus
desk_start_system_bus
# Xvfb's own mode has no refresh rate, which muffin refuses (and then paints nothing): a 60 Hz one.
xrandr --newmode 1024x768_60 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
xrandr --addmode screen 1024x768_60
xrandr --output screen --mode 1024x768_60
export XDG_CURRENT_DESKTOP=X-Cinnamon XDG_SESSION_DESKTOP=cinnamon DESKTOP_SESSION=cinnamon
here=$(dirname "$0")
# The user's wallpaper is there from before the session: a picture set while cinnamon starts is not shown
# until the next change.
desk_set_own() {
    gsettings set org.cinnamon.desktop.background picture-options zoom
    gsettings set org.cinnamon.desktop.background picture-uri "file://$(printf '%s' "$1" | sed 's/ /%20/g')"
}
desk_make_pictures
desk_set_own "$DESK_OWN"
cjs "$here/cinnamon/session-manager.js" >"$E2E_ROOT/session-manager.log" 2>&1 &
e2e_track $!
session_manager_up() {
    gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
        --method org.gnome.SessionManager.IsSessionRunning | grep -q true
}
e2e_wait_for "the stand-in session manager" 20 session_manager_up
csd-background >"$E2E_ROOT/csd-background.log" 2>&1 &
e2e_track $!
cinnamon >"$E2E_ROOT/cinnamon.log" 2>&1 &
e2e_track $!
# Once registered with the session, csd-background follows the settings; cinnamon shows a new root
# picture only once it has started.
e2e_wait_for "csd-background to join the session" 20 grep -q registered "$E2E_ROOT/session-manager.log"
e2e_wait_for "cinnamon to start" 30 grep -q 'Cinnamon took .* to start' "$E2E_ROOT/cinnamon.log"
desk_shot() { desk_x_shot "$1"; }
desk_state() { gsettings list-recursively org.cinnamon.desktop.background; }
desk_run_all
echo PASS
