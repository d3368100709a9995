#!/usr/bin/env bash
# The tray icon in an XEmbed tray (trayer): a double click opens Properties, a right click opens the
# menu of five items, and "Exit" asks the question and ends the program.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24 # a bus without any StatusNotifier host: Qt must take the XEmbed tray
e2e_start_trayer
e2e_picture_folder green green.jpg '"Minute"=dword:0000000a'
e2e_start_murello

e2e_wait_for "the icon docked in trayer" 15 e2e_icon_docked
icon=$(e2e_trayer_icon)
if grep -q "no system tray" "$E2E_ROOT/murello.log"; then e2e_fail "a tray was there but the program said none"; fi

# The menu is a second viewable window of ours beside the icon. Clicks reach the program in order, so
# once a menu opened by a later click is up, the earlier click has been handled.
menu_up() { [ "$(e2e_our_windows)" -ge 2 ]; }
menu_gone() { ! menu_up; }
properties_count() { xdotool search --onlyvisible --name '^Properties$' | wc -l; }

# A single click does nothing.
e2e_click "$icon" 1
e2e_click "$icon" 3
e2e_wait_for "the tray menu after a single click" 10 menu_up
if e2e_has_window Properties; then e2e_fail "a single click opened Properties"; fi
xdotool key Escape
e2e_wait_for "the menu to close on Escape" 10 menu_gone

# Double click: Properties.
e2e_click "$icon" 1 2
e2e_wait_for "Properties after a double click" 10 e2e_has_window Properties
props=$(e2e_window_named Properties)
# A second double click while it is open opens nothing more. The menu still opens, and its
# "Properties" does nothing while the dialog is open.
menu_with_dialog() { [ "$(e2e_our_windows)" -ge 3 ]; }
# Only the icon and dialogs left: the menu has closed.
menu_closed_over_dialog() { [ $(($(e2e_our_windows) - $(properties_count))) -eq 1 ]; }
e2e_click "$icon" 1 2
e2e_click "$icon" 3
e2e_wait_for "the tray menu while Properties is open" 10 menu_with_dialog
[ "$(properties_count)" -eq 1 ] || e2e_fail "a second Properties opened"
xdotool key Down Down Down Down Return  # below Next picture, Pause and Options
e2e_wait_for "the menu to close over Properties" 10 menu_closed_over_dialog
[ "$(properties_count)" -eq 1 ] || e2e_fail "the menu opened a second Properties"
xdotool windowfocus --sync "$props" 2>/dev/null || true
xdotool key Escape
e2e_wait_for "Properties to close on Escape" 10 bash -c "! xdotool search --onlyvisible --name '^Properties\$' | grep -q ."

# Right click: the menu; "Close" (the fifth item) only dismisses it: the menu opens again afterwards,
# and no question was asked.
e2e_click "$icon" 3
e2e_wait_for "the tray menu" 10 menu_up
xdotool key Down Down Down Down Down Return
e2e_wait_for "the menu to close" 10 menu_gone

# Right click, then "Exit" (the last item): the question, answered Yes; the program ends with status 0.
e2e_click "$icon" 3
e2e_wait_for "the tray menu again after Close" 10 menu_up
kill -0 "$MURELLO_PID" || e2e_fail "Close ended the program"
e2e_has_window Question && e2e_fail "Close asked the question"
grep -qF 'Options]' "$XDG_CONFIG_HOME/Murello/murello.reg" && e2e_fail "a control item was chosen instead of Close"
xdotool key Up Return
e2e_wait_for "the question" 10 e2e_has_window Question
question=$(e2e_window_named Question)
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key Return
e2e_wait_for "the program to end after Exit" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "exit status $rc"
echo "PASS"
