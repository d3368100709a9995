#!/usr/bin/env bash
# A folder with no picture to show, end to end without any tray host: with no notification service the
# program says nothing and runs on; a folder of PNG files with "All picture types" off brings one
# notification naming the folder and the count, --status says there are no pictures, the same folder
# brings no second one in the run, and the notification's action turns the option on (the pictures are
# then shown). The notification service is a recording stand-in (no daemon is the thing tested here);
# a tray host that comes later shows the tip.
set -euo pipefail
MURELLO=$1
STANDIN=$2
. "$(dirname "$0")/lib.sh"

e2e_session 320x240x24

empty="$HOME/empty"
pngs="$HOME/png pictures"
mkdir -p "$empty" "$pngs"
for c in red green blue; do gm convert -size 64x48 "xc:$c" "$pngs/$c.png"; done
echo notes >"$pngs/notes.txt"
use_folder() {
    e2e_write_profile "\"StartPath\"=\"$1\"" '"Minute"=dword:0000000a' '"AutoRun"=dword:00000000'
}
problem_is() { [ "$(control_status_of problem)" = "$1" ]; }

# No notification service: nothing to tell it, the program goes on and the status says why.
use_folder "$empty"
e2e_start_murello
e2e_wait_for "the program on the bus" 15 control_bus_has org.murello.Murello
e2e_wait_for "the status to say the folder is empty" 15 problem_is "no pictures in $empty"
kill -0 "$MURELLO_PID" || e2e_fail "the program ended without a notification service"

# The recording stand-in, fed through a FIFO.
mkfifo "$E2E_ROOT/standin.in"
"$STANDIN" <"$E2E_ROOT/standin.in" >"$E2E_ROOT/standin.out" 2>&1 &
e2e_track $!
exec {standin_fd}>"$E2E_ROOT/standin.in"
e2e_wait_for "the notification stand-in" 10 grep -q '^ready$' "$E2E_ROOT/standin.out"
notices() { grep -c '^notify ' "$E2E_ROOT/standin.out" || true; }
notices_are() { [ "$(notices)" -eq "$1" ]; }

use_folder "$pngs"
e2e_wait_for "a notification of the PNG folder" 15 notices_are 1
line=$(grep '^notify ' "$E2E_ROOT/standin.out")
want="notify 1|Murello|No pictures in $pngs: it holds 3 PNG, JPEG or WebP files, which \"All picture types\" would show.|all-types,Show all picture types"
[ "$line" = "$want" ] || e2e_fail "notification: $line"
problem_is "no pictures in $pngs" || e2e_fail "status: $(timeout 10 "$MURELLO" --status)"
[ "$(control_status_of "all picture types")" = off ] || e2e_fail "the option is on already"

# Walked again (a tick, a new file), then away and back: still one notification of this folder.
timeout 10 "$MURELLO" --next >/dev/null
echo more >"$pngs/more.txt"
use_folder "$empty"
e2e_wait_for "the empty folder again" 15 problem_is "no pictures in $empty"
use_folder "$pngs"
e2e_wait_for "the PNG folder again" 15 problem_is "no pictures in $pngs"
timeout 10 "$MURELLO" --status >/dev/null
notices_are 1 || e2e_fail "a second notification: $(cat "$E2E_ROOT/standin.out")"

# The action: "All picture types" on, the pictures shown, kept in the profile.
echo "invoke 1 all-types" >&"$standin_fd"
has_png() { control_status_of picture | grep -q '\.png$'; }
e2e_wait_for "a PNG on show after the action" 15 has_png
[ "$(control_status_of "all picture types")" = on ] || e2e_fail "the option stayed off"
problem_is "" || e2e_fail "a problem after a picture: $(control_status_of problem)"
e2e_wait_for "the option in the profile" 10 grep -qE '^"AllPictureTypes"=dword:00000001' \
    "$XDG_CONFIG_HOME/Murello/murello.reg"

# A tray host that comes later shows the tip of a folder with no pictures.
use_folder "$empty"
e2e_wait_for "the empty folder once more" 15 problem_is "no pictures in $empty"
e2e_start_sni_host
e2e_find_sni_item
# Cut to the tip's 63 characters where the folder's path is long.
tip_says() { e2e_sni_property ToolTip | grep -qF "Murello - no pictures in ${empty:0:20}"; }
e2e_wait_for "the tip to say there are no pictures" 15 tip_says
notices_are 1 || e2e_fail "notified of the empty folder, which was told (silently) before"
echo "PASS"
