#!/usr/bin/env bash
# The tray menu's additions and the two options in the real program, on a StatusNotifierItem host on a
# private bus: "Pause" from the menu (checked, the tip says so), "Shuffle" and "All picture types" from
# the Options submenu, kept in the profile; then, with both on, every picture of the folder (PNG and
# WebP among them) shown once before any repeats, the round kept in the data folder.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"

e2e_session 320x240x24
e2e_start_sni_host

pics="$HOME/Pictures"
mkdir -p "$pics"
n=0
for c in red green blue yellow cyan magenta; do
    n=$((n + 1))
    gm convert -size 32x24 "xc:$c" "$pics/$n-$c.gif"
done
gm convert -size 32x24 xc:orange "$pics/7-orange.png"
gm convert -size 32x24 xc:purple "$pics/8-purple.jpeg"
vips copy "$pics/7-orange.png" "$pics/9-orange.webp" 2>/dev/null || gm convert -size 32x24 xc:orange "$pics/9-orange.webp"
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:00000000' '"Seconds"=dword:00000001' \
    '"AutoRun"=dword:00000000'
e2e_start_murello
e2e_find_sni_item
e2e_wait_for "the program on the bus" 15 control_bus_has org.murello.Murello


control_menu
click() { control_menu_click "$1"; }
checked() { control_menu_checked "$1"; }
tip_paused() { e2e_sni_property ToolTip | grep -qF "(paused)"; }

click "Pause"
e2e_wait_for "Pause from the menu" 10 control_status_is paused yes
e2e_wait_for "Pause checked" 10 checked "Pause"
e2e_wait_for "the tip to say paused" 10 tip_paused
click "Pause"
e2e_wait_for "Pause again from the menu" 10 control_status_is paused no

# Both options on, from the submenu, and kept.
click "Shuffle"
click "All picture types"
e2e_wait_for "Shuffle on" 10 control_status_is shuffle on
e2e_wait_for "All picture types on" 10 control_status_is "all picture types" on
e2e_wait_for "Shuffle checked" 10 checked "Shuffle"
grep -qE '^"Shuffle"=dword:00000001' "$profile" || e2e_fail "Shuffle not kept in the profile"
grep -qE '^"AllPictureTypes"=dword:00000001' "$profile" || e2e_fail "All picture types not kept"

# A picture per monitor: on the command line's status and the bus's property, then off again.
per_monitor_property() {
    gdbus call --session --dest org.murello.Murello --object-path /org/murello/Murello \
        --method org.freedesktop.DBus.Properties.Get org.murello.Murello1 PerMonitor | grep -qF "<$1>"
}
click "A picture per monitor"
e2e_wait_for "A picture per monitor on" 10 control_status_is "a picture per monitor" on
e2e_wait_for "PerMonitor on the bus" 10 per_monitor_property true
[ "$(control_status_of "match orientation")" = off ] || e2e_fail "Match orientation on by itself"
click "A picture per monitor"
e2e_wait_for "A picture per monitor off" 10 control_status_is "a picture per monitor" off
e2e_wait_for "PerMonitor off on the bus" 10 per_monitor_property false

# A round from its start: the program again, with both options kept, no round yet, and paused, so that
# only its first picture is on show until the PictureChanged signals are watched; then resumed, the
# first nine pictures are the nine of the folder.
timeout 10 "$MURELLO" --pause
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
rm -f "$XDG_DATA_HOME/Murello/shuffle-round"
e2e_start_murello
e2e_wait_for "the program on the bus again" 15 control_bus_has org.murello.Murello
[ "$(control_status_of shuffle)" = on ] || e2e_fail "Shuffle lost over the restart"
[ "$(control_status_of paused)" = yes ] || e2e_fail "the pause lost over the restart"
has_picture() { [ -n "$(control_status_of picture)" ]; }
e2e_wait_for "the first picture" 15 has_picture
first=$(basename "$(control_status_of picture)")
gdbus monitor --session --dest org.murello.Murello >"$E2E_ROOT/monitor" 2>&1 &
e2e_track $!
e2e_wait_for "the signals watched" 10 grep -q "is owned by" "$E2E_ROOT/monitor"
sleep 0.5
timeout 10 "$MURELLO" --resume
# The pictures the signals named, without the first one's own signal if it came late.
signalled() {
    grep "Murello1.PictureChanged" "$E2E_ROOT/monitor" | sed -E "s/.*\('(.*)',\)$/\1/" |
        xargs -r -d '\n' -n1 basename | awk -v first="$first" 'NR > 1 || $0 != first'
}
eight() { [ "$(signalled | wc -l)" -ge 8 ]; }
e2e_wait_for "eight more pictures" 60 eight
mapfile -t seen < <({ echo "$first"; signalled | head -n 8; })
unique=$(printf '%s\n' "${seen[@]}" | sort -u | wc -l)
[ "$unique" -eq 9 ] || e2e_fail "a repeat within the round: ${seen[*]}"
printf '%s\n' "${seen[@]}" | grep -q "orange.png" || e2e_fail "the PNG was never shown: ${seen[*]}"
printf '%s\n' "${seen[@]}" | grep -q "orange.webp" || e2e_fail "the WebP was never shown: ${seen[*]}"
printf '%s\n' "${seen[@]}" | grep -q "purple.jpeg" || e2e_fail "the .jpeg was never shown: ${seen[*]}"
[ -s "$XDG_DATA_HOME/Murello/shuffle-round" ] || e2e_fail "no round kept in the data folder"
head -n1 "$XDG_DATA_HOME/Murello/shuffle-round" | grep -qx "murello shuffle round 1" || e2e_fail "the round file"

kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"
echo "PASS"
