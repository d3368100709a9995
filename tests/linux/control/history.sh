#!/usr/bin/env bash
# Back, never again, favourites and the order in the real program, on a StatusNotifierItem host on a
# private bus: name order on a folder made in shuffled order shows 1, 2, ... 10; Previous three times
# then Next three times shows the same pictures backwards and forwards; a picture marked never again is
# not shown in two full rounds after a restart; favourites only (from the menu) shows only those; the
# command line, the bus's methods and properties (with PropertiesChanged) and the files in the data
# folder; the command after each change.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/lib.sh"

e2e_session 320x240x24
e2e_start_sni_host

pics="$HOME/Pictures"
mkdir -p "$pics"
for n in 7 3 10 1 9 5 2 8 6 4; do
    gm convert -size 32x24 "xc:rgb($((n * 20)),40,90)" "$pics/$n.gif"
done
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
# Paused: only the commands change the picture. By name.
e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:00000000' '"Seconds"=dword:00000001' \
    '"AutoRun"=dword:00000000'
# After each change the picture on show is copied here (the command split without a shell).
seen_dir="$E2E_ROOT/seen dir"
mkdir -p "$seen_dir"
printf '\n[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Options]\n"Paused"=dword:00000001\n"Order"=dword:00000001\n' \
    >>"$profile"
printf '"AfterChange"="cp -t \\"%s\\""\n' "$seen_dir" >>"$profile"
e2e_start_murello
e2e_find_sni_item
e2e_wait_for "the program on the bus" 15 control_bus_has org.murello.Murello

shown() { basename "$(control_status_of picture)"; }
shown_is() { [ "$(shown)" = "$1" ]; }
# One command, then the picture it should bring.
step() {
    timeout 10 "$MURELLO" "$1" >"$E2E_ROOT/out" 2>&1 || e2e_fail "murello $1: $(cat "$E2E_ROOT/out")"
    e2e_wait_for "$2 after $1" 10 shown_is "$2"
}
# Next, and the picture it brought.
next_seen() {
    local before
    before=$(shown)
    timeout 10 "$MURELLO" --next >/dev/null
    changed() { ! shown_is "$before"; }
    e2e_wait_for "a change from $before" 10 changed
    shown
}
e2e_wait_for "the first picture" 15 shown_is 1.gif
[ "$(control_status_of order)" = "by name" ] || e2e_fail "order: $(control_status_of order)"
for n in 2 3 4 5 6 7 8 9 10; do step --next "$n.gif"; done
for n in 9 8 7; do step --previous "$n.gif"; done
[ "$(control_status_of history)" = "10 changes, 3 back" ] || e2e_fail "history: $(control_status_of history)"
for n in 8 9 10; do step --next "$n.gif"; done
copied() { [ "$(find "$seen_dir" -name '*.gif' | wc -l)" -eq 10 ]; }
e2e_wait_for "the command after each change to copy all ten" 10 copied
[ "$(control_status_of history)" = "10 changes, 0 back" ] || e2e_fail "history: $(control_status_of history)"
step --next 1.gif # the walk goes on where it was

# Never again: the next comes at once; the list is kept over a restart.
step --next 2.gif
step --never-again 3.gif
grep -qF "$pics/2.gif" "$XDG_DATA_HOME/Murello/never-again" || e2e_fail "no never-again list"
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
e2e_start_murello
e2e_find_sni_item
e2e_wait_for "the program on the bus again" 15 control_bus_has org.murello.Murello
e2e_wait_for "the first picture again" 15 shown_is 1.gif
seen="1.gif"
for _ in $(seq 17); do seen="$seen $(next_seen)"; done
case " $seen " in *" 2.gif "*) e2e_fail "2.gif shown again: $seen" ;; esac
[ "$(echo "$seen" | tr ' ' '\n' | grep -c .)" -eq 18 ] || e2e_fail "two rounds: $seen"

# Favourites: the command line marks the picture on show (3), the bus the next (4); the property follows
# the picture on show.
step --next 1.gif
step --next 3.gif
timeout 10 "$MURELLO" --favourite
[ "$(control_status_of favourite)" = yes ] || e2e_fail "not a favourite after --favourite"
gdbus monitor --session --dest org.murello.Murello >"$E2E_ROOT/monitor" 2>&1 &
e2e_track $!
e2e_wait_for "the signals watched" 10 grep -q "is owned by" "$E2E_ROOT/monitor"
bus() { gdbus call --session --dest org.murello.Murello --object-path /org/murello/Murello "$@"; }
property_is() { bus --method org.freedesktop.DBus.Properties.Get org.murello.Murello1 "$1" | grep -qF "<$2>"; }
bus --method org.murello.Murello1.Next >/dev/null
e2e_wait_for "4.gif after Next on the bus" 10 shown_is 4.gif
e2e_wait_for "the Favourite property to follow the picture" 10 property_is Favourite false
bus --method org.murello.Murello1.SetFavourite true | grep -qF "(true,)" || e2e_fail "SetFavourite refused"
favourite_signalled() { grep -q "'Favourite': <true>" "$E2E_ROOT/monitor"; }
e2e_wait_for "PropertiesChanged with Favourite" 10 favourite_signalled
property_is Order "uint32 1" || e2e_fail "Order on the bus: $(bus --method org.freedesktop.DBus.Properties.Get org.murello.Murello1 Order)"
bus --method org.murello.Murello1.Previous | grep -qF "(true,)" || e2e_fail "Previous on the bus refused"
e2e_wait_for "3.gif after Previous on the bus" 10 shown_is 3.gif
step --next 4.gif

# Favourites only, from the Options submenu: the walk shows the two alone.
control_menu
control_menu_click "Favourites only"
e2e_wait_for "Favourites only checked" 10 control_menu_checked "Favourites only"
e2e_wait_for "Favourites only on" 10 control_status_is "favourites only" on
grep -qE '^"FavouritesOnly"=dword:00000001' "$profile" || e2e_fail "Favourites only not kept"
seen=""
for _ in $(seq 6); do seen="$seen $(next_seen)"; done
[ "$seen" = " 3.gif 4.gif 3.gif 4.gif 3.gif 4.gif" ] || e2e_fail "favourites only showed:$seen"
head -n1 "$XDG_DATA_HOME/Murello/favourites" | grep -qx "murello favourites 1" || e2e_fail "the favourites file"
head -n1 "$XDG_DATA_HOME/Murello/history" | grep -qx "murello history 1" || e2e_fail "the history file"

kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"
echo "PASS"
