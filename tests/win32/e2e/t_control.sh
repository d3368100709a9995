#!/usr/bin/env bash
# The command line against the running Murello.exe (WM_COPYDATA to the window "Hide"): no program, 1;
# wrong arguments, usage and 2; --status, --pause (no timed change while paused, kept in the Options
# key), --next while paused, --resume; an Options value written into the registry by hand is taken up;
# --properties and --about open the dialogs.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

expect_rc() {
    local want=$1
    shift
    w_cli "$@"
    [ "$RC" -eq "$want" ] || w_fail "Murello.exe $*: status $RC, not $want ($(cat "$W_ROOT/out" "$W_ROOT/err"))"
}
status_of() { w_cli_status "$1"; }
status_is() { [ "$(status_of "$1")" = "$2" ]; }
picture_is_not() { p=$(status_of picture) && [ -n "$p" ] && [ "$p" != "$1" ]; }
has_picture() { [ -n "$(status_of picture)" ]; }

expect_rc 1 --status
grep -q "Murello is not running" "$W_ROOT/err" || w_fail "no word that nothing runs: $(cat "$W_ROOT/err")"
expect_rc 2 --pause --next
grep -q "^Usage: Murello" "$W_ROOT/err" || w_fail "no usage: $(cat "$W_ROOT/err")"

pics="$W_ROOT/pics"
for n in 1 2 3 4; do
    w_quad "$pics/pic$n.bmp"
done
w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1
w_run_program
w_wait_for "a first picture" 30 has_picture
[ "$(status_of folder)" = "$(w_winpath "$pics")" ] || w_fail "folder: $(cat "$W_ROOT/out")"

expect_rc 0 --pause
# Three seconds (three intervals) on one picture; a change that was under way when the pause came may
# land first.
w_wait_for "no change while paused" 30 steady_for 3 status_of picture
paused_on=$STEADY_VALUE
[ "$(status_of paused)" = yes ] || w_fail "not paused: $(cat "$W_ROOT/out")"
w_expect_reg 'HKCU\Software\Murello\Murello\Options' Paused "REG_DWORD 1"

expect_rc 0 --next
w_wait_for "Next to change the picture while paused" 60 picture_is_not "$paused_on"
expect_rc 0 --resume
[ "$(status_of paused)" = no ] || w_fail "still paused after --resume"

# Written into the registry by hand: taken up at once.
w_driver reg-set 'HKCU\Software\Murello\Murello\Options' Paused REG_DWORD 1 || w_fail "cannot write Paused"
w_wait_for "the pause written by hand to be taken up" 60 status_is paused yes

# --properties and --about answer at once and the dialog follows; the status still answers while it
# is open.
expect_rc 0 --properties
w_driver dialog Properties 30 || w_fail "--properties opened no Properties dialog"
expect_rc 0 --status
w_driver click Properties 2
w_driver dialog-gone Properties 30 || w_fail "Cancel did not close Properties"
expect_rc 0 --about
w_driver dialog About 30 || w_fail "--about opened no About dialog"
w_driver click About 2
w_driver dialog-gone About 30 || w_fail "the About dialog did not close"
kill -0 "$PROGRAM_PID" || w_fail "the program ended"
echo PASS
