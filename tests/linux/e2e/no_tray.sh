#!/usr/bin/env bash
# Without any tray host (Xvfb and a private session bus, nothing else): --properties and a second plain
# start open Properties within 3 s, OK in it applies as from the tray, --about opens About; with the
# dialog open a second --properties opens no second one.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24
e2e_picture_folder green green.jpg '"Minute"=dword:0000000a' '"AutoRun"=dword:00000000'
e2e_start_murello
e2e_wait_for "the program on the bus" 15 e2e_bus_has org.murello.Murello
e2e_wait_for "the word that there is no tray" 10 grep -q "no system tray" "$E2E_ROOT/murello.log"

windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
gone() { ! e2e_has_window "$1"; }
close_with() {
    xdotool windowfocus --sync "$(e2e_window_named "$1")" 2>/dev/null || true
    xdotool key "$2"
    e2e_wait_for "$1 to close" 10 gone "$1"
}

# --properties answers at once (status 0) and the window follows; asked again, it stays one.
timeout 10 "$MURELLO" --properties || e2e_fail "--properties: status $?"
e2e_wait_for "Properties after --properties" 3 e2e_has_window Properties
timeout 10 "$MURELLO" --properties || e2e_fail "a second --properties: status $?"
e2e_wait_for "the program to answer while Properties is open" 10 timeout 5 "$MURELLO" --status
[ "$(windows_named Properties)" -eq 1 ] || e2e_fail "a second Properties opened"
close_with Properties Escape

# A second plain start ends at once with 0 and the running one opens Properties; OK applies.
rc=0
timeout 10 "$MURELLO" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "second start: status $rc"
e2e_wait_for "Properties after a second start" 3 e2e_has_window Properties
kill -0 "$MURELLO_PID" || e2e_fail "the running program ended"
close_with Properties Return
e2e_wait_for "the settings written on OK" 10 grep -qE '^"Seconds"=dword:00000000' "$XDG_CONFIG_HOME/Murello/murello.reg"

timeout 10 "$MURELLO" --about || e2e_fail "--about: status $?"
e2e_wait_for "About after --about" 3 e2e_has_window About
close_with About Return
echo "PASS"
