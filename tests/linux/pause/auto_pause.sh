#!/usr/bin/env bash
# The automatic pause in the real program: a change every second; on a private bus that stands for the
# system bus, UPower absent at first, then a stand-in that goes on and off battery and ends; a small X
# client whose window is made full screen and active, another window made active, the state cleared,
# the window destroyed; then under a window manager asked for full screen. While a condition holds the picture stays and the tip says why; when it ends
# the waiting change is made at once; Next still works; the menu item turns the option off.
set -euo pipefail
MURELLO=$1 CLIENT=$2 STANDIN=$3
. "$(dirname "$0")/../e2e/harness.sh"
. "$(dirname "$0")/../control/lib.sh"

e2e_session 320x240x24
e2e_start_sni_host

# The system bus: a bus of our own, named where the system's would be.
out="$E2E_ROOT/system-bus-address"
: >"$out"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$E2E_ROOT/system_bus" --print-address=9 \
    9>"$out" 2>"$E2E_ROOT/system-dbus.log" &
e2e_track $!
e2e_wait_for "the system bus" 30 test -s "$out"
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$out")
export DBUS_SYSTEM_BUS_ADDRESS

pics="$HOME/Pictures"
mkdir -p "$pics"
for c in red green blue; do gm convert -size 32x24 "xc:$c" "$pics/$c.gif"; done
profile="$XDG_CONFIG_HOME/Murello/murello.reg"
e2e_write_profile "\"StartPath\"=\"$pics\"" '"Minute"=dword:00000000' '"Seconds"=dword:00000001' \
    '"AutoRun"=dword:00000000'
printf '\n[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Options]\n"PauseFullScreen"=dword:00000001\n"PauseOnBattery"=dword:00000001\n' \
    >>"$profile"

# A helper fed through a FIFO: send waits for its "ok".
start_helper() {  # name command...
    local name=$1
    shift
    mkfifo "$E2E_ROOT/$name.in"
    "$@" <"$E2E_ROOT/$name.in" >"$E2E_ROOT/$name.out" 2>&1 &
    e2e_track $!
    eval "${name}_pid=$!"
    exec {fd}>"$E2E_ROOT/$name.in"
    eval "${name}_fd=$fd"
}
oks() { grep -c '^ok$' "$E2E_ROOT/$1.out" || true; }
more_oks() { [ "$(oks "$1")" -gt "$2" ]; }
send() {  # name line
    local before fd
    before=$(oks "$1")
    fd="${1}_fd"
    echo "$2" >&"${!fd}"
    e2e_wait_for "$1 to do '$2'" 10 more_oks "$1" "$before"
}

picture() { control_status_of picture; }
tip() { e2e_sni_property ToolTip; }
tip_has() { tip | grep -qF "$1"; }
tip_waits() { tip | grep -qF "(Waiting:"; }
changed_from() { local now; now=$(picture) && [ -n "$now" ] && [ "$now" != "$1" ]; }
# The picture holds for a while (two seconds, two intervals): the change waits. A change that was under
# way when the wait began may land first.
holds() {
    e2e_wait_for "no change while $1" 20 steady_for 2 picture
    held=$STEADY_VALUE
}
waits_for() {  # the tip's reason, what holds
    e2e_wait_for "the tip to say '$1'" 10 tip_has "($1)"
    holds "$2"
}
goes_on() {
    e2e_wait_for "the waiting change once $1" 4 changed_from "$held"
    e2e_wait_for "the tip without the wait once $1" 5 eval '! tip_waits'
}

e2e_start_murello
e2e_find_sni_item
e2e_wait_for "the program on the bus" 15 control_bus_has org.murello.Murello
e2e_wait_for "the first picture" 15 eval '[ -n "$(picture)" ]'
first=$(picture)
e2e_wait_for "changes without UPower" 5 changed_from "$first"

# On battery and off again.
start_helper upower "$STANDIN"
e2e_wait_for "the UPower stand-in" 10 grep -q ready "$E2E_ROOT/upower.out"
send upower "battery 1"
waits_for "Waiting: on battery" "on battery"
send upower "battery 0"
goes_on "off battery"
# Told only that the value changed: read again.
send upower "invalidate 1"
waits_for "Waiting: on battery" "on battery (read again)"
# UPower ends: no longer on battery.
kill "$upower_pid"
goes_on "UPower ended"

# Full screen.
start_helper x "$CLIENT"
send x "window 1"
send x "window 2"
send x "full 1 on"
send x "active 1"
waits_for "Waiting: full screen" "a full-screen window was active"
send x "active 2"
goes_on "another window became active"
send x "active 1"
waits_for "Waiting: full screen" "the full-screen window was active again"
send x "full 1 off"
goes_on "the window left full screen"
send x "full 1 on"
waits_for "Waiting: full screen" "the window was full screen again"
send x "destroy 1"
goes_on "the window was destroyed"

# Next while a change waits: made at once; the next one waits again.
send x "window 3"
send x "full 3 on"
send x "active 3"
waits_for "Waiting: full screen" "before Next"
timeout 10 "$MURELLO" --next >/dev/null
e2e_wait_for "the change Next asked for" 4 changed_from "$held"
e2e_wait_for "the next change to wait again" 5 tip_has "(Waiting: full screen)"

# The option turned off from the menu: the waiting change goes.
menu=$(e2e_sni_property Menu | grep -oE "objectpath '[^']+'" | cut -d"'" -f2)
layout() { gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'; }
item=$(layout | grep -oE "\(([0-9]+), \{[^}]*'label': <'Pause while a full-screen window is shown'>" |
    grep -oE '^\([0-9]+' | tr -d '(')
[ -n "$item" ] || e2e_fail "no menu item for the full-screen pause in: $(layout)"
layout | grep -qF "'label': <'Pause on battery'>" || e2e_fail "no menu item for the battery pause"
holds "still full screen"
gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.Event \
    "$item" clicked '<"">' 0 >/dev/null
goes_on "the option was turned off"
e2e_wait_for "the option kept as off" 5 grep -qE '^"PauseFullScreen"=dword:00000000' "$profile"

# Under a window manager that sets the state itself (xfwm4), asked by the client as a player asks.
send x "full 3 off"
send x "active 0"
xfwm4 --compositor=off >"$E2E_ROOT/xfwm4.log" 2>&1 &
e2e_track $!
e2e_wait_for "the window manager" 15 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
gdbus call --session --dest "$SNI_SERVICE" --object-path "$menu" --method com.canonical.dbusmenu.Event \
    "$item" clicked '<"">' 0 >/dev/null
e2e_wait_for "the option on again" 5 grep -qE '^"PauseFullScreen"=dword:00000001' "$profile"
send x "window 5"
e2e_wait_for "the new window active" 10 eval 'xprop -root _NET_ACTIVE_WINDOW | grep -qv "# 0x0"'
send x "ask 5 on"
waits_for "Waiting: full screen" "the window manager made the window full screen"
send x "ask 5 off"
goes_on "the window manager took the window out of full screen"

# Silent throughout: UPower's absence and end are nobody's business.
if grep -qiE "upower|dbus|xcb" "$E2E_ROOT/murello.log"; then e2e_fail "the program spoke of them"; fi
kill -TERM "$MURELLO_PID"
e2e_wait_for "the program to end" 10 e2e_exited "$MURELLO_PID"
rc=$(e2e_status_of "$MURELLO_PID")
[ "$rc" -eq 0 ] || e2e_fail "status $rc after SIGTERM"
echo "PASS"
