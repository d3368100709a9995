#!/usr/bin/env bash
# The automatic pause under Wine, both options on: Wine's power status says the AC line is online and
# its shell's notification state accepts notifications (no full-screen program), so the timed changes
# go on; WM_POWERBROADCAST reaches the program, which reads the power status again and goes on; the
# Options submenu's commands turn the options off and keep them so.
set -euo pipefail
. "$(dirname "$0")/harness.sh"

w_setup needs-program
w_start_desktop

# A value of --status.
status_of() {
    timeout 30 wine "$W_EXE" --status </dev/null 2>/dev/null | tr -d '\r' | sed -n "s/^$1: //p"
}
picture_is_not() { p=$(status_of picture) && [ -n "$p" ] && [ "$p" != "$1" ]; }
has_picture() { [ -n "$(status_of picture)" ]; }

pics="$W_ROOT/pics"
for n in 1 2 3; do
    w_quad "$pics/pic$n.bmp"
done
w_settings "StartPath=REG_SZ:$(w_winpath "$pics")" Hour=REG_DWORD:0 Minute=REG_DWORD:0 Seconds=REG_DWORD:1
options='HKCU\Software\Murello\Murello\Options'
w_driver reg-set "$options" PauseFullScreen REG_DWORD 1 || w_fail "cannot write PauseFullScreen"
w_driver reg-set "$options" PauseOnBattery REG_DWORD 1 || w_fail "cannot write PauseOnBattery"
w_run_program
w_wait_for "a first picture" 30 has_picture
first=$(status_of picture)
w_wait_for "a timed change with both pauses watched" 60 picture_is_not "$first"

# The power status changed (as Windows says it): read again, nothing holds, the changes go on.
[ "$(w_driver send "$W_FRAME" 536 10 0)" = 1 ] || w_fail "WM_POWERBROADCAST not answered TRUE"
second=$(status_of picture)
w_wait_for "a timed change after the power broadcast" 60 picture_is_not "$second"
kill -0 "$PROGRAM_PID" || w_fail "the program ended"

w_command 32790
w_command 32791
reg_is() { [ "$(w_reg "$options" "$1")" = "$2" ]; }
w_wait_for "the full-screen pause off" 60 reg_is PauseFullScreen "REG_DWORD 0"
w_wait_for "the battery pause off" 60 reg_is PauseOnBattery "REG_DWORD 0"
echo PASS
