#!/usr/bin/env bash
# A tray that starts after the program (a panel started later at logon): the program says once that
# there is none, keeps rotating, and its icon docks as soon as the tray is there.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24
e2e_picture_folder olive olive.jpg
e2e_start_murello
e2e_wait_for "the first picture without a tray" 15 test -e "$XDG_DATA_HOME/Murello/Wallpaper/OLIVE.bmp"
e2e_wait_for "the word about the missing tray" 10 grep -q "no system tray" "$E2E_ROOT/murello.log"
e2e_start_trayer
e2e_wait_for "the icon to dock in the late tray" 15 e2e_icon_docked
[ "$(grep -c 'no system tray' "$E2E_ROOT/murello.log")" -eq 1 ] || e2e_fail "the missing tray was reported more than once"
kill -0 "$MURELLO_PID" || e2e_fail "the program ended"
echo "PASS"
