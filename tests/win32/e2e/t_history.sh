#!/usr/bin/env bash
# Back, never again, favourites and the order in Murello.exe, through the command line (WM_COPYDATA)
# and the menu's commands: name order on a folder made in shuffled order shows 1, 2, ... 10; Previous
# three times then Next three times shows the same pictures backwards and forwards; a picture marked
# never again is not shown in two full rounds after a restart; "Favourites only" shows only those.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

cli() {
    w_cli "$@"
    [ "$RC" -eq 0 ] || w_fail "Murello.exe $*: status $RC ($(cat "$W_ROOT/out" "$W_ROOT/err"))"
}
status_of() { w_cli_status "$1"; }
shown() { status_of picture | sed 's/.*\\//'; }
shown_is() { [ "$(shown)" = "$1" ]; }
# One command, then the picture it should bring.
step() {
    cli "$1"
    w_wait_for "$2 after $1" 60 shown_is "$2"
}
# Next, and the picture it brought.
next_seen() {
    local before
    before=$(shown)
    cli --next
    changed() { ! shown_is "$before"; }
    w_wait_for "a change from $before" 60 changed
    shown
}

pics="$W_ROOT/pics"
for n in 7 3 10 1 9 5 2 8 6 4; do
    w_quad "$pics/$n.bmp"
done
w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1
options='HKCU\Software\Murello\Murello\Options'
# Paused: only the commands change the picture. By name.
w_driver reg-set "$options" Paused REG_DWORD 1 || w_fail "cannot write Paused"
w_driver reg-set "$options" Order REG_DWORD 1 || w_fail "cannot write Order"
w_run_program
w_wait_for "the first picture" 30 shown_is 1.bmp
[ "$(status_of order)" = "by name" ] || w_fail "order: $(cat "$W_ROOT/out")"
for n in 2 3 4 5 6 7 8 9 10; do step --next "$n.bmp"; done
for n in 9 8 7; do step --previous "$n.bmp"; done
[ "$(status_of history)" = "10 changes, 3 back" ] || w_fail "history: $(cat "$W_ROOT/out")"
for n in 8 9 10; do step --next "$n.bmp"; done
step --next 1.bmp

# Never again, then a restart (logoff and a new start): two full rounds without it.
step --next 2.bmp
step --never-again 3.bmp
w_driver send "$W_FRAME" 0x0011 0 0 >/dev/null || w_fail "WM_QUERYENDSESSION went unanswered"
w_driver send "$W_FRAME" 0x0016 1 0 >/dev/null || true
w_wait_for "the end at logoff" 60 w_exited "$PROGRAM_PID"
w_run_program
w_wait_for "the first picture again" 30 shown_is 1.bmp
seen="1.bmp"
for _ in $(seq 17); do seen="$seen $(next_seen)"; done
[ "$seen" = "1.bmp 3.bmp 4.bmp 5.bmp 6.bmp 7.bmp 8.bmp 9.bmp 10.bmp 1.bmp 3.bmp 4.bmp 5.bmp 6.bmp 7.bmp 8.bmp 9.bmp 10.bmp" ] ||
    w_fail "two rounds without 2.bmp: $seen"

# Favourites: 3 and 5 marked from the command line and the menu; "Favourites only" from the menu.
step --next 1.bmp
step --next 3.bmp
cli --favourite
favourite() { [ "$(status_of favourite)" = yes ]; }
favourite || w_fail "not a favourite after --favourite"
step --next 4.bmp
[ "$(status_of favourite)" = no ] || w_fail "the favourite mark did not follow the picture"
step --next 5.bmp
w_command 32812 # Favourite
w_wait_for "5.bmp a favourite" 60 favourite
w_command 32813 # Favourites only
favourites_only() { [ "$(status_of "favourites only")" = on ]; }
w_wait_for "Favourites only on" 60 favourites_only
w_expect_reg "$options" FavouritesOnly "REG_DWORD 1"
seen=""
for _ in $(seq 4); do seen="$seen $(next_seen)"; done
[ "$seen" = " 3.bmp 5.bmp 3.bmp 5.bmp" ] || w_fail "favourites only showed:$seen"
kill -0 "$PROGRAM_PID" || w_fail "the program ended"
echo PASS
