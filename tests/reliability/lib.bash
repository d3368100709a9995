# Helpers of the reliability scripts, on top of the end-to-end harness (source that first).
# shellcheck shell=bash

# Sanitizer builds start and end slower: the time limits grow with them.
REL_SLOW=1
# grep reads to the end (no -q): ldd cut off by an early exit would fail the pipe under pipefail.
if ldd "$MURELLO" 2>/dev/null | grep -E 'lib(a|t)san' >/dev/null; then REL_SLOW=4; fi
REL_TERM_LIMIT_MS=$((2000 * REL_SLOW))

REL_MOUNTS=()
rel_cleanup() {
    local m
    # Detached first (lazily: the program may still have it open), so that the tree can go.
    for m in "${REL_MOUNTS[@]}"; do umount -l "$m" 2>/dev/null || true; done
    e2e_cleanup
}
# e2e_setup, with the mounts undone too on exit.
rel_setup() {
    e2e_setup
    trap rel_cleanup EXIT
}

# The profile with the picture folder $1, the shortest interval (0:0:1) and any further values.
rel_profile() {
    local folder=$1
    shift
    e2e_write_profile "\"StartPath\"=\"$(rel_reg_text "$folder")\"" '"Minute"=dword:00000000' \
        '"Hour"=dword:00000000' '"Seconds"=dword:00000001' "$@"
}
# A text as the profile writes it between quotes.
rel_reg_text() { local t=${1//\\/\\\\}; printf '%s' "${t//\"/\\\"}"; }

rel_any_bitmap() { compgen -G "$XDG_DATA_HOME/Murello/Wallpaper/*.bmp" >/dev/null; }

# Whether the program catches SIGTERM yet: its handler comes early in the start, before the profile is
# read; a signal before it would end the program as a kill does, which is no row's result. Asked of the
# program itself, not of the shell's child before its exec (which has the shell's handlers).
REL_PROGRAM=$(realpath "$MURELLO")
rel_catches_term() {
    local mask
    [ "$(readlink "/proc/$MURELLO_PID/exe" 2>/dev/null)" = "$REL_PROGRAM" ] || return 1
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$MURELLO_PID/status" 2>/dev/null)
    [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}

# SIGTERM ends the program within the limit, with status 0.
rel_row_ends() {
    local desc=$1 start waited rc
    e2e_wait_for "$desc: the program to catch SIGTERM" 30 rel_catches_term
    start=${EPOCHREALTIME/./}
    child_running "$MURELLO_PID" || e2e_fail "$desc: the program had already ended"
    kill -TERM "$MURELLO_PID"
    while child_running "$MURELLO_PID"; do
        waited=$(((${EPOCHREALTIME/./} - start) / 1000))
        [ "$waited" -le "$REL_TERM_LIMIT_MS" ] || e2e_fail "$desc: SIGTERM not done after ${waited} ms"
        sleep 0.02
    done
    waited=$(((${EPOCHREALTIME/./} - start) / 1000))
    rc=$(e2e_status_of "$MURELLO_PID")
    [ "$rc" -eq 0 ] || e2e_fail "$desc: status $rc after SIGTERM"
    echo "ok: $desc (ended ${waited} ms after SIGTERM)"
}

# The program's output comes to hold exactly one line with $1: waited for, then held for a stretch.
rel_said_once() {
    rel_said() { grep -c -- "$1" "$E2E_ROOT/murello.log" || true; }
    rel_said_any() { [ "$(rel_said "$1")" -gt 0 ]; }
    e2e_wait_for "$2: the word \"$1\"" 30 rel_said_any "$1"
    e2e_wait_for "$2: the count of \"$1\" to hold" 30 steady_for 2 rel_said "$1"
    [ "$STEADY_VALUE" -eq 1 ] || e2e_fail "$2: \"$1\" said $STEADY_VALUE times"
}

# Processor time of the running program, in clock ticks.
rel_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$MURELLO_PID/stat"; }
# Over two seconds of idling the program uses less than a tenth of a second of processor time
# (times the sanitizers' slowness).
rel_no_spin() {
    local before after
    before=$(rel_cpu_ticks)
    sleep 2
    after=$(rel_cpu_ticks)
    [ $((after - before)) -le $((10 * REL_SLOW)) ] || e2e_fail "$1: $((after - before)) ticks of CPU in 2 s"
}

rel_can_mount() {
    local probe
    probe=$(mktemp -d "$E2E_ROOT/probe.XXXXXX")
    mount -t tmpfs -o size=4k tmpfs "$probe" 2>/dev/null && umount "$probe"
}

# A service that owns NAME on the session bus and never answers a call: each call is said in its log
# ("call METHOD") and dropped, as GDBus would otherwise answer it at once (no such object).
rel_start_hanging_service() {
    /usr/bin/python3 -c '
import sys, time
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def drop_calls(connection, message, incoming):
    if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
        print("call", message.get_member(), flush=True)
        return None
    return message
bus.add_filter(drop_calls)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", (sys.argv[1], 4)), None, Gio.DBusCallFlags.NONE, -1, None)
print("owned", flush=True)
time.sleep(100000)
' "$1" >"$E2E_ROOT/hanging.log" 2>&1 &
    e2e_track $!
    e2e_wait_for "the hanging service on the bus" 10 e2e_bus_has "$1"
}
