#!/usr/bin/env bash
# SIGTERM while a modal window is open (Properties, then the question at Exit) still ends the program
# at once with status 0: nobody is left to answer, and no nested loop may keep it alive.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24
e2e_start_trayer
e2e_picture_folder navy navy.png.gif '"Seconds"=dword:00000001' '"Minute"=dword:00000000'

menu_up() { [ "$(e2e_our_windows)" -ge 2 ]; }

end_with_sigterm() {
    kill -TERM "$MURELLO_PID"
    e2e_wait_for "the end on SIGTERM $1" 10 e2e_exited "$MURELLO_PID"
    local rc
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM $1"
}

# While Properties is open.
e2e_start_murello
e2e_wait_for "the icon" 15 e2e_icon_docked
e2e_click "$(e2e_trayer_icon)" 1 2
e2e_wait_for "Properties" 10 e2e_has_window Properties
end_with_sigterm "with Properties open"
e2e_has_window Question && e2e_fail "SIGTERM asked the question"

# While the question of Exit waits for an answer.
e2e_start_murello
e2e_wait_for "the icon again" 15 e2e_icon_docked
e2e_click "$(e2e_trayer_icon)" 3
e2e_wait_for "the tray menu" 10 menu_up
xdotool key Up Return
e2e_wait_for "the question" 10 e2e_has_window Question
end_with_sigterm "during the question"
echo "PASS"
