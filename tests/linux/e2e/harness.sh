# Test harness for Murello's program under a private X server. Source it, then call what you need:
#   e2e_setup                   temp HOME and XDG tree (runtime dir mode 700), cleanup on exit
#   e2e_start_xvfb [WxHxD]      private Xvfb (-displayfd, -noreset), exports DISPLAY
#   e2e_start_dbus              private session bus, exports DBUS_SESSION_BUS_ADDRESS
#   e2e_session [WxHxD]         the three above: a session of its own with a display and a bus
#   e2e_picture_folder COLOUR NAME [VALUE...]   $HOME/pics with one 64x48 picture, and the profile
#                               showing it (StartPath and the values given)
#   e2e_bus_has NAME            whether NAME has an owner on that bus
#   e2e_start_trayer            an XEmbed tray (trayer)
#   e2e_start_sni_host          a StatusNotifierItem host (gtk-sni-tray-standalone) on the private bus
#   e2e_start_murello ARGS...   the program, its PID in MURELLO_PID, output in $E2E_ROOT/murello.log
#   e2e_wait_for DESC SECONDS CMD...   retries CMD until it succeeds or the time is up (then fails)
#   steady_for SECONDS CMD...   (waited for) CMD's output unchanged that long: see tests/lib/waits.sh
#   e2e_click WINDOW BUTTON [COUNT]    clicks (COUNT 2: a double click) inside WINDOW
# Everything started is stopped by PID, in reverse order, when the shell exits.
# shellcheck shell=bash

. "$(dirname "${BASH_SOURCE[0]}")/../../lib/waits.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../../lib/children.sh"

E2E_PIDS=()

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_ROOT:-}" ] && [ -f "$E2E_ROOT/murello.log" ]; then
        echo "--- murello output:" >&2
        cat "$E2E_ROOT/murello.log" >&2
    fi
    exit 1
}

e2e_cleanup() {
    local i pid
    command -v xdotool >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ] && xdotool keyup Return Escape Tab 2>/dev/null || true
    # One at a time, the last started first, each gone before the next is asked: the program ends
    # before its tray, bus and display (both going at once has it lose its display while it ends).
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        child_signal TERM "$pid"
        for _ in $(seq 50); do child_running "$pid" || break; sleep 0.1; done
        child_signal KILL "$pid"
        wait "$pid" 2>/dev/null || true
    done
    E2E_PIDS=()
    if [ -n "${E2E_ROOT:-}" ] && [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$E2E_ROOT"
    fi
}

e2e_track() {
    E2E_PIDS+=("$1")
    child_track "$1"
}

e2e_wait_for() {
    local desc=$1 seconds=$2
    shift 2
    wait_until "$seconds" "$@" || e2e_fail "timed out after ${seconds}s waiting for $desc"
}

# Qt takes two clicks of one button within its double-click interval (400 ms) as a double click, and
# the tray icon ignores a double click of the right button: a click comes at least that long after the
# last one of the same button.
declare -A E2E_LAST_CLICK=()
e2e_click() {
    local window=$1 button=$2 count=${3:-1} now last wait_us
    now=${EPOCHREALTIME/./}
    last=${E2E_LAST_CLICK[$button]:-0}
    wait_us=$((last + 450000 - now))
    if [ "$wait_us" -gt 0 ]; then
        sleep "$(printf '0.%06d' "$wait_us")"
    fi
    xdotool mousemove --window "$window" 8 8 click --repeat "$count" --delay 60 "$button"
    E2E_LAST_CLICK[$button]=${EPOCHREALTIME/./}
}

e2e_setup() {
    E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/murello-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    export HOME="$E2E_ROOT/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    export XDG_RUNTIME_DIR="$E2E_ROOT/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export NO_AT_BRIDGE=1 GTK_A11Y=none QT_ACCESSIBILITY=0
    # Nothing of the caller's session may leak in: the desktop back end is chosen from these.
    unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK \
        WAYLAND_DISPLAY DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
}

e2e_start_xvfb() {
    local screen=${1:-800x600x24} out="$E2E_ROOT/display" n
    : >"$out"
    Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp -noreset 9>"$out" 2>"$E2E_ROOT/xvfb.log" &
    e2e_track $!
    e2e_wait_for "Xvfb to name its display" 30 test -s "$out"
    n=$(head -n1 "$out")
    export DISPLAY=":$n"
    e2e_wait_for "the X server" 30 xdpyinfo
}

e2e_start_dbus() {
    local out="$E2E_ROOT/bus-address"
    : >"$out"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=9 \
        9>"$out" 2>"$E2E_ROOT/dbus.log" &
    e2e_track $!
    e2e_wait_for "the session bus" 30 test -s "$out"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$out")
    export DBUS_SESSION_BUS_ADDRESS
}

