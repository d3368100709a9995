#!/usr/bin/env bash
# Bad input never crashes the program nor loses a setting: no display at all and a corrupt profile
# (kept aside, defaults used, still rotating into the wallpaper folder); then a picture folder that
# does not exist (the program idles, shows the folder's picture once it is there, and ends at once on
# SIGTERM); then a desktop whose back end fails (KDE named, no plasmashell): the next one in the table,
# said in one line.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_setup
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
mkdir -p "$XDG_CONFIG_HOME/Murello" "$HOME/Pictures"
gm convert -size 40x30 xc:'#123456' "$HOME/Pictures/only.gif"
printf 'this is \001 not a registry export\n[[[' >"$profile"
cp "$profile" "$E2E_ROOT/corrupt.copy"

# No display and no bus. The default folder is ~/Pictures.
e2e_start_murello
e2e_wait_for "the bitmap of the default folder's picture" 15 test -e "$XDG_DATA_HOME/Murello/Wallpaper/ONLY.bmp"
kill -0 "$MURELLO_PID" || e2e_fail "the program ended without a display"
grep -q "no display" "$E2E_ROOT/murello.log" || e2e_fail "no word about the missing display"
bad=$(find "$XDG_CONFIG_HOME/Murello" -name 'murello.reg*.bad' | head -n1)
[ -n "$bad" ] || e2e_fail "the corrupt profile was not kept aside"
cmp -s "$bad" "$E2E_ROOT/corrupt.copy" || e2e_fail "the kept-aside profile is not the original"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the end on SIGTERM" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM without a display"
grep -qF '[HKEY_CURRENT_USER\Software\Murello\murello\Store]' "$profile" || e2e_fail "no backup written"

# A display, and a picture folder that is gone: the program starts up (the backup taken, the missing
# tray said) and idles; when the folder comes back, its picture is shown.
e2e_start_xvfb 640x480x24
e2e_write_profile "\"StartPath\"=\"$HOME/vanished\"" '"Minute"=dword:00000000' '"Seconds"=dword:00000001'
e2e_start_murello
e2e_wait_for "the backup with the folder missing" 10 grep -qE '^"NeedStore"=dword:00000000' "$profile"
e2e_wait_for "the word about the missing tray" 10 grep -q "no system tray" "$E2E_ROOT/murello.log"
mkdir -p "$HOME/vanished.new"
gm convert -size 40x30 xc:'#654321' "$HOME/vanished.new/back.gif"
mv "$HOME/vanished.new" "$HOME/vanished"
e2e_wait_for "the picture of the folder that came back" 15 test -e "$XDG_DATA_HOME/Murello/Wallpaper/BACK.bmp"
kill -0 "$MURELLO_PID" || e2e_fail "the program ended on a missing folder"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the end on SIGTERM while the folder is missing" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM with a missing folder"

# A Plasma session whose shell is not on the bus: the root window back end takes over.
e2e_start_dbus
mkdir -p "$HOME/tile"
gm convert -size 64x48 xc:'#204080' "$HOME/tile/blue.gif"
e2e_write_profile "\"StartPath\"=\"$HOME/tile\"" '"Minute"=dword:00000000' '"Seconds"=dword:00000001' \
    '"Layout"=dword:00000001'
root_is_blue() { xwd -root | gm convert xwd:- -crop 1x1+600+400 txt:- | grep -q '#204080'; }
XDG_CURRENT_DESKTOP=KDE e2e_start_murello
e2e_wait_for "the picture tiled on the root window after the KDE back end failed" 15 root_is_blue
[ "$(grep -c 'using x11' "$E2E_ROOT/murello.log")" -eq 1 ] || e2e_fail "no single line about the fallback"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the end on SIGTERM after the fallback" 10 e2e_exited "$MURELLO_PID"
echo "PASS"
