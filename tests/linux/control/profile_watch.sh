#!/usr/bin/env bash
# Changes seen at once, end to end: a profile edited by hand while the program runs is taken up (written
# in place or replaced by a rename), a new layout draws the picture on show again at once, and a file
# that cannot be read (no profile, a pipe) is left alone with one line said, the settings in force kept;
# a pipe there at start blocks nothing, and a first run without a config folder still sees hand edits.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"

e2e_session 320x240x24

has_picture() { [ -n "$(control_status_of picture)" ]; }

pics="$HOME/Pictures"
other="$HOME/Other"
mkdir -p "$pics" "$other"
gm convert -size 64x48 xc:red "$pics/red.gif"
gm convert -size 64x48 xc:blue "$pics/blue.gif"
gm convert -size 64x48 xc:green "$other/only.gif"
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
# profile FOLDER LAYOUT PAUSED: the whole file as a hand would write it.
profile_text() {
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n'
    printf '"StartPath"="%s"\n"Minute"=dword:0000000a\n"Layout"=dword:%08x\n"AutoRun"=dword:00000000\n\n' "$1" "$2"
    printf '[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Options]\n"Paused"=dword:%08x\n' "$3"
}
# write_profile FILE FOLDER LAYOUT PAUSED: written in place in one write, so that the program, reading
# at any moment, finds the old text, none, or the new one, never a part of it (a part is a profile of
# its own: the defaults' folder).
write_profile() {
    local file=$1 text
    shift
    text=$(profile_text "$@")
    printf '%s\n' "$text" >"$file"
}
mkdir -p "$(dirname "$profile")"
write_profile "$profile" "$pics" 0 0
e2e_start_murello
e2e_wait_for "the program on the bus" 30 control_bus_has org.murello.Murello
e2e_wait_for "a first picture" 30 has_picture

# Written in place: the pause is taken up.
write_profile "$profile" "$pics" 0 1
e2e_wait_for "the pause written by hand to be taken up" 30 control_status_is paused yes

# Replaced by a rename, as editors do: the new folder, at once.
write_profile "$profile.new" "$other" 0 1
mv "$profile.new" "$profile"
e2e_wait_for "the folder written by hand to be taken up" 30 control_status_is folder "$other"
e2e_wait_for "the new folder's picture" 30 control_status_is picture "$other/only.gif"

# A new layout: the picture on show is drawn again at once (a new bitmap in the wallpaper folder), long
# before the 10 minutes of the interval.
bitmap="$XDG_DATA_HOME/Murello/Wallpaper/ONLY.bmp"
e2e_wait_for "the bitmap on show" 30 test -f "$bitmap"
before=$(stat -c %i "$bitmap")
redrawn() { [ -f "$bitmap" ] && [ "$(stat -c %i "$bitmap")" != "$before" ]; }
write_profile "$profile" "$other" 2 1
e2e_wait_for "the picture drawn again in the new layout" 30 redrawn
[ "$(control_status_of picture)" = "$other/only.gif" ] || e2e_fail "the layout changed the picture"

# Unreadable: left alone, said once, the settings in force kept. Counted from here: a write in place
# empties the file for a moment, and a look then may have said it already.
said() { grep -c "no registry export" "$E2E_ROOT/murello.log" || true; }
said_before=$(said)
said_more() { [ "$(said)" -gt "$said_before" ]; }
echo "this is no profile" >"$profile"
e2e_wait_for "the word about the unreadable profile" 30 said_more
echo "still no profile" >"$profile"
e2e_wait_for "the word about the unreadable profile to stay as it is" 30 steady_for 2 said
[ "$STEADY_VALUE" -eq $((said_before + 1)) ] || e2e_fail "said more than once: $(grep "no registry export" "$E2E_ROOT/murello.log")"
[ "$(cat "$profile")" = "still no profile" ] || e2e_fail "the unreadable profile was touched"
[ ! -e "$profile.bad" ] || e2e_fail "the unreadable profile was set aside"
[ "$(control_status_of folder)" = "$other" ] || e2e_fail "the settings in force were lost"
[ "$(control_status_of paused)" = yes ] || e2e_fail "the pause was lost"

# A write of the program's own meanwhile (here --resume) sets the unreadable file aside and begins the
# profile anew: the settings in force are written back, not replaced by the defaults.
timeout 10 "$MURELLO" --resume
written_back() { grep -qF "\"StartPath\"=\"$other\"" "$profile"; }
e2e_wait_for "the settings in force written back" 30 written_back
[ -e "$profile.bad" ] || e2e_fail "the unreadable profile was not set aside by the write"
e2e_wait_for "the folder to stay as it is after the write" 30 steady_for 2 control_status_of folder
[ "$STEADY_VALUE" = "$other" ] || e2e_fail "the settings in force were replaced: the folder is $STEADY_VALUE"
[ "$(control_status_of paused)" = no ] || e2e_fail "--resume was lost"

# Readable again: taken up.
write_profile "$profile" "$pics" 2 1
e2e_wait_for "the mended profile to be taken up" 30 control_status_is paused yes
e2e_wait_for "the first folder again" 30 control_status_is folder "$pics"

# A pipe put in its place: looked at, never opened, so the program goes on answering; said once.
rm -f "$profile"
mkfifo "$profile"
e2e_wait_for "the word about the pipe" 30 grep -q "was changed but it is a pipe" "$E2E_ROOT/murello.log"
[ "$(control_status_of folder)" = "$pics" ] || e2e_fail "the settings in force were lost to the pipe"
[ -p "$profile" ] || e2e_fail "the pipe was touched"

stop_murello() {
    kill -TERM "$MURELLO_PID"
    e2e_wait_for "the program to end" 30 e2e_exited "$MURELLO_PID"
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"
}
stop_murello

# Started with the pipe there: it starts on the defaults and says why in one line.
e2e_start_murello
e2e_wait_for "the program on the bus with a pipe for a profile" 30 control_bus_has org.murello.Murello
e2e_wait_for "the word about the pipe at start" 30 grep -q "is a pipe" "$E2E_ROOT/murello.log"
[ "$(grep -c "is a pipe" "$E2E_ROOT/murello.log")" -eq 1 ] || e2e_fail "the pipe was said more than once"
[ -p "$profile" ] || e2e_fail "the pipe was touched at start"
stop_murello

# A first start, with no config folder yet: a hand edit made while it runs is still seen.
rm -rf "$XDG_CONFIG_HOME"
e2e_start_murello
e2e_wait_for "the program on the bus at a first start" 30 control_bus_has org.murello.Murello
e2e_wait_for "the first profile written" 30 test -s "$profile"
# Edited once the program has done writing it (a write of its own after the edit would take the edit
# back): the file the same for two seconds.
e2e_wait_for "the first profile left alone" 30 steady_for 2 stat -c '%i %s %Y' "$profile"
write_profile "$profile" "$pics" 0 1
e2e_wait_for "the hand edit of the first run to be taken up" 30 control_status_is paused yes
stop_murello
echo "PASS"