e2e_session() {
    e2e_setup
    e2e_start_xvfb "$@"
    e2e_start_dbus
}

# Whether a name has an owner on the session bus.
e2e_bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

e2e_start_trayer() {
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
        >"$E2E_ROOT/trayer.log" 2>&1 &
    e2e_track $!
    e2e_wait_for "the trayer window" 30 xdotool search --classname trayer
}

# Our icon window as trayer docks it (a grandchild of trayer's panel); empty while not docked.
e2e_trayer_icon() {
    local panel
    panel=$(xwininfo -root -children | grep -F '("panel" "trayer")' | awk '{print $1; exit}')
    [ -n "$panel" ] && xwininfo -id "$panel" -tree | grep -F '("murello" "murello")' | awk '{print $1; exit}'
}
e2e_icon_docked() { [ -n "$(e2e_trayer_icon)" ]; }
# Viewable windows of ours: the docked icon, plus a popup menu or dialogs when they are up.
e2e_our_windows() { xdotool search --onlyvisible --classname murello 2>/dev/null | wc -l; }

e2e_sni_host_registered() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered \
        2>/dev/null | grep -q true
}

# The host is ready once it has registered with its own watcher. gtk-sni-tray-standalone sometimes dies
# before that (its host part calls its watcher before the watcher's object exists): start it again.
e2e_sni_host_settled() { ! child_running "$E2E_SNI_HOST_PID" || e2e_sni_host_registered; }
e2e_start_sni_host() {
    local attempt
    for attempt in 1 2 3; do
        gtk-sni-tray-standalone --watcher >>"$E2E_ROOT/sni-host.log" 2>&1 &
        E2E_SNI_HOST_PID=$!
        e2e_track "$E2E_SNI_HOST_PID"
        e2e_wait_for "the StatusNotifier host to register or end" 30 e2e_sni_host_settled
        child_running "$E2E_SNI_HOST_PID" && return 0
        echo "the StatusNotifier host ended while starting (attempt $attempt)" >>"$E2E_ROOT/sni-host.log"
    done
    e2e_fail "the StatusNotifier host did not start"
}

# The StatusNotifierItems registered with the watcher.
e2e_sni_items() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems
}
e2e_sni_registered() { e2e_sni_items | grep -q "'"; }

# Waits for our item and sets SNI_SERVICE and SNI_PATH to it. The watcher lists "service" or
# "service/path"; Qt registers its bus name with the path /StatusNotifierItem.
e2e_find_sni_item() {
    e2e_wait_for "${1:-our item registered with the watcher}" 30 e2e_sni_registered
    local entry
    entry=$(e2e_sni_items | grep -oE "'[^']+'" | head -n1 | tr -d "'")
    SNI_SERVICE=${entry%%/*}
    SNI_PATH=/StatusNotifierItem
    if [ "$entry" != "$SNI_SERVICE" ]; then SNI_PATH=/${entry#*/}; fi
}

# A property of our item: e2e_sni_property ToolTip
e2e_sni_property() {
    gdbus call --session --dest "$SNI_SERVICE" --object-path "$SNI_PATH" \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}

e2e_start_murello() {
    "$MURELLO" "$@" >"$E2E_ROOT/murello.log" 2>&1 &
    MURELLO_PID=$!
    e2e_track "$MURELLO_PID"
}

# Writes the profile (values as name=dword or name=text pairs, already in the file's syntax) in one
# write: a program that reads it meanwhile never sees a part of it.
e2e_write_profile() {
    mkdir -p "$XDG_CONFIG_HOME/Murello"
    local text
    text=$(
        printf 'Windows Registry Editor Version 5.00\n\n'
        printf '[HKEY_CURRENT_USER\\Software\\Murello\\murello\\Settings]\n'
        printf '%s\n' "$@"
    )
    printf '%s\n' "$text" >"$XDG_CONFIG_HOME/Murello/murello.reg"
}

e2e_picture_folder() {
    mkdir -p "$HOME/pics"
    gm convert -size 64x48 "xc:$1" "$HOME/pics/$2"
    shift 2
    e2e_write_profile "\"StartPath\"=\"$HOME/pics\"" "$@"
}

# Waits for a top-level window whose name is exactly $1; prints its id.
e2e_window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
e2e_has_window() { [ -n "$(e2e_window_named "$1")" ]; }

e2e_exited() { ! child_running "$1"; }

# Exit status of a tracked child that has ended.
e2e_status_of() {
    local rc=0
    wait "$1" || rc=$?
    echo "$rc"
}
