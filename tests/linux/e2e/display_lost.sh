#!/usr/bin/env bash
# The X server goes away under the running program (with and without a dialog open, and while the
# program itself is ending): it ends within seconds instead of hanging on a worker that is still
# waiting, says why, gives status 1 as the toolkit does, and keeps the backup for the next run. (Under
# the sanitizers an end through the toolkit's exit() would be reported: CI fails on any report.)
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_setup
mkdir -p "$HOME/pics"
gm convert -size 64x48 xc:navy "$HOME/pics/navy.gif"
gm convert -size 64x48 xc:teal "$HOME/pics/teal.gif"
# A long interval: once the first picture is on the root window, the worker waits for its next tick.
e2e_write_profile "\"StartPath\"=\"$HOME/pics\"" '"Minute"=dword:0000000a'
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
wallpapers="$XDG_DATA_HOME/Murello/Wallpaper"
root_has_picture() { xprop -root _XROOTPMAP_ID | grep -q 'pixmap id'; }

run_and_lose_display() {
    local with=$1 xvfb rc=0
    e2e_start_xvfb 800x600x24
    xvfb=${E2E_PIDS[${#E2E_PIDS[@]} - 1]}
    e2e_start_trayer
    e2e_start_murello
    e2e_wait_for "the icon ($with)" 15 e2e_icon_docked
    e2e_wait_for "a picture on the root window ($with)" 15 root_has_picture
    if [ "$with" = "Properties open" ]; then
        e2e_click "$(e2e_trayer_icon)" 1 2
        e2e_wait_for "Properties" 10 e2e_has_window Properties
    fi
    if [ "$with" = "ending" ]; then
        kill "$MURELLO_PID" "$xvfb"  # a session that ends: which of them notices first varies
    else
        kill "$xvfb"
    fi
    e2e_wait_for "the end after the display went away ($with)" 10 e2e_exited "$MURELLO_PID"
    wait "$MURELLO_PID" || rc=$?
    [ "$rc" -lt 128 ] || e2e_fail "killed by signal $((rc - 128)) after the display went away ($with)"
    if [ "$with" != "ending" ]; then
        [ "$rc" -eq 1 ] || e2e_fail "status $rc after the display went away ($with)"
        grep -q '^murello: the display went away' "$E2E_ROOT/murello.log" ||
            e2e_fail "nothing said when the display went away ($with)"
    fi
    grep -qE '^"NeedStore"=dword:00000000' "$profile" || e2e_fail "the backup was dropped ($with)"
    grep -qE '^"StartPath"=' "$profile" || e2e_fail "the settings were lost ($with)"
    unset DISPLAY
}

run_and_lose_display "tray only"
run_and_lose_display "Properties open"
run_and_lose_display "ending"
echo "PASS"
