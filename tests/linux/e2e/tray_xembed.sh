#!/usr/bin/env bash
# The tray icon in an XEmbed tray (trayer): a double click opens Properties, a right click opens the
# menu of five items, and "Exit" asks the question and ends the program.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_setup
e2e_start_xvfb 800x600x24
e2e_start_dbus  # a bus without any StatusNotifier host: Qt must take the XEmbed tray
e2e_start_trayer
mkdir -p "$HOME/pics"
gm convert -size 64x48 xc:green "$HOME/pics/green.jpg"
e2e_write_profile "\"StartPath\"=\"$HOME/pics\"" '"Minute"=dword:0000000a'
e2e_start_murello

e2e_wait_for "the icon docked in trayer" 15 e2e_icon_docked
icon=$(e2e_trayer_icon)
if grep -q "no system tray" "$E2E_ROOT/murello.log"; then e2e_fail "a tray was there but the program said none"; fi

# A single click does nothing.
xdotool mousemove --window "$icon" 8 8 click 1
sleep 0.7
if e2e_has_window Properties; then e2e_fail "a single click opened Properties"; fi

# Double click: Properties.
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 60 1
e2e_wait_for "Properties after a double click" 10 e2e_has_window Properties
props=$(e2e_window_named Properties)
# A second double click while it is open opens nothing more.
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 60 1
sleep 0.5
[ "$(xdotool search --onlyvisible --name '^Properties$' | wc -l)" -eq 1 ] || e2e_fail "a second Properties opened"
# The menu still opens, and its "Properties" does nothing while the dialog is open.
menu_with_dialog() { [ "$(e2e_our_windows)" -ge 3 ]; }
xdotool mousemove --window "$icon" 8 8 click 3
e2e_wait_for "the tray menu while Properties is open" 10 menu_with_dialog
xdotool key Down Down Down Down Return  # below Next picture, Pause and Options
sleep 0.5
[ "$(xdotool search --onlyvisible --name '^Properties$' | wc -l)" -eq 1 ] || e2e_fail "the menu opened a second Properties"
xdotool windowfocus --sync "$props" 2>/dev/null || true
xdotool key Escape
e2e_wait_for "Properties to close on Escape" 10 bash -c "! xdotool search --onlyvisible --name '^Properties\$' | grep -q ."

# Right click: the menu; "Close" (the fifth item) only dismisses it.
# The menu is a second viewable window of ours beside the icon.
menu_up() { [ "$(e2e_our_windows)" -ge 2 ]; }
menu_gone() { ! menu_up; }
xdotool mousemove --window "$icon" 8 8 click 3
e2e_wait_for "the tray menu" 10 menu_up
xdotool key Down Down Down Down Down Return
e2e_wait_for "the menu to close" 10 menu_gone
sleep 0.3
kill -0 "$MURELLO_PID" || e2e_fail "Close ended the program"
grep -qF 'Options]' "$XDG_CONFIG_HOME/Murello/murello.reg" && e2e_fail "a control item was chosen instead of Close"
e2e_has_window Question && e2e_fail "Close asked the question"

# Right click, then "Exit" (the last item): the question, answered Yes; the program ends with status 0.
xdotool mousemove --window "$icon" 8 8 click 3
e2e_wait_for "the tray menu again" 10 menu_up
xdotool key Up Return
e2e_wait_for "the question" 10 e2e_has_window Question
question=$(e2e_window_named Question)
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key Return
e2e_wait_for "the program to end after Exit" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "exit status $rc"
echo "PASS"
