#!/usr/bin/env bash
# A StatusNotifierItem host that starts after the program (a panel that comes up late at logon, with
# Murello started from autostart): the icon still goes to that host, and its tip names the picture.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24
e2e_picture_folder green "Late Field.jpg" '"Minute"=dword:0000000a'
e2e_start_murello
e2e_wait_for "the word that no tray is there yet" 10 grep -q "no system tray" "$E2E_ROOT/murello.log"
# While there is none, the program waits for the bus to say a host came instead of asking it again.
timeout 3 dbus-monitor --session "type='method_call'" >"$E2E_ROOT/calls.log" 2>&1 || true
grep -q "member=NameLost" "$E2E_ROOT/calls.log" || e2e_fail "dbus-monitor did not watch the bus"
if grep -E "member=(NameHasOwner|Get)( |$)" "$E2E_ROOT/calls.log"; then
    e2e_fail "the program asked the bus for a tray host while waiting for one"
fi
e2e_start_sni_host

e2e_find_sni_item "our item registered with the late watcher"
tip_names_picture() { e2e_sni_property ToolTip | grep -qF "Wallpaper - Late Field.jpg"; }
e2e_wait_for "the ToolTip to name the picture" 20 tip_names_picture
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
echo "PASS"
