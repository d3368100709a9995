# What the control's end-to-end scripts share, on top of the e2e harness. Source it after harness.sh.
# shellcheck shell=bash

# Whether a name has an owner on the session bus.
control_bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# A value of the running program's status ("picture", "paused", ...), as --status prints it.
control_status_of() { timeout 10 "$MURELLO" --status 2>/dev/null | sed -n "s/^$1: //p"; }
control_status_is() { [ "$(control_status_of "$1")" = "$2" ]; }
