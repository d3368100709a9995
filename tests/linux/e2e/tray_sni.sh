#!/usr/bin/env bash
# The tray icon on a StatusNotifierItem host (gtk-sni-tray-standalone on a private session bus), driven
# over D-Bus as a host drives it: the ToolTip names the picture on show, a second start opens nothing,
# Activate opens Properties, the exported menu has the five items, and its "Exit" asks the question and
# ends the program.
set -euo pipefail
MURELLO=$1
. "$(dirname "$0")/harness.sh"

e2e_session 800x600x24
e2e_start_sni_host
e2e_picture_folder green "Green Field.jpg" '"Minute"=dword:0000000a'
e2e_start_murello

e2e_find_sni_item
tip_names_picture() { e2e_sni_property ToolTip | grep -qF "Wallpaper - Green Field.jpg"; }
e2e_wait_for "the ToolTip to name the picture" 20 tip_names_picture

# With a tray icon on show a second start does nothing but end: About, asked for after it, comes up
# alone (the second start's request is handled first, so a Properties it opened would be there).
rc=0
timeout 10 "$MURELLO" || rc=$?
[ "$rc" -eq 0 ] || e2e_fail "second start: status $rc"
timeout 10 "$MURELLO" --about || e2e_fail "--about: status $?"
e2e_wait_for "About after --about" 10 e2e_has_window About
if e2e_has_window Properties; then e2e_fail "a second start with a tray icon opened Properties"; fi
xdotool windowfocus --sync "$(e2e_window_named About)" 2>/dev/null || true
xdotool key Return
about_gone() { ! e2e_has_window About; }
e2e_wait_for "About to close" 10 about_gone

# Activate (what every click on such a host sends): Properties. OK with "Auto run program" ticked (the
# default) writes the autostart entry for this very executable and all settings.
gdbus call --session --dest "$SNI_SERVICE" --object-path "$SNI_PATH" --method org.kde.StatusNotifierItem.Activate 10 10 \
    >/dev/null
e2e_wait_for "Properties after Activate" 10 e2e_has_window Properties
xdotool windowfocus --sync "$(e2e_window_named Properties)" 2>/dev/null || true
xdotool key Return
props_gone() { ! e2e_has_window Properties; }
e2e_wait_for "Properties to close on Enter (OK)" 10 props_gone
entry="$XDG_CONFIG_HOME/autostart/murello.desktop"
e2e_wait_for "the autostart entry" 10 test -f "$entry"
grep -qxF "Exec=\"$(readlink -f "$MURELLO")\"" "$entry" || e2e_fail "autostart entry: $(cat "$entry")"
# The settings are written after the entry.
e2e_wait_for "the settings written on OK" 10 grep -qE '^"AutoRun"=dword:00000001' "$XDG_CONFIG_HOME/Murello/murello.reg"

# The exported menu: the control items (Next and Previous picture, Pause, Favourite, Never again, Options
# with its items and the Order submenu) and a separator
# above Properties, Close, About, a separator, Exit.
menu=$(e2e_sni_property Menu | grep -oE "objectpath '[^']+'" | cut -d"'" -f2)
[ -n "$menu" ] || e2e_fail "the item exports no menu"
layout=$(gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
labels=$(echo "$layout" | grep -oE "'label': <'[^']*'>" | cut -d"'" -f4 | tr '\n' ',')
[ "$labels" = "Next picture,Previous picture,Pause,Favourite,Never show this picture again,Options,Shuffle,Order,As listed,By name,Newest first,All picture types,A picture per monitor,Match orientation,Blurred bars,Favourites only,Show excluded pictures again,Pause while a full-screen window is shown,Pause on battery,Properties,Close,About,Exit," ] || e2e_fail "menu labels: $labels"
echo "$layout" | grep -q "'type': <'separator'>" || e2e_fail "no separator in the menu"
exit_id=$(echo "$layout" | grep -oE "\(([0-9]+), \{[^}]*'label': <'Exit'>" | grep -oE '^\([0-9]+' | tr -d '(')
[ -n "$exit_id" ] || e2e_fail "no id for Exit in: $layout"

gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.Event \
    "$exit_id" clicked '<"">' 0 >/dev/null
e2e_wait_for "the question after Exit" 10 e2e_has_window Question
xdotool windowfocus --sync "$(e2e_window_named Question)" 2>/dev/null || true
xdotool key Return
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "exit status $rc"
echo "PASS"
